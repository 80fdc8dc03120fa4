/*
 * Builds the modal sheet that edits one source's settings: five pages in tabs over an OK, Cancel
 * and Help button box. Each page reads its values when its tab first becomes current. On OK the
 * sheet asks every page to write back, which only opened pages do. Help, from the button or from
 * F1, goes through the HelpRequest callback.
 */
#include "dialogs/SourceConfigSheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dialogs/CCouleursPropPage.h"
#include "dialogs/CDimensionsPropPage.h"
#include "dialogs/CExpoLogiciellePropPage.h"
#include "dialogs/CExpositionPropPage.h"
#include "dialogs/CResolutionsPropPage.h"
#include "resources/qt/QtResources.h"

namespace vlx {
namespace {

constexpr int kTitleString = 1028;

// The sheet's own buttons are not part of any page's dialog resource.
QString SheetText(const QtResources& resources, const char* name) {
    // Texts are looked up by name among the module's dialog texts, e.g. "sheet.1" for OK.
    return QString::fromStdString(resources.Module().Text(ResourceKind::DialogText, name));
}

QPushButton* AddButton(QDialogButtonBox* box, QDialogButtonBox::StandardButton which, int id,
                       const QString& text) {
    QPushButton* button = box->addButton(which);
    // The object name carries the control id (1, 2 or 9), so a button is found by id like the
    // pages' controls.
    button->setObjectName(QString::number(id));
    button->setText(text);
    return button;
}

}  // namespace

SourceConfigSheet::SourceConfigSheet(SettingsStore& store, const QtResources& resources,
                                     const std::string& productName, HelpRequest help,
                                     QWidget* parent)
    : QDialog(parent), help_(std::move(help)) {
    setObjectName(QStringLiteral("sourceConfigSheet"));
    setWindowTitle(resources.String(kTitleString));

    tabs_ = new QTabWidget(this);
    // Every tab stays in sight, as on a property sheet.
    tabs_->setUsesScrollButtons(false);
    pages_ = {new CDimensionsPropPage(store, productName, resources),
              new CResolutionsPropPage(store, productName, resources),
              new CExpositionPropPage(store, productName, resources),
              new CCouleursPropPage(store, productName, resources),
              new CExpoLogiciellePropPage(store, productName, resources)};
    for (SourcePropPage* page : pages_) tabs_->addTab(page, page->Title());

    buttons_ = new QDialogButtonBox(this);
    QPushButton* ok = AddButton(buttons_, QDialogButtonBox::Ok, 1, SheetText(resources, "sheet.1"));
    // As the default button, OK is what Enter in a page's edit triggers.
    ok->setDefault(true);
    AddButton(buttons_, QDialogButtonBox::Cancel, 2, SheetText(resources, "sheet.2"));
    AddButton(buttons_, QDialogButtonBox::Help, 9, SheetText(resources, "sheet.9"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &SourceConfigSheet::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &SourceConfigSheet::reject);
    connect(buttons_, &QDialogButtonBox::helpRequested, this, &SourceConfigSheet::ShowHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons_);

    // This connection comes after the tabs were added, so it misses the switch to index 0 caused
    // by adding the first tab; that is why the first page is opened by hand below.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && index < PageCount()) pages_[index]->Open();
    });
    pages_.front()->Open();

    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &SourceConfigSheet::ShowHelp);
}

void SourceConfigSheet::ShowPage(int index) {
    tabs_->setCurrentIndex(index);
    // Opening again costs nothing because Open returns at once on an opened page, and it covers an
    // index that was already current, which sends no change signal. Page uses at(), so an index
    // outside the pages throws.
    Page(index)->Open();
}

void SourceConfigSheet::accept() {
    // Pages are applied in tab order before the dialog closes, so the settings are written by the
    // time exec returns Accepted.
    for (SourcePropPage* page : pages_) page->Apply();
    QDialog::accept();
}

void SourceConfigSheet::ShowHelp() const {
    // An empty callback shows no help.
    if (help_) help_(QString::fromLatin1(help::kSourceConfiguration));
}

bool RunSourceConfigSheet(QWidget* parent, SettingsStore& store, const QtResources& resources,
                          const std::string& productName, const HelpRequest& help) {
    if (productName.empty()) return false;
    SourceConfigSheet sheet(store, resources, productName, help, parent);
    return sheet.exec() == QDialog::Accepted;
}

}  // namespace vlx
