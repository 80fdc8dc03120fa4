#pragma once
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "app/AppSettings.h"
#include "platform/qt/QtMessageLoop.h"
#include "twain/TwainSession.h"

class QLabel;
class QMenuBar;
class QPushButton;

namespace vlx {

class CPreviewDlg;
class CursorStack;
class FileDialogs;
class HelpLauncher;
class QtResources;
class SoundPlayer;
class UserDialogs;

// What the control panel needs from the program around it.
struct PanelContext {
    SettingsStore& store;
    UserDialogs& dialogs;
    const QtResources& resources;
    const HelpLauncher& help;
    std::string tempFolder{};          // where the "~TempImg" files are removed at quit
    std::function<int64_t()> now{};    // seconds since 1970
    std::function<void()> chooseLanguage{};  // the language command
    CursorStack* cursors = nullptr;    // wait cursors of long operations
    SoundPlayer* sound = nullptr;      // the end-of-scan sound
    FileDialogs* files = nullptr;      // open and save dialogs
    std::string dataFolder{};          // where the user's lists and reports are written
    // The keyboard modifiers held right now; empty: asked from the desktop.
    std::function<Qt::KeyboardModifiers()> heldModifiers{};
};

// The preview on launch runs when it is switched on and neither Shift nor
// Ctrl is held while the program starts.
bool PreviewAtStart(int32_t previewOnLaunch, Qt::KeyboardModifiers held);

// The control panel (dialog 102): the program's main window. It loads its
// settings when it starts, places the preview window and saves its settings
// when the user quits.
class CVellumixDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVellumixDlg(PanelContext context, QWidget* parent = nullptr);
    ~CVellumixDlg() override;

    const PanelSettings& Settings() const { return settings_; }
    CPreviewDlg* Preview() const { return preview_; }
    // True when the start found the automatic update check due.
    bool UpdateCheckDue() const { return updateCheckDue_; }
    // Whether the start left a valid current source.
    bool SourceValid() const { return sourceValid_; }
    TwainSession& Session() { return session_; }

    // Enter does nothing.
    void accept() override {}
    // Escape, the close box and "&Quitter": the quit sequence.
    void reject() override;

signals:
    // The start found the update check due (at most once per seven days).
    void updateCheckRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void BuildMenu(QMenuBar* bar);
    void OnInitDialog();
    void OpenCurrentSource();
    void PlacePreview();
    void SaveWindowPositions();

    PanelContext context_;
    PanelSettings settings_;
    QtMessageLoop loop_;
    TwainSession session_;
    bool sourceValid_ = false;
    CPreviewDlg* preview_ = nullptr;
    QLabel* sourceLabel_ = nullptr;
    bool initialised_ = false;
    bool updateCheckDue_ = false;
};

}  // namespace vlx
