// The program's start and quit, driven offscreen with settings in memory.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/AppSettings.h"
#include "app/CPreviewDlg.h"
#include "app/CSplashWnd.h"
#include "app/CVellumixApp.h"
#include "app/CVellumixCommandLineInfo.h"
#include "app/CVellumixDlg.h"
#include "app/LanguageChoice.h"
#include "platform/SettingsStore.h"
#include "platform/UserDialogs.h"
#include "resources/qt/QtResources.h"

using namespace vlx;

namespace {

// Folders given by the build: one holds the program's built libraries and one the test-only
// language libraries.
const QString kProgramDir = QStringLiteral(VLX_PROGRAM_DIR);
const QString kTestLangDir = QStringLiteral(VLX_TEST_LANG_DIR);
// A fixed clock in seconds, so an update-check age is exactly kNow minus the stored date.
constexpr int64_t kNow = 1'700'000'000;

// Which source manager the panel finds: none unless a test says otherwise.
void UseManager(const QString& path) { qputenv("VELLUMIX_TWAIN_DSM", path.toLocal8Bit()); }
// A path that cannot exist, so each test starts without a source manager unless it picks one.
void UseNoManager() { UseManager(QStringLiteral("/nonexistent/libvellumix_twaindsm.so")); }

// One run of the program with everything it touches held by the test.
struct Run {
    // In-memory settings the program reads and writes, checked by the test after the run.
    MemorySettingsStore store;
    // Answers queued with Answer are used in order, and every message asked is recorded in
    // Requests for checking text, buttons and icon.
    ScriptedUserDialogs dialogs;
    // Fresh folders for each run: language libraries are copied into programDir and help pages are
    // looked up there, while temporary images go into tempDir.
    QTemporaryDir programDir;
    QTemporaryDir tempDir;
    std::vector<QUrl> helpOpened;
    CVellumixApp* app = nullptr;

    // Stands in for the machine: the store, dialogs, folders, a help opener that only records URLs
    // and reports success, the fixed clock, and the hook called once the panel shows.
    AppEnvironment Environment(std::function<void(CVellumixDlg&)> panelShown) {
        AppEnvironment env;
        env.store = &store;
        env.dialogs = &dialogs;
        env.programDir = programDir.path();
        env.tempFolder = tempDir.path().toStdString();
        env.helpOpener = [this](const QUrl& url) {
            helpOpened.push_back(url);
            return true;
        };
        env.now = [] { return kNow; };
        env.panelShown = std::move(panelShown);
        return env;
    }

    // Runs the program; `panelShown` drives the panel and ends it. A hook
    // that stops early (a failed check) leaves the panel to be closed here.
    void Start(const std::vector<std::string>& args, std::function<void(CVellumixDlg&)> panelShown) {
        // If the hook returns with the panel still visible, for example after a failed QVERIFY
        // returned early, the panel is rejected here so Run can finish.
        CVellumixApp program(Environment([hook = std::move(panelShown)](CVellumixDlg& panel) {
            hook(panel);
            if (panel.isVisible()) panel.done(QDialog::Rejected);
        }));
        // app points at the program only while Run executes, because program is destroyed when
        // Start returns.
        app = &program;
        program.Run(args);
        app = nullptr;
    }

    void AddLibrary(const QString& from, const QString& as) {
        // On failure QVERIFY records it and returns from this helper only.
        QVERIFY(QFile::copy(from, programDir.filePath(as)));
    }

    // The fallback is a value no test stores, so a missing key shows up as a mismatch.
    int Int(const char* key, int fallback = -99999) const {
        return store.GetInt(kSettingsSection, key, fallback);
    }
};

// Closing asks the quit question, and in these tests the run ends after it even when no answer was
// queued.
void Quit(CVellumixDlg& panel) { panel.close(); }

}  // namespace

