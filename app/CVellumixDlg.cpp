/*
 * The control panel dialog. It builds its menus and controls and turns buttons, menus and the F5
 * to F8 keys into command ids for OnCommand. It also wires the edits, arrows and scroll bars to
 * their handlers. The real start runs once, on the first show, in OnInitDialog. That loads
 * settings_, opens the scanner source through session_, creates and places the preview window,
 * pushes the settings into the controls and may post a preview. Quitting goes through reject(),
 * which asks first, then collects the window positions and control values into settings_, saves
 * them and removes the temporary images.
 */
#include "app/CVellumixDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/BitmapButton.h"
#include "app/CPreviewDlg.h"
#include "app/PanelMenus.h"
#include "app/PanelRules.h"
#include "app/PanelWidgets.h"
#include "app/ShowHelp.h"
#include "app/TempImages.h"
#include "platform/UserDialogs.h"
#include "resources/qt/QtResources.h"
#include "twain/SourceProbe.h"

namespace vlx {

CVellumixDlg::CVellumixDlg(PanelContext context, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      context_(std::move(context)), loop_(this) {
    // The message loop is handed to the session before any source is opened.
    session_.SetMessageLoop(&loop_);
    setObjectName(QStringLiteral("102"));
    setWindowTitle(context_.resources.Dialog(102));
    setWindowIcon(context_.resources.Icon(128));
    BuildControls();
    ConnectControls();
}

// The window goes: the source and the manager are closed and unloaded; the
// preview window goes with the panel, its owner.
CVellumixDlg::~CVellumixDlg() { session_.DropToState(1); }

QMenu* CVellumixDlg::PreviewMenu() const { return menus_->Popup194(); }

void CVellumixDlg::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);
    auto* bar = new QMenuBar(this);
    menus_ = new PanelMenus(bar, this, context_.resources);
    layout->setMenuBar(bar);
    controls_ = BuildPanelControls(this, layout, context_.resources);
    // A fixed-size constraint makes the window follow the layout's size hint, so the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The scan keys reach the panel before any control sees them.
    const std::pair<int, QPushButton*> keys[] = {{Qt::Key_F5, controls_.preview},
                                                 {Qt::Key_F6, controls_.zoom},
                                                 {Qt::Key_F7, controls_.refresh},
                                                 {Qt::Key_F8, controls_.final}};
    for (const auto& [key, button] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // Each shortcut calls click() on its button, and click() does nothing on a disabled
        // button. The key therefore obeys the same enabled state as the mouse.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
}

void CVellumixDlg::ConnectControls() {
    const PanelControls& c = controls_;
    connect(menus_, &PanelMenus::command, this, &CVellumixDlg::OnCommand);
    connect(menus_, &PanelMenus::aboutToShow, this, &CVellumixDlg::UpdateMenuState);
    // Each button is tied to a command id, so a button and the matching menu item both reach
    // OnCommand. The id is copied into each lambda.
    for (auto [button, id] : {std::pair{c.preview, 1014}, {c.zoom, 1015}, {c.refresh, 1185},
                              {c.final, 1016}, {c.applyStyle, 1028}, {c.unitsButton, 1131}})
        connect(button, &QPushButton::clicked, this, [this, id = id] { OnCommand(id); });
    connect(c.autoAdjust, &QAbstractButton::clicked, this, [this] { OnCommand(1013); });
    connect(c.lock, &QAbstractButton::clicked, this, [this] { OnCommand(1018); });

    connect(c.imageType, &QComboBox::currentIndexChanged, this, &CVellumixDlg::OnImageTypeChanged);
    for (QRadioButton* radio : {c.drawing, c.photo})
        connect(radio, &QRadioButton::clicked, this, &CVellumixDlg::OnImageTypeChanged);
    connect(c.destination, &QComboBox::currentIndexChanged, this,
            [this](int index) { controls_.program->setEnabled(index == 6); });
    // The loop wires the brightness bar first, then the contrast bar. sliderMoved reports drag
    // positions, and valueChanged reports every change, including programmatic ones.
    for (bool brightness : {true, false}) {
        QScrollBar* bar = brightness ? c.brightness : c.contrast;
        connect(bar, &QScrollBar::sliderMoved, this,
                [this, brightness](int position) { OnBarMoved(brightness, position); });
        connect(bar, &QScrollBar::valueChanged, this,
                [this, brightness](int value) { OnBarChanged(brightness, value); });
    }

    // The first pass (x true) wires the X resolution and width controls, the second pass the Y and
    // height ones. Both passes use the same handlers, which are told the axis.
    for (bool x : {true, false}) {
        PanelEdit* res = x ? c.resX : c.resY;
        PanelEdit* dest = x ? c.destResX : c.destResY;
        PanelEdit* size = x ? c.width : c.height;
        PanelEdit* destSize = x ? c.destWidth : c.destHeight;
        UpDownArrows* resArrows = x ? c.resXArrows : c.resYArrows;
        UpDownArrows* sizeArrows = x ? c.widthArrows : c.heightArrows;
        connect(res, &QLineEdit::textChanged, this, [this, x] { OnResolutionChanged(x); });
        connect(res, &PanelEdit::left, this, [this, x] { OnResolutionLeft(x); });
        connect(dest, &QLineEdit::textChanged, this, [this, x] { OnDestResolutionChanged(x); });
        // textEdited fires only on the user's typing, so a setText during a size recomputation
        // does not call ApplyTypedSize again.
        connect(size, &QLineEdit::textEdited, this, [this] { ApplyTypedSize(); });
        connect(size, &PanelEdit::left, this, [this, x] { OnSizeLeft(x); });
        connect(destSize, &QLineEdit::textEdited, this, [this, x] { OnDestSizeEdited(x); });
        connect(resArrows, &UpDownArrows::stepped, this,
                [this, x](int direction) { StepResolutionArrow(x, direction); });
        connect(sizeArrows, &UpDownArrows::stepped, this,
                [this, x](int direction) { StepSizeArrow(x, direction); });
    }
    connect(c.sameRes, &QCheckBox::clicked, this, &CVellumixDlg::ApplySameResolutionsRule);
    // The preview window is repainted when the program comes back to the front.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && preview_) preview_->update();
    });
}

void CVellumixDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The flag runs OnInitDialog once, when the window first exists on screen. Later shows, such
    // as a restore from minimised, skip it.
    if (!initialised_) {
        initialised_ = true;
        OnInitDialog();
    }
}

void CVellumixDlg::OnInitDialog() {
    settings_ = PanelSettings::Load(context_.store);
    // settings_ must be loaded before this call, because ProbeSource reads
    // ignoreDisconnectScanner.
    OpenCurrentSource();
    scan_.views.Empty();
    // The panel is moved before PlacePreview, because the preview's default place starts at the
    // panel frame's right edge.
    move(settings_.frameX, settings_.frameY);
    preview_ = new CPreviewDlg(context_.resources, this);
    preview_->show();
    PlacePreview();
    UpdateButtons();
    ApplySettingsToControls();
    ApplySameResolutionsRule();
    controls_.destination->setCurrentIndex(0);
    RecomputeSizes();
    // The capacity is taken from nbrImagesFifo, which Load has already clamped to 1..15.
    scan_.views.capacity = settings_.nbrImagesFifo;
    options_ = ProcessingOptions{};
    updateCheckDue_ = IsUpdateCheckDue(settings_.checkNewVersion, settings_.checkNVLastDate,
                                       context_.now ? context_.now() : 0);
    if (updateCheckDue_) emit updateCheckRequested();
    const Qt::KeyboardModifiers held = context_.heldModifiers
                                           ? context_.heldModifiers()
                                           : QGuiApplication::queryKeyboardModifiers();
    if (PreviewAtStart(settings_.previewOnLaunch, held)) {
        // Posted, as the command would be: it runs once the start is over.
        QMetaObject::invokeMethod(controls_.preview, &QPushButton::click, Qt::QueuedConnection);
    }
}

void CVellumixDlg::ApplySettingsToControls() {
    const PanelControls& c = controls_;
    c.imageType->setCurrentIndex(
        settings_.currentImageType >= 0 && settings_.currentImageType < 6 ? settings_.currentImageType : 0);
    (settings_.ditheringMethode == 0 ? c.drawing : c.photo)->setChecked(true);
    units_ = settings_.currentUnits >= 0 && settings_.currentUnits < kUnitCount
                 ? settings_.currentUnits
                 : kUnitInches;
    // The unit label's text is string 1003 plus the unit index, so unit 2 reads string 1005.
    c.unitsLabel->setText(context_.resources.String(1003 + units_));
    c.resX->setText(QString::number(settings_.currentResX));
    c.resY->setText(QString::number(settings_.currentResY));
    c.sameRes->setChecked(settings_.sameResolutions != 0);
    c.destResX->setText(QString::number(settings_.destResX));
    c.destResY->setText(QString::number(settings_.destResY));
    // This is called directly, because setting an unchanged index, or setChecked on a radio
    // button, emits none of the connected signals.
    OnImageTypeChanged();
}

// The values the quit saves, read back from the controls.
void CVellumixDlg::CollectSettingsFromControls() {
    const PanelControls& c = controls_;
    settings_.currentImageType = c.imageType->currentIndex();
    settings_.ditheringMethode = c.drawing->isChecked() ? 0 : 1;
    settings_.currentResX = ResX();
    settings_.currentResY = ResY();
    settings_.sameResolutions = c.sameRes->isChecked() ? 1 : 0;
    settings_.destResX = DestResX();
    settings_.destResY = DestResY();
    settings_.currentUnits = units_;
    // The view-buffer capacity is written back so that Save stores it.
    settings_.nbrImagesFifo = scan_.views.capacity;
}

