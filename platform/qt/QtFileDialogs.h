#pragma once
#include <QStringList>

#include "platform/FileDialogs.h"

class QWidget;

namespace vlx {

// The open and save dialogs on QFileDialog.
class QtFileDialogs final : public FileDialogs {
public:
    std::optional<FileDialogResult> Show(const FileDialogRequest& request) override;

    void SetOwner(QWidget* owner) { owner_ = owner; }

    // The filters as QFileDialog names them: "Desc (*.a *.b)"; a description
    // that already ends with its patterns in brackets is kept as it is.
    static QStringList NameFilters(const std::vector<FileFilter>& filters);

private:
    QWidget* owner_ = nullptr;
};

}  // namespace vlx
