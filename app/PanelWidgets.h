#pragma once
#include <QLineEdit>
#include <QWidget>

class QToolButton;

namespace vlx {

// An edit of the panel: it tells when the user leaves it, and the size edits
// select their whole text when the user enters them.
class PanelEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PanelEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
    void SetSelectOnEntry(bool select) { selectOnEntry_ = select; }

signals:
    void left();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool selectOnEntry_ = false;
};

// A pair of arrows that only step: they hold no value of their own.
class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget* parent = nullptr);
    QToolButton* Up() const { return up_; }
    QToolButton* Down() const { return down_; }

signals:
    // +1 for the up arrow, -1 for the down arrow.
    void stepped(int direction);

private:
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace vlx
