// The language choice: the libraries found, the entry chosen, the drawing of
// the list and what OK writes.
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/AppSettings.h"
#include "dialogs/LanguageDialog.h"
#include "dialogs/LanguageEntries.h"
#include "platform/SettingsStore.h"
#include "resources/qt/QtResources.h"

using namespace vlx;

namespace {

// Both folders come from compile-time definitions: the build's program output and the directory of
// test language libraries.
const QString kProgramDir = QStringLiteral(VLX_PROGRAM_DIR);
const QString kTestLangDir = QStringLiteral(VLX_TEST_LANG_DIR);

// A program folder with the English library, a library of another version
// and one without a language name.
struct Folder {
    // The temporary directory and every file copied into it are removed when the Folder is
    // destroyed, so each test scans a fresh folder.
    QTemporaryDir dir;
    Folder(bool withEnglish = true) {
        if (withEnglish) QFile::copy(kProgramDir + "/VellumixEnglish.so", dir.filePath("VellumixEnglish.so"));
        // WrongKey.so and NoName.so must be rejected by the scan, as scanListsValidLibrariesOnly
        // expects only two entries; the empty readme.txt checks that a file which is no library is
        // skipped too.
        QFile::copy(kTestLangDir + "/WrongKey.so", dir.filePath("WrongKey.so"));
        QFile::copy(kTestLangDir + "/NoName.so", dir.filePath("NoName.so"));
        QFile notes(dir.filePath("readme.txt"));
        notes.open(QIODevice::WriteOnly);
    }
    QString Path() const { return dir.path(); }
};

// Builds an entry with only its language id set, which is all PickLanguageEntry is given in
// pickEntry.
LanguageEntry Entry(uint16_t id) {
    LanguageEntry e;
    e.languageId = id;
    return e;
}

}  // namespace

class LanguageDialogTest : public QObject {
    Q_OBJECT
private slots:
    void scanListsValidLibrariesOnly();
    void pickEntry_data();
    void pickEntry();
    void selectedItemInvertedExceptFlag();
    void textsFollowTheSelection();
    void letterMovesToNextMatchingItem();
    void okWritesTheChosenLibrary();
    void firstUseWithoutLibrariesAcceptsFrenchAlone();
};

void LanguageDialogTest::scanListsValidLibrariesOnly() {
    Folder folder;
    // The second argument chooses each entry's note: true gives the restart notice, false the
    // first-use invitation checked below. The built-in French entry, named "Default", comes first,
    // ahead of the one valid library.
    const std::vector<LanguageEntry> entries = ScanLanguages(folder.Path().toStdString(), true);
    QCOMPARE(entries.size(), size_t{2});
    QCOMPARE(entries[0].fileName, std::string("Default"));
    QCOMPARE(entries[0].name, std::string("Français"));
    QCOMPARE(entries[0].languageId, uint16_t{1036});
    QCOMPARE(entries[0].note, std::string("La modification sera prise en compte lors du prochain "
                                          "démarrage du programme."));
    QCOMPARE(entries[1].fileName, std::string("VellumixEnglish.so"));
    QCOMPARE(entries[1].name, std::string("English"));
    QCOMPARE(entries[1].caption, std::string("Language"));
    QCOMPARE(entries[1].cancelText, std::string("Cancel"));
    QCOMPARE(entries[1].languageId, uint16_t{1033});
    // Only inequality is checked: the library's flag must differ from the built-in one.
    QVERIFY(entries[1].flag != entries[0].flag);
    // At first use the note is the invitation to translate.
    QCOMPARE(ScanLanguages(folder.Path().toStdString(), false)[1].note.substr(0, 12),
             std::string("You can help"));
}

