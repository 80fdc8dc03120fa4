/*
 * Runs the session against the real manager inside a Qt program. It covers source selection
 * through the Qt dialog, acquisition on Qt's loop with the panel disabled, and an acquisition cut
 * short when the application quits. Dialog answers are queued as zero-delay timers before the call
 * that opens the dialog, so they run inside the dialog's own modal loop.
 */
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "twain/TwainTestEnv.h"
#include "platform/qt/QtMessageLoop.h"

namespace vlx::test {
namespace {

class TwainQtTest : public TwainEnvTest {
protected:
    static void SetUpTestSuite() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // These are static because QApplication keeps referring to argc and argv for as long as it
        // exists. The application is created only once for the whole suite.
        static int argc = 1;
        static char name[] = "twain_qt_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
};

// Answers the next modal dialog: picks `row` of its source list, or cancels.
void AnswerSelectDialog(int row) {
    QTimer::singleShot(0, [row] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->objectName(), "SourceSelectDialog");
        auto* list = dialog->findChild<QListWidget*>("sourceList");
        ASSERT_TRUE(list);
        // Two entries are expected: the flatbed and the faulty source from the test folder.
        EXPECT_EQ(list->count(), 2);
        if (row < 0) {
            dialog->reject();
            return;
        }
        list->setCurrentRow(row);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
}

TEST_F(TwainQtTest, UserSelectShowsTheDialogInAQtProgram) {
    UseTestSources();
    RecordingSession session;
    AnswerSelectDialog(1);
    EXPECT_TRUE(session.SelectSource());
    // Selecting leaves the session in state 1. The choice takes effect only when a source is later
    // opened without a name, which here opens the faulty source picked above.
    EXPECT_EQ(session.GetState(), 1);
    ASSERT_TRUE(session.OpenManager());
    ASSERT_TRUE(session.OpenSource());
    EXPECT_STREQ(session.GetSourceIdentity().productName, kFaultyName);
    ASSERT_TRUE(session.CloseSource());

    AnswerSelectDialog(-1);
    EXPECT_FALSE(session.SelectSource());
    // Cancelling reports failure, but the session stays in state 3 because the manager was left
    // open.
    EXPECT_EQ(session.GetState(), 3);
}

TEST_F(TwainQtTest, AcquisitionRunsOnQtsLoopWithThePanelDisabled) {
    QWidget panel;
    QtMessageLoop loop(&panel);
    struct PanelSession : RecordingSession {
        QWidget* panel = nullptr;
        std::vector<bool> enabledWhileTransferring;
        void OnStateChange(int state) override {
            RecordingSession::OnStateChange(state);
            // Records whether the panel is enabled each time the session enters state 7. Exactly
            // one entry, false, is expected.
            if (state == 7) enabledWhileTransferring.push_back(panel->isEnabled());
        }
    } session;
    session.panel = &panel;
    session.SetMessageLoop(&loop);
    UseConfig("delay_ms = 20\n");
    bool timerRan = false;
    QTimer::singleShot(5, [&] { timerRan = true; });  // Qt's own events go on meanwhile
    EXPECT_TRUE(session.Acquire());
    ASSERT_EQ(session.images.size(), 1u);
    EXPECT_EQ(session.images[0].kind, TransferredImage::Kind::Memory);
    EXPECT_EQ(session.enabledWhileTransferring, (std::vector<bool>{false}));
    EXPECT_TRUE(panel.isEnabled());
    EXPECT_TRUE(timerRan);
}

TEST_F(TwainQtTest, QuittingEndsTheModalLoop) {
    // A 5 s delay keeps the source busy well past the quit, which is sent 10 ms after the
    // acquisition starts.
    UseConfig("delay_ms = 5000\n");
    QtMessageLoop loop;
    RecordingSession session;
    session.SetMessageLoop(&loop);
    bool acquired = false;
    // As in the program: the acquisition runs inside the application's loop.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(10, [] { QCoreApplication::quit(); });
        acquired = session.Acquire();
        // Ends QApplication::exec once Acquire has returned.
        QCoreApplication::exit(0);
    });
    QApplication::exec();
    // Quitting ends the acquisition's modal loop. Acquire still returns true, but no image arrives
    // and the session is dropped back to state 1.
    EXPECT_TRUE(acquired);
    EXPECT_TRUE(session.images.empty());
    EXPECT_EQ(session.GetState(), 1);
}

}  // namespace
}  // namespace vlx::test
