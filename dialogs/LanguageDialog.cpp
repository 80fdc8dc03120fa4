/*
 * Lets the user pick the program's language from a list of entries found in the program directory,
 * and stores the chosen file name in the settings. Each list item keeps its entry's index and
 * decoded flag image, and FlagDelegate draws items at a fixed size through RenderItem. Selecting
 * an item retitles the dialog, buttons and note with that entry's own texts, and typed letters
 * jump between items by initial. ChooseLanguage builds the dialog, or skips it when only one entry
 * exists and auto-accept is asked.
 */
#include "dialogs/LanguageDialog.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/AppSettings.h"
#include "resources/qt/QtResources.h"

namespace vlx {
namespace {

constexpr int kItemWidth = 200;
constexpr int kItemHeight = 18;
constexpr int kEntryRole = Qt::UserRole;
constexpr int kFlagRole = Qt::UserRole + 1;

class FlagDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QImage flag = index.data(kFlagRole).value<QImage>();
        const bool selected = option.state & QStyle::State_Selected;
        painter->drawImage(option.rect.topLeft(),
                           LanguageDialog::RenderItem(flag, option.rect.size(), selected));
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {kItemWidth, kItemHeight};
    }
};

}  // namespace

QImage LanguageDialog::RenderItem(const QImage& flag, QSize itemSize, bool selected) {
    // Every item is drawn on a white background of the item's size, with the flag at its top left
    // corner.
    QImage item(itemSize, QImage::Format_RGB32);
    item.fill(Qt::white);
    {
        QPainter painter(&item);
        painter.drawImage(0, 0, flag);
    }
    if (selected) {
        // A selected item is inverted as a whole, then the 18 by 12 rectangle at (4, 3) is copied
        // back from the original so those pixels keep their colours.
        const QImage original = item;
        item.invertPixels();
        QPainter painter(&item);
        painter.drawImage(QPoint(4, 3), original, QRect(4, 3, 18, 12));
    }
    return item;
}

LanguageDialog::LanguageDialog(std::vector<LanguageEntry> entries, const QtResources& current,
                               bool canCancel, uint16_t userLanguageId, QWidget* parent)
    : QDialog(parent), entries_(std::move(entries)), current_(current) {
    setObjectName(QStringLiteral("236"));
    setWindowIcon(current_.Icon(128));

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("1191"));
    list_->setItemDelegate(new FlagDelegate(list_));
    list_->setSortingEnabled(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMinimumSize(kItemWidth + 2 * list_->frameWidth() + 20, 6 * kItemHeight);
    list_->installEventFilter(this);
    for (size_t i = 0; i < entries_.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(entries_[i].name));
        // The list sorts its items, so rows need not match entry order; the entry index is stored
        // in the item and read back wherever an entry is needed.
        item->setData(kEntryRole, static_cast<int>(i));
        QImage flag;
        flag.loadFromData(entries_[i].flag.data(), static_cast<int>(entries_[i].flag.size()));
        item->setData(kFlagRole, flag);
        list_->addItem(item);
    }

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("1192"));
    note_->setWordWrap(true);
    note_->setMinimumWidth(kItemWidth + 40);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("1"));
    ok_->setDefault(true);
    cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("2"));
    if (!canCancel) {
        cancel_->setEnabled(false);
        cancel_->hide();
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(note_);
    layout->addWidget(buttons);

    // A cancellable dialog starts from the id parsed from string 95 of the current resources;
    // otherwise it starts from the user's language id. A zero id from either source falls back to
    // 1033.
    uint16_t wanted = canCancel ? ParseLanguageId(current_.String(95).toStdString())
                                : userLanguageId;
    if (wanted == 0) wanted = 1033;
    const int pick = static_cast<int>(PickLanguageEntry(entries_, wanted));
    // Rows are searched for the picked index because sorting may have moved them.
    for (int row = 0; row < list_->count(); ++row) {
        if (list_->item(row)->data(kEntryRole).toInt() == pick) list_->setCurrentRow(row);
    }
    connect(list_, &QListWidget::itemSelectionChanged, this, &LanguageDialog::UpdateTexts);
    // Called once by hand so the texts match the initial selection, or show the generic strings
    // when nothing is selected.
    UpdateTexts();
}

std::string LanguageDialog::ChosenFileName() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // Empty when nothing is selected; ChooseLanguage treats that as no choice.
    if (selected.isEmpty()) return {};
    return entries_[selected.first()->data(kEntryRole).toInt()].fileName;
}

void LanguageDialog::UpdateTexts() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    ok_->setEnabled(!selected.isEmpty());
    if (selected.isEmpty()) {
        setWindowTitle(current_.String(90));
        ok_->setText(current_.String(91));
        cancel_->setText(current_.String(92));
        note_->setText(current_.String(93));
        return;
    }
    const LanguageEntry& entry = entries_[selected.first()->data(kEntryRole).toInt()];
    setWindowTitle(QString::fromStdString(entry.caption));
    ok_->setText(QString::fromStdString(entry.okText));
    cancel_->setText(QString::fromStdString(entry.cancelText));
    note_->setText(QString::fromStdString(entry.note));
}

// A letter moves to the next item, after the current one and round again,
// whose name starts with it.
void LanguageDialog::SelectByLetter(QChar letter) {
    const int count = list_->count();
    const int start = list_->currentRow();
    for (int step = 1; step <= count; ++step) {
        // With no current row, the search starts at row 0; otherwise it starts after the current
        // row and wraps, with the last step checking the current row itself. With five items and
        // row 3 current, steps 1 and 2 visit rows 4 and 0. An empty list runs no steps.
        const int row = ((start < 0 ? -1 : start) + step) % count;
        const QString name = list_->item(row)->text();
        if (!name.isEmpty() && name.at(0).toUpper() == letter) {
            list_->setCurrentRow(row);
            return;
        }
    }
}

bool LanguageDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only the keys A to Z are taken, with no modifier besides Shift or keypad; returning true
        // consumes the key so the list does not also handle it.
        if (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z &&
            (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0) {
            SelectByLetter(QChar('A' + (key->key() - Qt::Key_A)));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ChooseLanguage(SettingsStore& store, const QtResources& current, const QString& programDir,
                    bool canCancel, bool autoAccept, QWidget* parent) {
    std::vector<LanguageEntry> entries = ScanLanguages(programDir.toStdString(), canCancel);
    std::string chosen;
    if (autoAccept && entries.size() == 1) {
        chosen = entries.front().fileName;
    } else {
        LanguageDialog dialog(std::move(entries), current, canCancel, UserLanguageId(), parent);
        // A cancelled dialog or an empty choice returns false and leaves the stored setting
        // untouched.
        if (dialog.exec() != QDialog::Accepted) return false;
        chosen = dialog.ChosenFileName();
        if (chosen.empty()) return false;
    }
    store.SetString(kSettingsSection, "LanguageDLLName", chosen);
    return true;
}

}  // namespace vlx
