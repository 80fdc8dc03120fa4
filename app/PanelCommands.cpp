// The control panel's commands: menus 128 and 194 and the panel's buttons.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWindow>

#include "app/CPreviewDlg.h"
#include "app/CVellumixDlg.h"
#include "app/ImageBufferDialog.h"
#include "app/PanelMenus.h"
#include "app/PanelRules.h"
#include "app/ShowHelp.h"
#include "dialogs/SourceConfigSheet.h"
#include "platform/UserDialogs.h"
#include "resources/qt/QtResources.h"

namespace vlx {
namespace {

// Entry i is the command id that toggles options_.filters[i], so the array's order follows the
// filters and not the ids' numeric order.
constexpr int kFilterCommands[ProcessingOptions::kFilterCount] = {32866, 32860, 32867, 32862,
                                                                  32868, 32863, 32864, 32865};

// Linear search; -1 for any id that is not a filter command, so OnCommand falls through to its
// switch.
int FilterIndex(int id) {
    for (int i = 0; i < ProcessingOptions::kFilterCount; ++i)
        if (kFilterCommands[i] == id) return i;
    return -1;
}

// Disables the preview window while a modal dialog of the panel runs.
class PreviewDisabled {
public:
    // The preview is disabled on construction and enabled again in the destructor, so it comes
    // back even when the guarded scope exits early; a null preview makes both steps do nothing.
    explicit PreviewDisabled(QWidget* preview) : preview_(preview) {
        if (preview_) preview_->setEnabled(false);
    }
    ~PreviewDisabled() {
        if (preview_) preview_->setEnabled(true);
    }
    // Copying is deleted so that only one guard re-enables the window at the end of its scope.
    PreviewDisabled(const PreviewDisabled&) = delete;
    PreviewDisabled& operator=(const PreviewDisabled&) = delete;

private:
    QWidget* preview_;
};

}  // namespace

// An empty hook is skipped, so a command with nothing connected to it does nothing.
void CVellumixDlg::RunHook(const PanelHooks::Command& hook) {
    if (hook) hook();
}

void CVellumixDlg::RepaintPreview() {
    if (preview_) preview_->update();
}

// The flag chooses only the icon; the text always comes from the string table by id.
void CVellumixDlg::ShowMessage(int stringId, bool question) {
    MessageRequest request;
    request.text = context_.resources.String(stringId).toStdString();
    request.icon = question ? MessageIcon::Question : MessageIcon::Warning;
    context_.dialogs.ShowMessage(request);
}

void CVellumixDlg::UpdateMenuState() {
    // Ids with no action in the menus are skipped silently.
    auto set = [this](int id, bool checked, bool enabled = true) {
        if (QAction* action = menus_->Action(id)) {
            action->setChecked(checked);
            action->setEnabled(enabled);
        }
    };
    // The unit items have consecutive ids from 32776; only the one at index units_ is checked,
    // e.g. units_ 2 checks 32778.
    for (int u = 0; u < kUnitCount; ++u) set(32776 + u, u == units_);
    set(32787, settings_.useAutoBright != 0, caps_.autoBrightSupported);
    set(32853, settings_.useFileXfer != 0, caps_.bmpFileTransfer);
    set(32861, settings_.ignoreDisconnectScanner != 0);
    set(32877, settings_.showTwainUI != 0);
    set(32809, settings_.sonAcquisition != 0);
    set(32845, settings_.previewOnLaunch != 0);
    set(32785, false, !scan_.views.AtOldest());
    set(32786, false, !scan_.views.AtNewest());
    set(32855, false, scan_.lastFinalImage.HasImage() || scan_.lastFinalImage.IsSwapped());
    set(32801, options_.negative);
    set(32880, options_.whiteBorders);
    set(32799, options_.mirrorH);
    set(32800, options_.mirrorV);
    // Rotation, channel and descreening each use four consecutive ids, and only the item equal to
    // the option's index is checked.
    for (int i = 0; i < 4; ++i) {
        set(32795 + i, options_.rotation == i);
        set(32812 + i, options_.channel == i);
        set(32856 + i, options_.descreening == i);
    }
    for (int i = 0; i < ProcessingOptions::kFilterCount; ++i)
        set(kFilterCommands[i], options_.filters[static_cast<size_t>(i)]);
    set(32882, context_.store.GetInt(kSettingsSection, "CheckNewVersion", 1) != 0);
}

void CVellumixDlg::ToggleOption(int id) {
    // Any nonzero value becomes 0 and 0 becomes 1.
    auto flip = [](int32_t& value) { value = value ? 0 : 1; };
    switch (id) {
        case 32809: flip(settings_.sonAcquisition); break;
        case 32845: flip(settings_.previewOnLaunch); break;
        case 32853: flip(settings_.useFileXfer); break;
        case 32861: flip(settings_.ignoreDisconnectScanner); break;
        case 32877: flip(settings_.showTwainUI); break;
        case 32787: flip(settings_.useAutoBright); break;
        default: break;
    }
    // Refreshing the menu afterwards makes the check marks follow the flipped setting.
    UpdateMenuState();
}

void CVellumixDlg::OnCommand(int id) {
    // The mirrors take the selection with the picture; a quarter turn swaps
    // which way that is.
    auto mirror = [this](bool horizontal) {
        bool& option = horizontal ? options_.mirrorH : options_.mirrorV;
        option = !option;
        // Rotations 1 and 3 are quarter turns; comparing with != flips the direction, e.g. a
        // horizontal mirror at rotation 1 mirrors the selection vertically in preview-image
        // coordinates.
        const bool quarterTurn = options_.rotation == 1 || options_.rotation == 3;
        scan_.selection = MirrorSelection(scan_.selection, scan_.previewImage.GetWidth(),
                                          scan_.previewImage.GetHeight(), horizontal != quarterTurn);
        RunDisplayPipeline();
    };
    // Filter ids are tried before the switch; each toggles its flag and redraws the display.
    if (const int filter = FilterIndex(id); filter >= 0) {
        options_.filters[static_cast<size_t>(filter)] = !options_.filters[static_cast<size_t>(filter)];
        RunDisplayPipeline();
        return;
    }
    switch (id) {
        case 1014: RunHook(hooks_.preview); break;
        case 1015: RunHook(hooks_.zoom); break;
        case 1185: RunHook(hooks_.refresh); break;
        case 1016: RunHook(hooks_.final); break;
        case 32785: RunHook(hooks_.previousView); break;
        case 32786: RunHook(hooks_.nextView); break;
        case 32855: RunHook(hooks_.recoverFinal); break;
        case 32771: SelectSource(); break;
        case 32772: RunHook(hooks_.sourceInformation); break;
        case 57606: RunHook(hooks_.printerSetup); break;
        case 32810: RunHook(hooks_.printParameters); break;
        case 32784: RunHook(hooks_.printStack); break;
        case 32793: RunHook(hooks_.manageStack); break;
        case 57665: close(); break;
        case 32795: case 32796: case 32797: case 32798:
            // A connected rotation hook takes the new index 0..3; otherwise only the option is
            // stored, with no redraw here.
            if (hooks_.rotationChange)
                hooks_.rotationChange(id - 32795);
            else
                options_.rotation = id - 32795;
            break;
        case 32799: mirror(true); break;
        case 32800: mirror(false); break;
        case 32801:
            options_.negative = !options_.negative;
            RunDisplayPipeline();
            break;
        // White borders and descreening only change the option; unlike negative and channel they
        // do not run the display pipeline.
        case 32880: options_.whiteBorders = !options_.whiteBorders; break;
        case 32812: case 32813: case 32814: case 32815:
            options_.channel = id - 32812;
            RunDisplayPipeline();
            break;
        case 32856: case 32857: case 32858: case 32859: options_.descreening = id - 32856; break;
        case 32878:
            if (context_.chooseLanguage) context_.chooseLanguage();
            break;
        case 32788: ConfigureSource(); break;
        // All six on/off settings share ToggleOption, which also refreshes the check marks.
        case 32809: case 32845: case 32853: case 32861: case 32877: case 32787: ToggleOption(id); break;
        case 32844: RunImageBufferDialog(); break;
        case 32851: RunHook(hooks_.exposureAverages); break;
        case 32852: RunHook(hooks_.externalPrograms); break;
        case 57670: context_.help.ShowHelp(QString()); break;
        case 32881: RunHook(hooks_.checkForUpdates); break;
        case 32882: {
            const int32_t check = context_.store.GetInt(kSettingsSection, "CheckNewVersion", 1);
            // The stored value is flipped directly, with 1 as the default when the key is absent.
            context_.store.SetInt(kSettingsSection, "CheckNewVersion", check ? 0 : 1);
            break;
        }
        case 57664: {
            // The preview stays disabled while the hook runs and is enabled again when the case's
            // scope ends.
            PreviewDisabled disabled(preview_);
            RunHook(hooks_.about);
            break;
        }
        case 32807:
            // An empty rectangle clears the selection; the sizes are recomputed and the preview is
            // redrawn without it.
            scan_.selection = Rect{};
            RecomputeSizes();
            RepaintPreview();
            break;
        case 32804:
            // The window manager moves the window with the pointer and keys.
            if (preview_ && preview_->windowHandle()) preview_->windowHandle()->startSystemMove();
            break;
        case 32776: case 32777: case 32778: case 32779: case 32780: case 32781:
            SetUnits(id - 32776);
            break;
        case 1131:
            // The check marks are refreshed first so the current unit shows checked; the menu
            // opens at the units button's top-right corner in screen coordinates.
            UpdateMenuState();
            menus_->UnitsMenu()->popup(
                controls_.unitsButton->mapToGlobal(controls_.unitsButton->rect().topRight()));
            break;
        case 1013: AutoAdjust(); break;
        case 1018: OnLockClicked(); break;
        case 1028: {
            PreviewDisabled disabled(preview_);
            RunHook(hooks_.applyStyle);
            break;
        }
        default: break;
    }
}

// Everything scanned from the old source or settings goes.
void CVellumixDlg::EmptyImages() {
    scan_.views.Empty();
    scan_.EmptyPreview();
    SetLocked(false);
    RepaintPreview();
}

void CVellumixDlg::SelectSource() {
    PreviewDisabled disabled(preview_);
    // A cancelled selection returns here, leaving the open source and the images untouched.
    if (!session_.SelectSource(this)) return;
    session_.CloseSource();
    EmptyImages();
    caps_ = SourceCaps{};
    sourceValid_ = false;
    controls_.source->clear();
    // The manager is reopened only when the session's state is below manager open; the source is
    // probed only when it opens.
    if (session_.GetState() < kStateManagerOpen) session_.OpenManager(this);
    if (session_.OpenSource()) ProbeSource();
    // Without a valid source, the label shows string 1015.
    if (!sourceValid_) controls_.source->setText(context_.resources.String(1015));
    RecomputeSizes();
}

void CVellumixDlg::ConfigureSource() {
    // Without a product name there is nothing to configure, so message 1021 is shown instead.
    if (caps_.productName.empty()) {
        ShowMessage(1021);
        return;
    }
    // A configureSource supplied in the context takes precedence over the built-in sheet.
    const bool ok = context_.configureSource
                        ? context_.configureSource(this, caps_.productName)
                        : RunSourceConfigSheet(this, context_.store, context_.resources,
                                               caps_.productName, context_.help);
    if (!ok) return;
    // The source is probed again with its new settings.
    if (session_.GetState() >= kStateSourceOpen) {
        ProbeSource();
    } else {
        sourceValid_ = false;
        controls_.source->setText(context_.resources.String(1015));
    }
    EmptyImages();
    RecomputeSizes();
}

void CVellumixDlg::RunImageBufferDialog() {
    // The dialog starts at the current capacity; on OK the capacity is replaced and the views are
    // emptied, even when the size is unchanged.
    ImageBufferDialog dialog(context_.resources, context_.help, scan_.views.capacity, this);
    if (dialog.exec() != QDialog::Accepted) return;
    scan_.views.capacity = dialog.BufferSize();
    scan_.views.Empty();
}

}  // namespace vlx
