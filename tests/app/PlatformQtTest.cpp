// The desktop implementations of the platform layers that need a running
// Qt application: message boxes, the override cursor, file-dialog filters.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/qt/QtCursorStack.h"
#include "platform/qt/QtFileDialogs.h"
#include "platform/qt/QtUserDialogs.h"
#include "resources/qt/QtResources.h"

using namespace vlx;

namespace {

// Runs `answer` on the message box once it is shown.
void OnMessageBox(std::function<void(QMessageBox*)> answer) {
    // QTimer::singleShot with a zero delay only queues the lambda, which then runs inside the
    // modal loop that ShowMessage starts, so the box is already the active modal widget. The call
    // must come before ShowMessage, because ShowMessage blocks until the box closes. `answer` is
    // captured by value because this function returns long before the lambda runs.
    QTimer::singleShot(0, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failing QVERIFY returns from this lambda only, so `answer` is skipped and the failure
        // is recorded against the running test slot.
        QVERIFY(box);
        answer(box);
    });
}

}  // namespace

// QTEST_MAIN runs each private slot below as one test function, in declaration order, with a
// QApplication already created.
class PlatformQtTest : public QObject {
    Q_OBJECT
private slots:
    void messageBoxShowsWhatWasAsked();
    void messageBoxClosedAnswersCancelOrDefault();
    void waitCursorUsesResourceCursors();
    void fileDialogFilters();
};

void PlatformQtTest::messageBoxShowsWhatWasAsked() {
    // The string given to the constructor becomes the window title of every box, as the checks
    // below expect.
    QtUserDialogs dialogs(QStringLiteral("Vellumix"));
    MessageRequest request;
    request.text = "Vous allez quitter Vellumix...";
    request.buttons = MessageButtons::OkCancel;
    request.icon = MessageIcon::Question;
    OnMessageBox([](QMessageBox* box) {
        QCOMPARE(box->text(), QStringLiteral("Vous allez quitter Vellumix..."));
        QCOMPARE(box->windowTitle(), QStringLiteral("Vellumix"));
        QCOMPARE(box->icon(), QMessageBox::Question);
        QCOMPARE(box->buttons().size(), 2);
        // Clicking a button ends the box's modal loop, which lets ShowMessage return the answer
        // checked on the next line.
        box->button(QMessageBox::Ok)->click();
    });
    QVERIFY(dialogs.ShowMessage(request) == MessageAnswer::Ok);

    request.buttons = MessageButtons::AbortRetryIgnore;
    request.icon = MessageIcon::Warning;
    // defaultButton is a zero-based index into the button set: in Abort, Retry, Ignore, index 2 is
    // Ignore.
    request.defaultButton = 2;
    OnMessageBox([](QMessageBox* box) {
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ignore));
        box->button(QMessageBox::Retry)->click();
    });
    // The answer follows the button that was clicked, Retry, and not the default button Ignore.
    QVERIFY(dialogs.ShowMessage(request) == MessageAnswer::Retry);
}

void PlatformQtTest::messageBoxClosedAnswersCancelOrDefault() {
    // Built without a name, so no title is checked here.
    QtUserDialogs dialogs;
    MessageRequest request;
    request.text = "?";
    request.buttons = MessageButtons::OkCancel;
    // Escape closes an Ok/Cancel box without a click, and the answer expected for that is Cancel.
    OnMessageBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QVERIFY(dialogs.ShowMessage(request) == MessageAnswer::Cancel);

    request.buttons = MessageButtons::YesNo;
    // Index 1 of Yes, No is No, and Return presses the default button, so the expected answer is
    // No.
    request.defaultButton = 1;
    OnMessageBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    QVERIFY(dialogs.ShowMessage(request) == MessageAnswer::No);
}

void PlatformQtTest::waitCursorUsesResourceCursors() {
    const ResourceModule module;
    const QtResources resources(module);
    // The lookup captures `resources` by reference, so `resources` must outlive `stack`.
    QtCursorStack stack([&](int id) { return resources.Cursor(id); });
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        // With no id, WaitCursor pushes a bitmap cursor from the resources with its hot spot at
        // (15, 15); leaving the scope pops it again.
        WaitCursor outer(&stack);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
        QCOMPARE(QGuiApplication::overrideCursor()->hotSpot(), QPoint(15, 15));
        {
            // A nested push replaces the override cursor with cursor 238; its destruction brings
            // back the outer cursor, which the hot spot check after the block confirms.
            WaitCursor probe(&stack, 238);
            QCOMPARE(QGuiApplication::overrideCursor()->pixmap().size(), QSize(32, 32));
        }
        QCOMPARE(QGuiApplication::overrideCursor()->hotSpot(), QPoint(15, 15));
    }
    QVERIFY(!QGuiApplication::overrideCursor());
    stack.Pop();  // more pops than pushes change nothing
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(resources.Cursor(234).hotSpot(), QPoint(10, 1));
    // An id with no cursor in the resources falls back to the plain arrow instead of failing.
    QCOMPARE(resources.Cursor(9999).shape(), Qt::ArrowCursor);
}

void PlatformQtTest::fileDialogFilters() {
    // Each label|patterns pair becomes one filter, with the ';' separators turned into spaces. A
    // label that already ends in its own pattern, such as "Bitmap Windows (*.bmp)", is not given
    // the pattern a second time, and the trailing '|' adds no empty filter.
    const QStringList names = QtFileDialogs::NameFilters(
        ParseFilterText("Toutes les images|*.bmp;*.png|Bitmap Windows (*.bmp)|*.bmp|"
                        "Programmes (exe)|*.exe;*.com|"));
    QCOMPARE(names, (QStringList{"Toutes les images (*.bmp *.png)", "Bitmap Windows (*.bmp)",
                                 "Programmes (exe) (*.exe *.com)"}));
}

QTEST_MAIN(PlatformQtTest)
#include "PlatformQtTest.moc"
