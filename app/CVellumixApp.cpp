/*
 * Runs the program in three phases: start, one modal control panel, and exit. InitInstance parses
 * the command line and stores the program folder. It runs the language choice on first use, loads
 * the resource module, builds the panel's context from the environment and runs the panel with
 * exec(). ExitInstance swaps in the built-in resources and clears the first-use flag. module_ and
 * ui_ are always replaced as a pair, because a QtResources is built over a module.
 */
#include "app/CVellumixApp.h"

#include <QDir>
#include <QTimer>
#include <chrono>

#include "app/AppSettings.h"
#include "app/CSplashWnd.h"
#include "app/CVellumixDlg.h"
#include "app/LanguageChoice.h"
#include "dialogs/LanguageDialog.h"
#include "platform/SettingsStore.h"

namespace vlx {

CVellumixApp::CVellumixApp(AppEnvironment environment)
    : env_(std::move(environment)),
      module_(std::make_unique<ResourceModule>()),
      ui_(std::make_unique<QtResources>(*module_)),
      help_(env_.programDir, [this] { return ui_->String(50); }, env_.helpOpener) {
    if (!env_.now) {
        env_.now = [] {
            return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                std::chrono::system_clock::now().time_since_epoch()).count());
        };
    }
}

CVellumixApp::~CVellumixApp() = default;

int CVellumixApp::Run(const std::vector<std::string>& arguments) {
    InitInstance(arguments);
    return ExitInstance();
}

bool CVellumixApp::InitInstance(const std::vector<std::string>& arguments) {
    CVellumixCommandLineInfo commandLine;
    commandLine.Parse(arguments);
    registerRun_ = (commandLine.Register || commandLine.Unregister) ? 1 : 0;
    // A register or unregister run never shows the splash, whatever the other switches say.
    splashWanted_ = commandLine.showSplash && registerRun_ == 0;

    SettingsStore& store = *env_.store;
    QString folder = QDir::toNativeSeparators(QDir(env_.programDir).absolutePath());
    // This ensures a trailing separator, so a folder of "C:\Prog" is stored as "C:\Prog\".
    if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
    store.SetString(kApplicationSection, "AppDirectory", folder.toStdString());

    // The default of 1 means an empty store triggers the language choice. The flag is cleared only
    // in ExitInstance, and not on register runs.
    if (store.GetInt(kSettingsSection, "FirstTimeUse", 1) != 0) {
        ChooseLanguage(store, *ui_, env_.programDir, /*canCancel=*/false, /*autoAccept=*/true);
    }
    LoadLanguage();

    PanelContext context{store, *env_.dialogs, *ui_, help_, env_.tempFolder, env_.now,
                         [this] {
                             ChooseLanguage(*env_.store, *ui_, env_.programDir,
                                            /*canCancel=*/true, /*autoAccept=*/false);
                         }};
    context.cursors = env_.cursors;
    context.sound = env_.sound;
    context.files = env_.files;
    context.dataFolder = env_.dataFolder;
    CVellumixDlg panel(std::move(context));
    if (splashWanted_) ShowSplash(&panel);
    if (env_.panelShown) {
        // The zero-delay timer fires from inside exec()'s loop, so the callback sees the panel
        // already shown.
        QTimer::singleShot(0, &panel, [this, &panel] { env_.panelShown(panel); });
    }
    panel.exec();
    // splash_ is null once the splash has deleted itself, so only a splash that is still open gets
    // hidden here.
    if (splash_) splash_->HideSplashScreen();
    return false;
}

int CVellumixApp::ExitInstance() {
    // The panel and everything drawn from the resources are gone: the
    // language library can go.
    auto builtin = std::make_unique<ResourceModule>();
    // The new ui_ is assigned first. The old QtResources is then destroyed while its module still
    // exists, and only after that is the old module released.
    ui_ = std::make_unique<QtResources>(*builtin);
    module_ = std::move(builtin);
    // A register or unregister run leaves FirstTimeUse as it was.
    if (registerRun_ == 0) env_.store->SetInt(kSettingsSection, "FirstTimeUse", 0);
    return 0;
}

void CVellumixApp::LoadLanguage() {
    // Build the new module before releasing the old one, whose texts may
    // still be on screen.
    auto module = std::make_unique<ResourceModule>(
        ChooseLanguageLibrary(*env_.store, env_.programDir.toStdString()));
    auto ui = std::make_unique<QtResources>(*module);
    ui_ = std::move(ui);
    module_ = std::move(module);
}

void CVellumixApp::ShowSplash(QWidget* mainWindow) {
    if (splash_) return;
    splash_ = new CSplashWnd(*ui_, mainWindow);
}

CSplashWnd* CVellumixApp::Splash() const { return splash_.data(); }

}  // namespace vlx
