#pragma once
#include <QString>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CVellumixCommandLineInfo.h"
#include "app/ShowHelp.h"
#include "resources/ResourceModule.h"
#include "resources/qt/QtResources.h"

namespace vlx {

class CSplashWnd;
class CVellumixDlg;
class CursorStack;
class FileDialogs;
class SettingsStore;
class SoundPlayer;
class UserDialogs;

// What the program runs on: the settings, the message boxes, its folder and
// the temporary folder. The program passes the real ones; tests their own.
struct AppEnvironment {
    SettingsStore* store = nullptr;
    UserDialogs* dialogs = nullptr;
    QString programDir;   // where the language libraries and the help pages are
    std::string tempFolder;
    std::string dataFolder;  // the user's data folder
    CursorStack* cursors = nullptr;
    SoundPlayer* sound = nullptr;
    FileDialogs* files = nullptr;
    HelpLauncher::Opener helpOpener;           // empty: the desktop's browser
    std::function<int64_t()> now;              // empty: the system clock
    // Called with the control panel once it is shown (tests drive it here).
    std::function<void(CVellumixDlg&)> panelShown;
};

// The application: command line, first-start language choice, resource
// module, splash, the control panel run as one modal dialog, and the exit.
class CVellumixApp {
public:
    explicit CVellumixApp(AppEnvironment environment);
    ~CVellumixApp();

    // The whole run: start, the control panel until the user quits, exit.
    // Returns the exit code.
    int Run(const std::vector<std::string>& arguments);

    // Start steps 1 to 7. Like a dialog-based program it reports that no
    // message loop is to follow: always false.
    bool InitInstance(const std::vector<std::string>& arguments);
    // Step 8.
    int ExitInstance();

    // Chooses the language library named in the settings (or the built-in
    // resources) and makes it the resource module.
    void LoadLanguage();

    // The cursor stack, set once the application exists (its cursors come
    // from the resource module).
    void SetCursorStack(CursorStack* cursors) { env_.cursors = cursors; }

    const ResourceModule& Resources() const { return *module_; }
    const QtResources& Ui() const { return *ui_; }
    const HelpLauncher& Help() const { return help_; }
    int RegisterRun() const { return registerRun_; }
    bool SplashWanted() const { return splashWanted_; }
    CSplashWnd* Splash() const;

private:
    void ShowSplash(QWidget* mainWindow);

    AppEnvironment env_;
    std::unique_ptr<ResourceModule> module_;
    std::unique_ptr<QtResources> ui_;
    HelpLauncher help_;
    int registerRun_ = 0;
    bool splashWanted_ = false;
    QPointer<CSplashWnd> splash_;
};

}  // namespace vlx