void LanguageDialogTest::pickEntry_data() {
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("picked");
    // The ids are stored as scanListsValidLibrariesOnly shows, 1036 for French and 1033 for
    // English; picked is an index into ids.
    QTest::newRow("exact") << QList<int>{1036, 2057, 1033} << 1033 << 2;
    // No 3081 exists; 3081 is 0x0C09 and 2057 is 0x0809, so they share the low byte 0x09, while
    // 1036 (0x040C) and 1031 (0x0407) do not, and index 1 wins.
    QTest::newRow("same low byte") << QList<int>{1036, 2057, 1031} << 3081 << 1;
    // 1043 (0x0413) matches nothing, exactly or by low byte; 2057, sharing English's low byte
    // 0x09, at index 2 is taken over French at index 0.
    QTest::newRow("English as fallback") << QList<int>{1036, 1031, 2057} << 1043 << 2;
    // With neither a match nor an English id, index 0, the French entry, is returned.
    QTest::newRow("French at last") << QList<int>{1036, 1031} << 1043 << 0;
    // Duplicate ids resolve to the earliest, index 1 rather than 2.
    QTest::newRow("first of equals") << QList<int>{1036, 1033, 1033} << 1033 << 1;
}

void LanguageDialogTest::pickEntry() {
    QFETCH(QList<int>, ids);
    std::vector<LanguageEntry> entries;
    for (int id : ids) entries.push_back(Entry(static_cast<uint16_t>(id)));
    QFETCH(int, wanted);
    QTEST(static_cast<int>(PickLanguageEntry(entries, static_cast<uint16_t>(wanted))), "picked");
}

void LanguageDialogTest::selectedItemInvertedExceptFlag() {
    // The bitmap is 200 pixels wide, narrower than the 230-pixel item, so the columns past 199
    // show how RenderItem fills the rest of the row.
    QImage flag(200, 18, QImage::Format_RGB32);
    flag.fill(Qt::white);
    flag.setPixel(5, 4, qRgb(0, 35, 149));     // inside the small flag
    flag.setPixel(40, 8, qRgb(10, 20, 30));    // the name's text
    const QImage plain = LanguageDialog::RenderItem(flag, QSize(230, 18), false);
    const QImage selected = LanguageDialog::RenderItem(flag, QSize(230, 18), true);
    QCOMPARE(plain.pixel(5, 4), qRgb(0, 35, 149));
    QCOMPARE(plain.pixel(220, 10), qRgb(255, 255, 255));
    QCOMPARE(selected.pixel(5, 4), qRgb(0, 35, 149));
    // With (5, 4) inside and (3, 3) outside, these probes place the unchanged 18 x 12 flag at
    // columns 4 to 21 and rows 3 to 14.
    QCOMPARE(selected.pixel(21, 14), qRgb(255, 255, 255));  // last pixel of the 18 x 12 flag
    QCOMPARE(selected.pixel(22, 14), qRgb(0, 0, 0));        // just outside it
    QCOMPARE(selected.pixel(3, 3), qRgb(0, 0, 0));
    // Selection inverts each channel: (10, 20, 30) becomes (255 - 10, 255 - 20, 255 - 30) = (245,
    // 235, 225).
    QCOMPARE(selected.pixel(40, 8), qRgb(245, 235, 225));
    QCOMPARE(selected.pixel(220, 10), qRgb(0, 0, 0));       // the item's width, past the bitmap
}

