#pragma once
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "app/AppSettings.h"
#include "app/PanelControls.h"
#include "app/PanelHooks.h"
#include "app/PanelModel.h"
#include "platform/qt/QtMessageLoop.h"
#include "twain/SourceCaps.h"
#include "twain/TwainSession.h"

class QMenu;
class QMenuBar;
class QPushButton;

namespace vlx {

class CPreviewDlg;
class CursorStack;
class FileDialogs;
class HelpLauncher;
class PanelEdit;
class PanelMenus;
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
    // Runs the source configuration sheet for a product; true when it ended
    // with OK. Empty: the sheet of dialogs/ runs.
    std::function<bool(QWidget* parent, const std::string& productName)> configureSource{};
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
    // Whether there is a valid current source (after the start or a change).
    bool SourceValid() const { return sourceValid_; }
    TwainSession& Session() { return session_; }
    const SourceCaps& Caps() const { return caps_; }

    // What the scans leave here and the rules read.
    ScanState& Scan() { return scan_; }
    ProcessingOptions& Options() { return options_; }
    // The commands carried out elsewhere; empty ones do nothing.
    PanelHooks& Hooks() { return hooks_; }
    const PanelControls& Controls() const { return controls_; }
    PanelMenus& Menus() { return *menus_; }
    // Pop-up menu 194, shown by the preview window.
    QMenu* PreviewMenu() const;

    int Units() const { return units_; }
    bool Locked() const { return locked_; }
    double LockRatio() const { return lockRatio_; }

    // The selection or the preview image changed: the sizes shown, the
    // resolutions kept by the lock, the memory size and the buttons follow.
    void RecomputeSizes();
    // The scan buttons and their tooltips, from the preview and selection.
    void UpdateButtons();
    // A new view: the lock does not carry over.
    void SwitchLockOff() { SetLocked(false); }
    // Sets every item's check mark and greying, as when a menu opens.
    void UpdateMenuState();
    // Carries out a command of the menus or the buttons.
    void OnCommand(int id);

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
    // Start, quit and the source (CVellumixDlg.cpp).
    void BuildControls();
    void ConnectControls();
    void OnInitDialog();
    void ApplySettingsToControls();
    void CollectSettingsFromControls();
    void OpenCurrentSource();
    void ProbeSource();
    void PlacePreview();
    void SaveWindowPositions();

    // Sizes, resolutions and the lock (PanelSizes.cpp).
    int32_t ResX() const;
    int32_t ResY() const;
    int32_t DestResX() const;
    int32_t DestResY() const;
    void SetText(PanelEdit* edit, const std::string& text);
    void UpdateDestinationSizes();
    void UpdateMemorySize();
    bool ApplyTypedSize();
    void OnSizeLeft(bool width);
    void OnResolutionChanged(bool x);
    void OnResolutionLeft(bool x);
    void OnDestResolutionChanged(bool x);
    void OnDestSizeEdited(bool width);
    void ApplySameResolutionsRule();
    void UpdateResolutionEnabling();
    void StepResolutionArrow(bool x, int direction);
    void StepSizeArrow(bool width, int direction);
    void OnLockClicked();
    void SetLocked(bool on);
    void SetUnits(int units);

    // Exposure and image type (PanelExposure.cpp).
    void OnImageTypeChanged();
    void OnBarMoved(bool brightness, int position);
    void OnBarChanged(bool brightness, int value);
    void AutoAdjust();
    void RunDisplayPipeline();

    // Commands (PanelCommands.cpp).
    void RunHook(const PanelHooks::Command& hook);
    // The preview window draws the preview image and the selection anew.
    void RepaintPreview();
    void ToggleOption(int id);
    void SelectSource();
    void ConfigureSource();
    void EmptyImages();
    void RunImageBufferDialog();
    void ShowMessage(int stringId, bool question = false);

    PanelContext context_;
    PanelSettings settings_;
    QtMessageLoop loop_;
    TwainSession session_;
    SourceCaps caps_;
    bool sourceValid_ = false;
    CPreviewDlg* preview_ = nullptr;
    PanelControls controls_;
    PanelMenus* menus_ = nullptr;
    ScanState scan_;
    ProcessingOptions options_;
    PanelHooks hooks_;
    int units_ = 0;
    bool locked_ = false;
    double lockRatio_ = 0;
    double lockedDestWidth_ = 0, lockedDestHeight_ = 0;
    bool initialised_ = false;
    bool updateCheckDue_ = false;
};

}  // namespace vlx
