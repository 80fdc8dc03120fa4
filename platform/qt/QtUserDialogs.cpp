/*
 * Shows a modal QMessageBox for a message request and turns the button the user clicked back into
 * a MessageAnswer. The two ToQt overloads map the program's answers and icons onto Qt's standard
 * buttons and icons. For values outside their enums they fall back to Ok and to no icon.
 */
#include "platform/qt/QtUserDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace vlx {
namespace {

QMessageBox::StandardButton ToQt(MessageAnswer answer) {
    switch (answer) {
    case MessageAnswer::Ok: return QMessageBox::Ok;
    case MessageAnswer::Cancel: return QMessageBox::Cancel;
    case MessageAnswer::Yes: return QMessageBox::Yes;
    case MessageAnswer::No: return QMessageBox::No;
    case MessageAnswer::Retry: return QMessageBox::Retry;
    case MessageAnswer::Abort: return QMessageBox::Abort;
    case MessageAnswer::Ignore: return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon ToQt(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MessageAnswer QtUserDialogs::ShowMessage(const MessageRequest& request) {
    QWidget* owner = owner_ ? owner_ : QApplication::activeWindow();
    QMessageBox box(owner);
    box.setIcon(ToQt(request.icon));
    // An empty title takes the program's name.
    box.setWindowTitle(request.title.empty() ? programName_ : QString::fromStdString(request.title));
    box.setText(QString::fromStdString(request.text));
    const std::vector<MessageAnswer> answers = ButtonsOf(request.buttons);
    // Each answer maps to a different standard button, so box.button finds the same button again
    // after exec.
    for (MessageAnswer answer : answers) box.addButton(ToQt(answer));
    box.setDefaultButton(ToQt(DefaultAnswer(request)));
    const auto has = [&](MessageAnswer a) {
        return std::find(answers.begin(), answers.end(), a) != answers.end();
    };
    // Closing the box answers Cancel where there is one.
    if (has(MessageAnswer::Cancel)) box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (MessageAnswer answer : answers) {
        if (clicked != nullptr && clicked == box.button(ToQt(answer))) return answer;
    }
    // When no listed button was clicked, the answer is Cancel if the box offered it; otherwise it
    // is the request's default answer.
    return has(MessageAnswer::Cancel) ? MessageAnswer::Cancel : DefaultAnswer(request);
}

}  // namespace vlx