// Each private slot is a test function, and a slot ending in _data supplies the rows for the slot
// of the same name.
class AppTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // sourceManagerAtStart overrides this reset for each of its cases.
    void init() { UseNoManager(); }
    void commandLine_data();
    void commandLine();
    void viewBufferClamped_data();
    void viewBufferClamped();
    void updateCheckRule_data();
    void updateCheckRule();
    void firstStartWithNoSettings();
    void cancelToQuitMessageKeepsEverything();
    void quitWhileMinimisedKeepsWindowPositions();
    void registerRunLeavesFirstTimeUse();
    void externalTempImagesRemovedAtQuit();
    void languageLibraryChoice_data();
    void languageLibraryChoice();
    void acceptedLibrarySuppliesTheInterface();
    void helpOpensThePageOfTheCurrentLanguage();
    void splashClosesOnKeyAndConsumesIt();
    void updateCheckRequestedWhenDue();
    void previewOnLaunchUnlessShiftOrCtrl_data();
    void previewOnLaunchUnlessShiftOrCtrl();
    void sourceManagerAtStart();

private:
    QTemporaryDir sessionFiles_;
};

// Runs once before all tests. Every run then shares one default-source file inside sessionFiles_,
// which lives as long as the test object.
void AppTest::initTestCase() {
    // The manager keeps its default source in a file of its own.
    qputenv("VELLUMIX_TWAIN_DEFAULT_FILE", sessionFiles_.filePath("default-source").toLocal8Bit());
}

void AppTest::commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("unreg");
    QTest::addColumn<bool>("splash");
    QTest::addColumn<QString>("file");
    // Switches are expected case-insensitively with either / or -, but exactly. "/registered" sets
    // nothing, and a bare word becomes the file name. -Embedding and /p hide the splash, and /p
    // takes the next argument as the file.
    QTest::newRow("none") << QStringList{} << 0 << 0 << true << "";
    QTest::newRow("/REGISTER") << QStringList{"/REGISTER"} << 1 << 0 << true << "";
    QTest::newRow("-register") << QStringList{"-register"} << 1 << 0 << true << "";
    QTest::newRow("/UnRegister") << QStringList{"/UnRegister"} << 0 << 1 << true << "";
    QTest::newRow("word REGISTER is a file") << QStringList{"REGISTER"} << 0 << 0 << true
                                             << "REGISTER";
    QTest::newRow("/registered") << QStringList{"/registered"} << 0 << 0 << true << "";
    QTest::newRow("embedding") << QStringList{"-Embedding"} << 0 << 0 << false << "";
    QTest::newRow("print file") << QStringList{"/p", "scan.bmp"} << 0 << 0 << false << "scan.bmp";
}

void AppTest::commandLine() {
    QFETCH(QStringList, args);
    std::vector<std::string> arguments;
    for (const QString& a : args) arguments.push_back(a.toStdString());
    CVellumixCommandLineInfo info;
    // Only the parser runs here; the program is not started.
    info.Parse(arguments);
    QTEST(info.Register, "reg");
    QTEST(info.Unregister, "unreg");
    QTEST(info.showSplash, "splash");
    QTEST(QString::fromStdString(info.fileName), "file");
}

void AppTest::viewBufferClamped_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("loaded");
    // Stored buffer sizes are expected to be clamped into 1 to 15, so 40 loads as 15 and -3 as 1.
    QTest::newRow("40") << 40 << 15;
    QTest::newRow("16") << 16 << 15;
    QTest::newRow("15") << 15 << 15;
    QTest::newRow("7") << 7 << 7;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("-3") << -3 << 1;
}

void AppTest::viewBufferClamped() {
    QFETCH(int, stored);
    MemorySettingsStore store;
    store.SetInt(kSettingsSection, "NbrImagesFifo", stored);
    QTEST(PanelSettings::Load(store).nbrImagesFifo, "loaded");
    // A store without the key loads the default of 5.
    QCOMPARE(PanelSettings::Load(MemorySettingsStore()).nbrImagesFifo, 5);
}

