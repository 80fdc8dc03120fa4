#include "app/CVellumixDlg.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cstring>

#include "app/CPreviewDlg.h"
#include "app/ShowHelp.h"
#include "app/TempImages.h"
#include "platform/UserDialogs.h"
#include "resources/qt/QtResources.h"

namespace vlx {

CVellumixDlg::CVellumixDlg(PanelContext context, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      context_(std::move(context)), loop_(this) {
    session_.SetMessageLoop(&loop_);
    setObjectName(QStringLiteral("102"));
    setWindowTitle(context_.resources.Dialog(102));
    setWindowIcon(context_.resources.Icon(128));
    BuildControls();
}

// The window goes: the source and the manager are closed and unloaded; the
// preview window goes with the panel, its owner.
CVellumixDlg::~CVellumixDlg() { session_.DropToState(1); }

void CVellumixDlg::BuildControls() {
    const QtResources& res = context_.resources;
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    BuildMenu(bar);
    layout->setMenuBar(bar);

    // The scan buttons stay disabled until a preview exists.
    auto* scan = new QGroupBox(res.Dialog(102, "scanner"), this);
    auto* buttons = new QHBoxLayout(scan);
    for (int id : {1014, 1015, 1185, 1016}) {
        auto* button = new QPushButton(res.Dialog(102, std::to_string(id)), scan);
        button->setObjectName(QString::number(id));
        if (id != 1014) {
            button->setEnabled(false);
            button->setToolTip(res.String(1049));
        }
        buttons->addWidget(button);
    }
    layout->addWidget(scan);

    auto* source = new QHBoxLayout;
    source->addWidget(new QLabel(res.Dialog(102, "1027"), this));
    sourceLabel_ = new QLabel(res.String(1015), this);
    sourceLabel_->setObjectName(QStringLiteral("1027"));
    source->addWidget(sourceLabel_, 1);
    layout->addLayout(source);
}

void CVellumixDlg::BuildMenu(QMenuBar* bar) {
    const QtResources& res = context_.resources;
    QMenu* file = bar->addMenu(res.Menu("128.0"));
    QAction* quit = file->addAction(res.Menu(57665));
    quit->setObjectName(QStringLiteral("57665"));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* preferences = bar->addMenu(res.Menu("128.3"));
    QAction* language = preferences->addAction(res.Menu(32878));
    language->setObjectName(QStringLiteral("32878"));
    connect(language, &QAction::triggered, this, [this] {
        if (context_.chooseLanguage) context_.chooseLanguage();
    });

    QMenu* help = bar->addMenu(res.Menu("128.4"));
    QAction* helpPage = help->addAction(res.Menu(57670));
    helpPage->setObjectName(QStringLiteral("57670"));
    connect(helpPage, &QAction::triggered, this, [this] { context_.help.ShowHelp(QString()); });
}

void CVellumixDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!initialised_) {
        initialised_ = true;
        OnInitDialog();
    }
}

void CVellumixDlg::OnInitDialog() {
    settings_ = PanelSettings::Load(context_.store);
    OpenCurrentSource();
    move(settings_.frameX, settings_.frameY);
    preview_ = new CPreviewDlg(context_.resources, this);
    preview_->show();
    PlacePreview();
    updateCheckDue_ = IsUpdateCheckDue(settings_.checkNewVersion, settings_.checkNVLastDate,
                                       context_.now ? context_.now() : 0);
    if (updateCheckDue_) emit updateCheckRequested();
    const Qt::KeyboardModifiers held = context_.heldModifiers
                                           ? context_.heldModifiers()
                                           : QGuiApplication::queryKeyboardModifiers();
    if (PreviewAtStart(settings_.previewOnLaunch, held)) {
        // Posted, as the command would be: it runs once the start is over.
        QMetaObject::invokeMethod(findChild<QPushButton*>(QStringLiteral("1014")),
                                  &QPushButton::click, Qt::QueuedConnection);
    }
}

bool PreviewAtStart(int32_t previewOnLaunch, Qt::KeyboardModifiers held) {
    return previewOnLaunch != 0 && !(held & (Qt::ShiftModifier | Qt::ControlModifier));
}

namespace {

// Places a shown window so that its frame, title bar included, covers `frame`.
void SetFrameGeometry(QWidget* window, const QRect& frame) {
    const QSize margins = window->frameGeometry().size() - window->size();
    window->move(frame.topLeft());
    window->resize((frame.size() - margins).expandedTo(QSize(1, 1)));
}

}  // namespace

// A missing manager leaves the source invalid without a word; a manager that
// is there but does not open is reported.
void CVellumixDlg::OpenCurrentSource() {
    sourceLabel_->clear();
    sourceValid_ = false;
    if (session_.IsAvailable()) {
        session_.SetParentWindow(this);
        if (session_.OpenManager(this)) {
            sourceValid_ = session_.OpenSource();
        } else {
            MessageRequest request;
            request.text = context_.resources.String(1000).toStdString();
            request.icon = MessageIcon::Warning;
            context_.dialogs.ShowMessage(request);
        }
    }
    if (sourceValid_) {
        const char* name = session_.GetSourceIdentity().productName;
        sourceLabel_->setText(QString::fromUtf8(name, static_cast<qsizetype>(
                                                          strnlen(name, sizeof(TwStr32)))));
    } else {
        sourceLabel_->setText(context_.resources.String(1015));
    }
}

void CVellumixDlg::PlacePreview() {
    if (settings_.viewX == kViewNotPlaced || settings_.viewY == kViewNotPlaced) {
        // Not placed yet: the rest of the work area to the right of the panel.
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        const int right = frameGeometry().x() + frameGeometry().width();
        SetFrameGeometry(preview_, QRect(right, 1, work.width() - right, work.height() - 1));
    } else {
        SetFrameGeometry(preview_, QRect(settings_.viewX, settings_.viewY, settings_.viewWidth,
                                         settings_.viewHeight));
    }
}

void CVellumixDlg::SaveWindowPositions() {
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
    if (context_.dialogs.ShowMessage(request) != MessageAnswer::Ok) return;
    const bool minimised = isMinimized();
    if (!minimised) SaveWindowPositions();
    settings_.Save(context_.store, !minimised);
    RemoveExternalTempImages(context_.tempFolder);
    QDialog::reject();
}

void CVellumixDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        context_.help.ShowHelp(QString::fromLatin1(help::kControlPanel));
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace vlx