bool PreviewAtStart(int32_t previewOnLaunch, Qt::KeyboardModifiers held) {
    // For example, previewOnLaunch 1 with Shift held gives false.
    return previewOnLaunch != 0 && !(held & (Qt::ShiftModifier | Qt::ControlModifier));
}

namespace {

// Places a shown window so that its frame, title bar included, covers `frame`.
void SetFrameGeometry(QWidget* window, const QRect& frame) {
    // The margins are the frame size minus the client size; a 420x330 frame around a 400x300
    // client gives 20x30. They are only known for a shown window, so the preview is shown before
    // it is placed. expandedTo keeps the client at least 1x1 when the frame is smaller than the
    // margins.
    const QSize margins = window->frameGeometry().size() - window->size();
    window->move(frame.topLeft());
    window->resize((frame.size() - margins).expandedTo(QSize(1, 1)));
}

}  // namespace

// A missing manager leaves the source invalid without a word; a manager that
// is there but does not open is reported.
void CVellumixDlg::OpenCurrentSource() {
    controls_.source->clear();
    caps_ = SourceCaps{};
    // The state is reset first, so any failed step leaves the default capabilities and an invalid
    // source.
    sourceValid_ = false;
    if (session_.IsAvailable()) {
        session_.SetParentWindow(this);
        if (session_.OpenManager(this)) {
            // The probe runs only when both the manager and the source have opened.
            if (session_.OpenSource()) ProbeSource();
        } else {
            ShowMessage(1000);
        }
    }
    // String 1015 stands in the source label whenever there is no valid source.
    if (!sourceValid_) controls_.source->setText(context_.resources.String(1015));
}

// Finds out what the open source can do and loads its settings.
void CVellumixDlg::ProbeSource() {
    // The probe gets the store, the message boxes, the cursors and the ignore-disconnect flag. It
    // also gets two callbacks: one sets the source label, and one looks up resource strings.
    const ProbeEnvironment env{
        context_.store, context_.dialogs, context_.cursors,
        settings_.ignoreDisconnectScanner != 0,
        [this](const std::string& name) { controls_.source->setText(QString::fromStdString(name)); },
        [this](int id) { return context_.resources.String(id).toStdString(); }};
    SourceProbe(session_, caps_, env);
    sourceValid_ = caps_.valid;
    if (!sourceValid_) controls_.source->setText(context_.resources.String(1015));
}

void CVellumixDlg::PlacePreview() {
    if (settings_.viewX == kViewNotPlaced || settings_.viewY == kViewNotPlaced) {
        // Not placed yet: the rest of the work area to the right of the panel.
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        // With no screen at all, a 1024x768 work area is assumed.
        const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        const int right = frameGeometry().x() + frameGeometry().width();
        // For example, on a 1920x1080 work area with the panel's right edge at 500, the preview
        // frame gets (500, 1) and is 1420 by 1079.
        SetFrameGeometry(preview_, QRect(right, 1, work.width() - right, work.height() - 1));
    } else {
        SetFrameGeometry(preview_, QRect(settings_.viewX, settings_.viewY, settings_.viewWidth,
                                         settings_.viewHeight));
    }
}

void CVellumixDlg::SaveWindowPositions() {
    // Without a preview, the null rectangle stores 0 for all four view values.
    const QRect view = preview_ ? preview_->frameGeometry() : QRect();
    settings_.viewX = view.x();
    settings_.viewY = view.y();
    settings_.viewWidth = view.width();
    settings_.viewHeight = view.height();
    settings_.frameX = frameGeometry().x();
    settings_.frameY = frameGeometry().y();
}

void CVellumixDlg::reject() {
    MessageRequest request;
    request.text = context_.resources.String(1047).toStdString();
    request.buttons = MessageButtons::OkCancel;
    request.icon = MessageIcon::Question;
    // Any answer but OK cancels the quit and keeps the panel open.
    if (context_.dialogs.ShowMessage(request) != MessageAnswer::Ok) return;
    const bool minimised = isMinimized();
    // While minimised the window geometry is not saved, and Save is told to leave the stored
    // positions alone.
    if (!minimised) SaveWindowPositions();
    CollectSettingsFromControls();
    settings_.Save(context_.store, !minimised);
    RemoveExternalTempImages(context_.tempFolder);
    // The base reject ends the panel's exec() in CVellumixApp::InitInstance.
    QDialog::reject();
}

void CVellumixDlg::keyPressEvent(QKeyEvent* event) {
    // F1 opens the panel's help page and is not passed on. Escape still reaches QDialog, which
    // calls reject() and so goes through the quit question.
    if (event->key() == Qt::Key_F1) {
        context_.help.ShowHelp(QString::fromLatin1(help::kControlPanel));
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace vlx