void AppTest::updateCheckRule_data() {
    QTest::addColumn<int>("check");
    QTest::addColumn<qint64>("age");
    QTest::addColumn<bool>("due");
    // A week in seconds. A check is due only when switched on and more than a week has passed: an
    // age of 604800 is not due, 604801 is. A date in the future is never due.
    constexpr qint64 week = 604800;
    // An age equal to kNow puts the last check at time 0.
    QTest::newRow("never checked") << 1 << qint64{kNow} << true;
    QTest::newRow("7 days plus 1 s") << 1 << week + 1 << true;
    QTest::newRow("exactly 7 days") << 1 << week << false;
    QTest::newRow("7 days minus 1 s") << 1 << week - 1 << false;
    QTest::newRow("switched off") << 0 << week + 1 << false;
    QTest::newRow("date in the future") << 1 << -week << false;
}

void AppTest::updateCheckRule() {
    QFETCH(int, check);
    QFETCH(qint64, age);
    // The last date is stored in 32 bits, so it is narrowed before the call; every date here fits.
    QTEST(IsUpdateCheckDue(check, static_cast<int32_t>(kNow - age), kNow), "due");
}

void AppTest::firstStartWithNoSettings() {
    Run run;
    QRect panelFrame, previewFrame, work;
    bool splashShown = false;
    // No arguments and an empty store: a first start.
    run.Start({}, [&](CVellumixDlg& panel) {
        panelFrame = panel.frameGeometry();
        previewFrame = panel.Preview()->frameGeometry();
        work = panel.screen()->availableGeometry();
        splashShown = run.app->Splash() != nullptr;
        // The grab samples fixed offsets from the centre. 95 pixels left should land on the frame
        // of the 240-pixel-wide empty-bed picture, and 80 pixels up should land on the background
        // around it.
        QVERIFY(panel.Preview()->isVisible());
        // The empty bed, the GIF picture 224, is drawn in the middle.
        QCOMPARE(panel.Preview()->EmptyBed().GetWidth(), 240);
        const QImage shown = panel.Preview()->grab().toImage();
        const QPoint centre = shown.rect().center();
        QCOMPARE(QColor(shown.pixel(centre + QPoint(-95, 0))), QColor(24, 58, 99));  // the bed's frame
        QCOMPARE(QColor(shown.pixel(centre + QPoint(0, -80))), QColor(236, 240, 244));  // outside
        // With no manager, label 1027 shows the French invalid-source text.
        QCOMPARE(panel.findChild<QLabel*>("1027")->text(), QStringLiteral("(Source non valide)"));
        Quit(panel);
    });
    // The language choice accepted French by itself: no library was there.
    QCOMPARE(run.store.GetString(kSettingsSection, "LanguageDLLName", "?"), "Default");
    // After a first ordinary run, FirstTimeUse is expected to read 0.
    QCOMPARE(run.Int("FirstTimeUse"), 0);
    QVERIFY(splashShown);
    // First-start placement: the panel sits at (1,1), and the preview fills the work area to its
    // right from y 1, with a height one less than the work area.
    QCOMPARE(panelFrame.topLeft(), QPoint(1, 1));
    QCOMPARE(previewFrame.x(), panelFrame.x() + panelFrame.width());
    QCOMPARE(previewFrame.y(), 1);
    QCOMPARE(previewFrame.width(), work.width() - previewFrame.x());
    QCOMPARE(previewFrame.height(), work.height() - 1);
    // The quit asked message 1047 with OK and Cancel, then saved.
    QCOMPARE(run.dialogs.Requests().size(), size_t{1});
    QCOMPARE(run.dialogs.Requests()[0].text, std::string("Vous allez quitter Vellumix..."));
    QVERIFY(run.dialogs.Requests()[0].buttons == MessageButtons::OkCancel);
    QVERIFY(run.dialogs.Requests()[0].icon == MessageIcon::Question);
    // The geometry measured in the hook is what gets saved, along with defaults such as 5 buffered
    // images.
    QCOMPARE(run.Int("ViewX"), previewFrame.x());
    QCOMPARE(run.Int("ViewWidth"), previewFrame.width());
    QCOMPARE(run.Int("NbrImagesFifo"), 5);
    QCOMPARE(run.Int("DitheringMethode"), 1);
    const std::string appDir = run.store.GetString(kApplicationSection, "AppDirectory", "");
    // The program folder is stored absolute with a trailing slash.
    QCOMPARE(QString::fromStdString(appDir), QDir(run.programDir.path()).absolutePath() + "/");
}

