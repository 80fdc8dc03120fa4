#pragma once
#include <QString>

#include "platform/UserDialogs.h"

class QWidget;

namespace vlx {

// Message boxes on QMessageBox: the icon and buttons asked for, the default
// button, the program's name as title unless one is given.
class QtUserDialogs final : public UserDialogs {
public:
    explicit QtUserDialogs(QString programName = QStringLiteral("Vellumix"))
        : programName_(std::move(programName)) {}

    MessageAnswer ShowMessage(const MessageRequest& request) override;

    // The window the boxes are shown over; none: the active window.
    void SetOwner(QWidget* owner) { owner_ = owner; }

private:
    QString programName_;
    QWidget* owner_ = nullptr;
};

}  // namespace vlx