void LanguageDialogTest::textsFollowTheSelection() {
    Folder folder;
    const ResourceModule builtin;
    const QtResources current(builtin);
    // From the menu the current interface's language (French) is selected.
    LanguageDialog dialog(ScanLanguages(folder.Path().toStdString(), true), current, true, 1033);
    // The third argument true is the menu case: although 1033 is passed as the user's language,
    // the current interface's French entry is preselected. Button "2" is Cancel and "1" is OK, by
    // the texts checked below, and 1192 is the note label.
    QCOMPARE(dialog.ChosenFileName(), std::string("Default"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Langue"));
    QCOMPARE(dialog.findChild<QPushButton*>("2")->text(), QStringLiteral("Annuler"));
    QVERIFY(dialog.findChild<QPushButton*>("2")->isVisibleTo(&dialog));

    QListWidget* list = dialog.List();
    // Changing the current item alone, before any OK, swaps the title, button texts and note to
    // the chosen library's texts.
    list->setCurrentItem(list->findItems("English", Qt::MatchExactly).first());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Language"));
    QCOMPARE(dialog.findChild<QPushButton*>("1")->text(), QStringLiteral("OK"));
    QCOMPARE(dialog.findChild<QPushButton*>("2")->text(), QStringLiteral("Cancel"));
    QCOMPARE(dialog.findChild<QLabel*>("1192")->text(),
             QStringLiteral("The change will take effect the next time the program starts."));

    // With nothing selected OK is disabled and the texts return to the current interface's, here
    // French.
    list->clearSelection();
    QVERIFY(!dialog.findChild<QPushButton*>("1")->isEnabled());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Langue"));

    // At first use, the user's language is looked for and Cancel is hidden.
    LanguageDialog first(ScanLanguages(folder.Path().toStdString(), false), current, false, 2057);
    // 2057 has no exact match and is found through the low byte it shares with the English
    // library's 1033.
    QCOMPARE(first.ChosenFileName(), std::string("VellumixEnglish.so"));
    QVERIFY(!first.findChild<QPushButton*>("2")->isVisibleTo(&first));
    QVERIFY(!first.findChild<QPushButton*>("2")->isEnabled());
}

void LanguageDialogTest::letterMovesToNextMatchingItem() {
    const ResourceModule builtin;
    const QtResources current(builtin);
    std::vector<LanguageEntry> entries(4);
    const char* names[] = {"Français", "Espanol", "English", "Deutsch"};
    for (int i = 0; i < 4; ++i) {
        entries[i].name = names[i];
        entries[i].fileName = names[i];
    }
    // Entries are given unsorted; the dialog orders them by name.
    LanguageDialog dialog(std::move(entries), current, true, 1036);
    QListWidget* list = dialog.List();
    // Sorted: Deutsch, English, Espanol, Français.
    QCOMPARE(list->item(0)->text(), QStringLiteral("Deutsch"));
    list->setCurrentRow(0);
    // Each letter press moves to the next item after the current one whose name starts with that
    // letter, wrapping at the end of the list.
    QTest::keyClick(list, Qt::Key_E);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("English"));
    QTest::keyClick(list, Qt::Key_E);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Espanol"));
    QTest::keyClick(list, Qt::Key_E);  // round again
    QCOMPARE(list->currentItem()->text(), QStringLiteral("English"));
    QTest::keyClick(list, Qt::Key_Z);  // no match: stays
    QCOMPARE(list->currentItem()->text(), QStringLiteral("English"));
    QTest::keyClick(list, Qt::Key_F);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Français"));
}

void LanguageDialogTest::okWritesTheChosenLibrary() {
    Folder folder;
    const ResourceModule builtin;
    const QtResources current(builtin);
    MemorySettingsStore store;
    // ChooseLanguage runs the dialog modally and blocks, so a zero-delay timer acts once the
    // dialog's event loop is running; a failing QVERIFY here only returns from the lambda.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<LanguageDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QListWidget* list = dialog->List();
        list->setCurrentItem(list->findItems("English", Qt::MatchExactly).first());
        QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    // After OK the call returns true and stores the chosen entry's file name under
    // LanguageDLLName.
    QVERIFY(ChooseLanguage(store, current, folder.Path(), true, false));
    QCOMPARE(store.GetString(kSettingsSection, "LanguageDLLName", "?"), "VellumixEnglish.so");

    // Cancel writes nothing.
    MemorySettingsStore untouched;
    // Closing the window counts as a refusal: the call returns false and the key is never created.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    QVERIFY(!ChooseLanguage(untouched, current, folder.Path(), true, false));
    QVERIFY(!untouched.Contains(kSettingsSection, "LanguageDLLName"));
}

void LanguageDialogTest::firstUseWithoutLibrariesAcceptsFrenchAlone() {
    Folder folder(/*withEnglish=*/false);
    const ResourceModule builtin;
    const QtResources current(builtin);
    MemorySettingsStore store;
    // Nothing is shown: a dialog would block this call.
    QVERIFY(ChooseLanguage(store, current, folder.Path(), false, true));
    // With no library besides the built-in French one and these flags, the call accepts "Default"
    // at once and returns true.
    QCOMPARE(store.GetString(kSettingsSection, "LanguageDLLName", "?"), "Default");
}

QTEST_MAIN(LanguageDialogTest)
#include "LanguageDialogTest.moc"