void AppTest::cancelToQuitMessageKeepsEverything() {
    Run run;
    // A stored FirstTimeUse of 0 marks this start as not the first.
    run.store.SetInt(kSettingsSection, "FirstTimeUse", 0);
    run.store.SetInt(kSettingsSection, "FrameX", 77);
    // Queued in order, so the first quit is cancelled and the second confirmed.
    run.dialogs.Answer(MessageAnswer::Cancel);
    run.dialogs.Answer(MessageAnswer::Ok);
    QFile temp(QDir(run.tempDir.path()).filePath("~TempImg.bmp"));
    QVERIFY(temp.open(QIODevice::WriteOnly));
    temp.close();
    bool stillOpen = false, keptFrame = false, nothingSaved = false, tempKept = false;
    // Inside the hook, the first close is cancelled: the panel stays open, with the stored frame,
    // no saved values and the temp image still there. The second close is confirmed, and only then
    // are the values saved.
    run.Start({}, [&](CVellumixDlg& panel) {
        panel.close();
        stillOpen = panel.isVisible();
        keptFrame = run.Int("FrameX") == 77;
        nothingSaved = !run.store.Contains(kSettingsSection, "CurrentImageType");
        tempKept = temp.exists();
        panel.close();
    });
    QVERIFY(stillOpen);
    QVERIFY(keptFrame);
    QVERIFY(nothingSaved);
    QVERIFY(tempKept);
    QCOMPARE(run.dialogs.Requests().size(), size_t{2});
    QVERIFY(run.store.Contains(kSettingsSection, "CurrentImageType"));
}

void AppTest::quitWhileMinimisedKeepsWindowPositions() {
    Run run;
    run.store.SetInt(kSettingsSection, "FirstTimeUse", 0);
    // Stored positions that must survive a quit from a moved and minimised window.
    const std::pair<const char*, int> positions[] = {{"FrameX", 40}, {"FrameY", 50},
                                                     {"ViewX", 600}, {"ViewY", 20},
                                                     {"ViewWidth", 320}, {"ViewHeight", 240}};
    for (const auto& [key, value] : positions) run.store.SetInt(kSettingsSection, key, value);
    run.store.SetInt(kSettingsSection, "NbrImagesFifo", 40);
    run.dialogs.Answer(MessageAnswer::Ok);
    QRect placed;
    run.Start({}, [&](CVellumixDlg& panel) {
        placed = panel.Preview()->frameGeometry();
        panel.move(300, 300);
        panel.Preview()->move(10, 10);
        // The panel and preview are moved, then minimised, before the quit. Saving their current
        // geometry at quit would change the stored values.
        panel.showMinimized();
        Quit(panel);
    });
    QCOMPARE(placed, QRect(600, 20, 320, 240));
    for (const auto& [key, value] : positions) QCOMPARE(run.Int(key), value);
    // Every other value was saved: the clamped buffer size shows it.
    QCOMPARE(run.Int("NbrImagesFifo"), 15);
    QCOMPARE(run.Int("SonAcquisition"), 1);
}

