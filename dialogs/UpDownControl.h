#pragma once
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vlx {

// A pair of arrows bound to an edit box, the way a spin control sits beside
// the text it steps. The edit keeps free text: it may hold a number outside
// the range, or no number at all, until something reads it.
//
// With `buddyInteger` on (the default) a click reads the edit, moves the
// position by one within the range and writes the new position back. Off, the
// control keeps no number: it only reports the click through `stepped`, and
// whoever listens decides what the edit shows.
class UpDownControl : public QWidget {
    Q_OBJECT
public:
    explicit UpDownControl(QLineEdit* buddy, QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }

    void SetBuddyInteger(bool on) { buddyInteger_ = on; }

    // Moves to `position` (clamped to the range) and shows it in the edit.
    void SetPos(int position);
    // The edit's number when it is a whole number within the range; otherwise
    // the last position the control held.
    int Pos() const;

    // One click: +1 up, -1 down. The arrow keys in the edit do the same.
    void Step(int delta);

    QLineEdit* Buddy() const { return buddy_; }
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

signals:
    void stepped(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* buddy_;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
    bool buddyInteger_ = true;
};

}  // namespace vlx
