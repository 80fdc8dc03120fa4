// A scan from a SANE device in a Qt program: the device works on the
// bridge's own thread while Qt's event loop keeps turning.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "twain/SaneTestEnv.h"
#include "platform/qt/QtMessageLoop.h"

namespace vlx::test {
namespace {

class SaneQtTest : public SaneEnvTest {
protected:
    static void SetUpTestSuite() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "sane_qt_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
};

TEST_F(SaneQtTest, TheEventLoopTurnsWhileTheDeviceScans) {
    // 0.1 s for every buffer of several: the scan lasts about half a second.
    UseTestConf({{"test-picture", "Grid"}, {"read-delay", "true"}, {"read-delay-duration", "100000"}});
    QWidget panel;
    QtMessageLoop loop(&panel);
    RecordingSession session;
    session.SetMessageLoop(&loop);
    ASSERT_TRUE(session.LoadManager() && session.OpenManager() && session.OpenSource(kSaneTest0));
    ASSERT_TRUE(session.SetPixelType(tw::TWPT_GRAY));
    ASSERT_TRUE(session.SetCapFix32(tw::ICAP_XRESOLUTION, 200));

    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    int stateWhenTicking = 0;
    QTimer::singleShot(100, [&] { stateWhenTicking = session.GetState(); });
    EXPECT_TRUE(session.Acquire());
    timer.stop();

    ASSERT_EQ(session.images.size(), 1u);
    EXPECT_EQ(session.images[0].kind, TransferredImage::Kind::Memory);
    EXPECT_EQ(stateWhenTicking, 5);  // Qt's timers ran while the source was still scanning
    EXPECT_GT(ticks, 1);
    EXPECT_TRUE(panel.isEnabled());
    EXPECT_TRUE(session.DropToState(1));
}

}  // namespace
}  // namespace vlx::test