void AppTest::registerRunLeavesFirstTimeUse() {
    // A register and an unregister switch in the two accepted spellings. Neither shows a splash or
    // writes FirstTimeUse.
    for (const char* sw : {"/REGISTER", "-unregister"}) {
        Run run;
        bool splash = true;
        run.Start({sw}, [&](CVellumixDlg& panel) {
            splash = run.app->Splash() != nullptr;
            Quit(panel);
        });
        QVERIFY(!splash);
        QVERIFY(!run.store.Contains(kSettingsSection, "FirstTimeUse"));
        // It is otherwise an ordinary run: the language choice ran, values saved.
        QCOMPARE(run.store.GetString(kSettingsSection, "LanguageDLLName", "?"), "Default");
        QVERIFY(run.store.Contains(kSettingsSection, "CurrentUnits"));
    }
}

void AppTest::externalTempImagesRemovedAtQuit() {
    Run run;
    // Only these exact ~TempImg names with eight extensions are expected to be removed at quit.
    // Other extensions, the .jpeg spelling and other names stay.
    const QStringList removed = {"~TempImg.bmp", "~TempImg.rle", "~TempImg.pcx", "~TempImg.tga",
                                 "~TempImg.gif", "~TempImg.jpg", "~TempImg.tif", "~TempImg.png"};
    const QStringList kept = {"~TempImg.txt", "~TempImg.jpeg", "img1234.bmp"};
    for (const QString& name : removed + kept) {
        QFile file(QDir(run.tempDir.path()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Quit serves directly as the hook, so the run ends at once.
    run.Start({}, Quit);
    for (const QString& name : removed) QVERIFY2(!QDir(run.tempDir.path()).exists(name), qPrintable(name));
    for (const QString& name : kept) QVERIFY2(QDir(run.tempDir.path()).exists(name), qPrintable(name));
}

void AppTest::languageLibraryChoice_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("loaded");
    // Unset and the exact word Default choose the built-in resources, while lower-case default is
    // a file name. A wrong key, a missing file or a path leading out of the program folder is
    // refused, even with a valid copy one folder up.
    QTest::newRow("unset") << QString() << false;
    QTest::newRow("Default") << "Default" << false;
    QTest::newRow("default is a file name") << "default" << true;
    QTest::newRow("English") << "VellumixEnglish.so" << true;
    QTest::newRow("wrong key") << "WrongKey.so" << false;
    QTest::newRow("missing file") << "German.so" << false;
    QTest::newRow("outside the folder") << "../VellumixEnglish.so" << false;
}

void AppTest::languageLibraryChoice() {
    QFETCH(QString, setting);
    QTemporaryDir root;
    QDir(root.path()).mkdir("program");
    const QString program = root.filePath("program");
    QVERIFY(QFile::copy(kProgramDir + "/VellumixEnglish.so", program + "/VellumixEnglish.so"));
    QVERIFY(QFile::copy(kProgramDir + "/VellumixEnglish.so", program + "/default"));
    QVERIFY(QFile::copy(kProgramDir + "/VellumixEnglish.so", root.filePath("VellumixEnglish.so")));
    QVERIFY(QFile::copy(kTestLangDir + "/WrongKey.so", program + "/WrongKey.so"));
    MemorySettingsStore store;
    if (!setting.isNull()) store.SetString(kSettingsSection, "LanguageDLLName", setting.toStdString());
    // Only whether a library comes back is checked, without running the program.
    QTEST(ChooseLanguageLibrary(store, program.toStdString()) != nullptr, "loaded");
}

void AppTest::acceptedLibrarySuppliesTheInterface() {
    struct Case {
        const char* library;
        const char* from;
        const char* preview;
        const char* quitText;
    };
    // WrongKey.so is refused, so the built-in French texts show. The accepted English library
    // supplies both the button text and the quit message.
    const Case cases[] = {
        {"VellumixEnglish.so", VLX_PROGRAM_DIR, "&Preview", "You are about to quit Vellumix..."},
        {"WrongKey.so", VLX_TEST_LANG_DIR, "&Prévisual.", "Vous allez quitter Vellumix..."},
    };
    for (const Case& c : cases) {
        Run run;
        run.AddLibrary(QString(c.from) + "/" + c.library, c.library);
        run.store.SetInt(kSettingsSection, "FirstTimeUse", 0);
        run.store.SetString(kSettingsSection, "LanguageDLLName", c.library);
        QString preview;
        run.Start({}, [&](CVellumixDlg& panel) {
            preview = panel.findChild<QPushButton*>("1014")->text();
            Quit(panel);
        });
        QCOMPARE(preview, QString(c.preview));
        QCOMPARE(run.dialogs.Requests().at(0).text, std::string(c.quitText));
    }
}

void AppTest::helpOpensThePageOfTheCurrentLanguage() {
    Run french;
    french.Start({}, [&](CVellumixDlg& panel) {
        QVERIFY(french.app->Splash());
        QTest::keyClick(&panel, Qt::Key_F1);  // only closes the splash
        QVERIFY(french.helpOpened.empty());
        // The splash closes asynchronously, so the check retries until it has gone.
        QTRY_VERIFY(!french.app->Splash());
        QTest::keyClick(&panel, Qt::Key_F1);
        // An empty topic is expected to open the page without a fragment.
        french.app->Help().ShowHelp(QString());
        Quit(panel);
    });
    // The F1 after the splash opened the French page at fragment Cmdi, and the empty ShowHelp call
    // opened the bare page.
    const QString page = QDir(french.programDir.path()).filePath("Help/VellumixFrench.html");
    QCOMPARE(french.helpOpened.size(), size_t{2});
    QCOMPARE(french.helpOpened[0].toLocalFile(), page);
    QCOMPARE(french.helpOpened[0].fragment(), QStringLiteral("Cmdi"));
    QCOMPARE(french.helpOpened[1], QUrl::fromLocalFile(page));

    Run english;
    // With the English library accepted, the same key is expected to open the English page.
    english.AddLibrary(kProgramDir + "/VellumixEnglish.so", "VellumixEnglish.so");
    english.store.SetInt(kSettingsSection, "FirstTimeUse", 0);
    english.store.SetString(kSettingsSection, "LanguageDLLName", "VellumixEnglish.so");
    english.Start({}, [&](CVellumixDlg& panel) {
        QTest::keyClick(&panel, Qt::Key_Space);  // closes the splash
        QTest::keyClick(&panel, Qt::Key_F1);
        Quit(panel);
    });
    QCOMPARE(english.helpOpened.size(), size_t{1});
    QCOMPARE(english.helpOpened[0].toLocalFile(),
             QDir(english.programDir.path()).filePath("Help/VellumixEnglish.html"));
}

void AppTest::splashClosesOnKeyAndConsumesIt() {
    // Built-in resources only, with no language library.
    const ResourceModule module;
    const QtResources resources(module);
    QLineEdit target;
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    // QPointer turns null once the splash deletes itself, which QTRY waits for. The splash is
    // expected to take the size of bitmap 201.
    QPointer<CSplashWnd> splash = new CSplashWnd(resources, &target);
    QCOMPARE(splash->size(), resources.Bitmap(201).size());
    QVERIFY(splash->isVisible());
    // The key that closes the splash is consumed, so the line edit gets no "a" while the next key
    // reaches it.
    QTest::keyClick(&target, Qt::Key_A);
    QCOMPARE(target.text(), QString());
    QTRY_VERIFY(splash.isNull());
    QTest::keyClick(&target, Qt::Key_B);
    QCOMPARE(target.text(), QStringLiteral("b"));

    // A mouse press does the same.
    splash = new CSplashWnd(resources, &target);
    QTest::mouseClick(&target, Qt::LeftButton);
    QTRY_VERIFY(splash.isNull());
}

void AppTest::updateCheckRequestedWhenDue() {
    // One second on each side of a week: an age of 604801 s is due and 604799 s is not.
    for (const auto& [age, due] : {std::pair<int64_t, bool>{604801, true}, {604799, false}}) {
        Run run;
        run.store.SetInt(kSettingsSection, "CheckNVLastDate", static_cast<int32_t>(kNow - age));
        bool requested = false;
        run.Start({}, [&](CVellumixDlg& panel) {
            requested = panel.UpdateCheckDue();
            Quit(panel);
        });
        QCOMPARE(requested, due);
    }
}

void AppTest::previewOnLaunchUnlessShiftOrCtrl_data() {
    QTest::addColumn<int>("setting");
    QTest::addColumn<Qt::KeyboardModifiers>("held");
    QTest::addColumn<bool>("previewed");
    QTest::newRow("on") << 1 << Qt::KeyboardModifiers() << true;
    QTest::newRow("on, Alt") << 1 << Qt::KeyboardModifiers(Qt::AltModifier) << true;
    QTest::newRow("on, Shift") << 1 << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    QTest::newRow("on, Ctrl") << 1 << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("off") << 0 << Qt::KeyboardModifiers() << false;
}

void AppTest::previewOnLaunchUnlessShiftOrCtrl() {
    QFETCH(int, setting);
    QFETCH(Qt::KeyboardModifiers, held);
    // Only Shift and Ctrl are expected to suppress the launch preview; Alt does not.
    QTEST(PreviewAtStart(setting, held), "previewed");
    // Through the panel: the preview button is pressed once the start is over.
    if (setting == 1 && held == Qt::KeyboardModifiers()) {
        Run run;
        run.store.SetInt(kSettingsSection, "PreviewOnLaunch", 1);
        int clicks = 0;
        run.Start({"/register"}, [&](CVellumixDlg& panel) {
            auto* preview = panel.findChild<QPushButton*>("1014");
            connect(preview, &QPushButton::clicked, [&] { ++clicks; });
            // Waits until the program presses the preview button itself, and exactly one press is
            // expected.
            QTRY_COMPARE(clicks, 1);
            Quit(panel);
        });
        QCOMPARE(clicks, 1);
    }
}

void AppTest::sourceManagerAtStart() {
    struct Case {
        const char* what;
        QString manager;
        QString label;
        bool message;
    };
    // A missing manager leaves the source invalid without a message. One that fails to open also
    // warns. The program's own manager opens its virtual flatbed.
    const Case cases[] = {
        {"missing", QStringLiteral("/nonexistent/libvellumix_twaindsm.so"),
         QStringLiteral("(Source non valide)"), false},
        {"refuses to open", QStringLiteral(VLX_FAILING_DSM), QStringLiteral("(Source non valide)"),
         true},
        {"ours", kProgramDir + "/libvellumix_twaindsm.so", QStringLiteral("Vellumix Virtual Flatbed"),
         false},
    };
    for (const Case& c : cases) {
        // Set after init has reset the manager and before the run starts, so this case's manager
        // is the one found.
        UseManager(c.manager);
        Run run;
        run.store.SetInt(kSettingsSection, "FirstTimeUse", 0);
        QString label;
        bool valid = false;
        int state = 0;
        run.Start({"/register"}, [&](CVellumixDlg& panel) {
            label = panel.findChild<QLabel*>("1027")->text();
            valid = panel.SourceValid();
            state = panel.Session().GetState();
            Quit(panel);
        });
        QCOMPARE(label, c.label);
        // The source counts as valid only when no warning was needed and the label names a real
        // source.
        QCOMPARE(valid, c.message ? false : c.label != QStringLiteral("(Source non valide)"));
        if (valid) QCOMPARE(state, 4);  // the source is open
        // The first request is message 1000 when the manager would not open;
        // the last one is always the quit question.
        const auto& requests = run.dialogs.Requests();
        QCOMPARE(requests.size(), size_t{c.message ? 2u : 1u});
        if (c.message) {
            QCOMPARE(requests[0].text, std::string("Gestionnaire de sources Twain non trouvé."));
            QVERIFY(requests[0].icon == MessageIcon::Warning);
        }
    }
}

// QTEST_MAIN creates the QApplication the widgets need, and the included moc file supplies the
// test slots' meta-object.
QTEST_MAIN(AppTest)
#include "AppTest.moc"
