/*
 * Gives a line edit spin arrows: two auto-repeating buttons and the Up and Down keys caught from
 * the edit all go through Step. When buddyInteger_ is set, the position is read from the edit's
 * text, with position_ used when the text does not parse or lies outside the range. Every step is
 * also sent out through the stepped signal.
 */
#include "dialogs/UpDownControl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <string>

namespace vlx {
namespace {

// A whole number as an edit holds it: optional blanks and sign, digits.
bool ParseWhole(const QString& text, int& value) {
    const std::string s = text.trimmed().toStdString();
    std::string_view digits = s;
    // from_chars refuses a leading '+', so one is stripped here and a second is refused; a '-' is
    // left to from_chars. Overflow or trailing text fails: " +12 " gives 12, "12a" fails.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '+') return false;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc() && end == digits.data() + digits.size();
}

QToolButton* ArrowButton(Qt::ArrowType arrow, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    // The buttons never take focus, so typing stays in the edit while the arrows are clicked or
    // held.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(16);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    return button;
}

}  // namespace

UpDownControl::UpDownControl(QLineEdit* buddy, QWidget* parent)
    : QWidget(parent), buddy_(buddy) {
    up_ = ArrowButton(Qt::UpArrow, this);
    down_ = ArrowButton(Qt::DownArrow, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
    buddy_->installEventFilter(this);
}

void UpDownControl::SetRange(int minimum, int maximum) {
    minimum_ = std::min(minimum, maximum);
    // Swapped bounds are accepted, so (5, -5) gives -5 .. 5; the buddy's text is not rewritten
    // here.
    maximum_ = std::max(minimum, maximum);
    position_ = std::clamp(position_, minimum_, maximum_);
}

void UpDownControl::SetPos(int position) {
    position_ = std::clamp(position, minimum_, maximum_);
    if (buddyInteger_) buddy_->setText(QString::number(position_));
}

int UpDownControl::Pos() const {
    int value = 0;
    if (buddyInteger_ && ParseWhole(buddy_->text(), value) && value >= minimum_ &&
        value <= maximum_)
        return value;
    return position_;
}

void UpDownControl::Step(int delta) {
    if (buddyInteger_) {
        // The sum is formed in long long so a step past INT_MAX cannot overflow; with range -100
        // .. 100 and text "100", 101 is clamped back to 100.
        const long long next = static_cast<long long>(Pos()) + delta;
        SetPos(static_cast<int>(std::clamp<long long>(next, minimum_, maximum_)));
    }
    // The signal is sent even when the position could not move.
    emit stepped(delta);
}

bool UpDownControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buddy_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // Returning true keeps the key from reaching the edit.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vlx
