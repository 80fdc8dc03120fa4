#pragma once
#include <QDialog>
#include <QImage>
#include <vector>

#include "dialogs/LanguageEntries.h"
#include "platform/SettingsStore.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace vlx {

class QtResources;

// The language choice (dialog 236): the built-in French and every language
// library beside the program, each shown by its flag picture. Control ids:
// list 1191, note 1192, OK 1, Cancel 2 (object names).
class LanguageDialog : public QDialog {
    Q_OBJECT
public:
    // `current` gives the texts shown while nothing is selected and, from the
    // menu, the language to select first (its string 95); at first use the
    // user's language `userLanguageId` is selected instead.
    LanguageDialog(std::vector<LanguageEntry> entries, const QtResources& current, bool canCancel,
                   uint16_t userLanguageId, QWidget* parent = nullptr);

    // The chosen library's file name ("Default" for French); empty when
    // nothing is selected.
    std::string ChosenFileName() const;
    QListWidget* List() const { return list_; }

    // How an item is drawn: the flag picture at the top-left of a white item;
    // a selected item is inverted except the small flag (18 x 12 at 4, 3),
    // which keeps its true colours.
    static QImage RenderItem(const QImage& flag, QSize itemSize, bool selected);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateTexts();
    void SelectByLetter(QChar letter);

    std::vector<LanguageEntry> entries_;
    const QtResources& current_;
    QListWidget* list_ = nullptr;
    QLabel* note_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Runs the language choice and writes "LanguageDLLName" on OK. At first use
// (`autoAccept`) with no library beside the program, French is accepted
// without showing anything. True when a choice was written.
bool ChooseLanguage(SettingsStore& store, const QtResources& current, const QString& programDir,
                    bool canCancel, bool autoAccept, QWidget* parent = nullptr);

}  // namespace vlx
