// The source configuration sheet: what each page shows, what OK keeps and
// refuses, the arrows, and which section the values go to.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "dialogs/CCouleursPropPage.h"
#include "dialogs/SourceConfigSheet.h"
#include "dialogs/SourcePropPage.h"
#include "dialogs/UpDownControl.h"
#include "platform/SettingsStore.h"
#include "platform/qt/QtSettingsStore.h"
#include "resources/ResourceModule.h"
#include "resources/qt/QtResources.h"
#include "twain/SourceSettings.h"

using namespace vlx;

namespace {

// A section name with accents, spaces, brackets and a slash, to check that such a name stays one
// section key.
const std::string kSection = "Scanner Modèle 4800 [USB]/2";

// The sheet on a store, with the built-in French texts and a help recorder.
struct Fixture {
    // Each test reads this store after the sheet has gone, to see what OK or Cancel wrote.
    MemorySettingsStore store;
    ResourceModule module;
    // `resources` is built from `module`, so `module` must stay declared before it and thus be
    // constructed first.
    QtResources resources{module};
    // Every help request adds its topic here, once per request.
    QStringList helpTopics;

    // The help callback captures `this`, so the Fixture must outlive every sheet it makes; the
    // tests declare the Fixture first for that reason.
    std::unique_ptr<SourceConfigSheet> Sheet(const std::string& section = kSection) {
        return std::make_unique<SourceConfigSheet>(
            store, resources, section,
            [this](const QString& topic) { helpTopics << topic; });
    }
};

template <class W>
W* Control(SourceConfigSheet& sheet, int page, const QString& id) {
    // The page is shown first because a page's controls are only loaded when it is shown, and only
    // a shown page writes on OK.
    sheet.ShowPage(page);
    W* widget = sheet.Page(page)->findChild<W*>(id);
    // A wrong id is a mistake in the test itself, so qFatal stops the whole run instead of failing
    // one check.
    if (!widget) qFatal("no control %s on page %d", qPrintable(id), page);
    return widget;
}

QString Stored(const SettingsStore& store, const char* key, const std::string& section = kSection) {
    return QString::fromStdString(store.GetString(section, key, "<none>"));
}

}  // namespace

class SourceConfigSheetTest : public QObject {
    Q_OBJECT
private slots:
    void sheetTitlePagesAndButtons();
    void helpFromButtonAndF1();
    void edits_data();
    void edits();
    void checkBoxesRoundTrip();
    void cancelAndUnopenedPagesWriteNothing();
    void gammaArrows_data();
    void gammaArrows();
    void integerArrows_data();
    void integerArrows();
    void limitsAndRanges();
    void sectionsFollowTheProductName();
    void runReturnsTrueOnOkOnly();
    void screenshots();
};

void SourceConfigSheetTest::sheetTitlePagesAndButtons() {
    Fixture f;
    auto sheet = f.Sheet();
    // The sheet must have five tabs, each with its title and dialog id. The typed Page accessor
    // must return the same page as index 3, and the three buttons are found by their object names
    // "1", "2" and "9".
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Configuration de la source"));
    const QStringList titles = {"Dimensions", "Résolutions", "Expo. Matérielle", "Couleurs",
                                "Expo. Logicielle"};
    const int ids[] = {217, 218, 216, 219, 223};
    QCOMPARE(sheet->Tabs()->count(), 5);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(sheet->Tabs()->tabText(i), titles[i]);
        QCOMPARE(sheet->Page(i)->DialogId(), ids[i]);
    }
    QCOMPARE(sheet->Page<CCouleursPropPage>(), sheet->Page(3));
    const QList<QAbstractButton*> buttons = sheet->Buttons()->buttons();
    QCOMPARE(buttons.size(), 3);
    QStringList texts;
    for (int id : {1, 2, 9}) {
        auto* button = sheet->Buttons()->findChild<QPushButton*>(QString::number(id));
        QVERIFY(button);
        texts << button->text();
    }
    QCOMPARE(texts, (QStringList{"OK", "Annuler", "Aide"}));
    // Only OK, Cancel and Help are offered, so changes are written on OK and not through an Apply
    // button.
    QVERIFY(!sheet->Buttons()->button(QDialogButtonBox::Apply));
}

void SourceConfigSheetTest::helpFromButtonAndF1() {
    Fixture f;
    auto sheet = f.Sheet();
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
    // The Help button and F1 in an edit on another page must both report the same topic, and
    // neither may close the sheet.
    QTest::mouseClick(sheet->Buttons()->findChild<QPushButton*>("9"), Qt::LeftButton);
    QLineEdit* hue = Control<QLineEdit>(*sheet, 3, "1137");
    hue->setFocus();
    QTest::keyClick(hue, Qt::Key_F1);
    QCOMPARE(f.helpTopics, (QStringList{"MenuPrefCfgsrc", "MenuPrefCfgsrc"}));
    QVERIFY(sheet->isVisible());
}

// One edit box: what it shows for the stored text, and what OK leaves in the
// store after the user typed into it.
void SourceConfigSheetTest::edits_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");  // empty: nothing stored
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");

    // Adds one row: where the edit is, the stored text before the sheet opens, the text it shows,
    // the text typed, and the stored text after OK.
    auto row = [](const char* name, int page, const char* id, const char* key, const char* stored,
                  const char* shown, const char* typed, const char* after) {
        QTest::newRow(name) << page << id << key << stored << shown << typed << after;
    };
    // A value that OK accepts is written back in the page's own format, reals with six decimals
    // (11.25 becomes 11.250000) and integers as typed. A refused value leaves the stored text as
    // it was.
    row("width", 0, "1007", "DimScanX", "8.500000", "8.500000", "11.25", "11.250000");
    row("negative width kept", 0, "1007", "DimScanX", "8.500000", "8.500000", "-1", "8.500000");
    // With nothing stored, the width shows 0.0, and a typed 0 is stored as 0.000000.
    row("width default", 0, "1007", "DimScanX", "", "0.0", "0", "0.000000");
    // "11,7" is not read as a number, and the stored "11.7" stays as it was instead of being
    // rewritten as 11.700000.
    row("height not a number", 0, "1008", "DimScanY", "11.7", "11.7", "11,7", "11.7");
    row("min x", 1, "1102", "SrcMinResX", "50", "50", "75", "75");
    row("negative min x kept", 1, "1102", "SrcMinResX", "50", "50", "-5", "50");
    row("max x", 1, "1101", "SrcMaxResX", "1200", "1200", "2400", "2400");
    row("long max y shown whole", 1, "1104", "SrcMaxResY", "4294967295", "4294967295", "600",
        "600");
    row("min y", 1, "1105", "SrcMinResY", "", "0", "100", "100");
    // The hardware brightness range is -1000 to 1000, matching the arrows checked in
    // limitsAndRanges, so -1000 is kept and 1001 is refused.
    row("brightness", 2, "1020", "SourceBrightness", "100", "100", "-1000", "-1000");
    row("brightness over kept", 2, "1020", "SourceBrightness", "100", "100", "1001", "100");
    row("contrast", 2, "1021", "SourceContrast", "", "0", "250", "250");
    row("gamma", 2, "1136", "GammaValue", "", "2.2", "1.8", "1.800000");
    // The hardware gamma accepts 0 but not a negative value. The software gamma on page 3 refuses
    // 0, and also 0.0004, which becomes 0.000 at three decimals.
    row("gamma zero", 2, "1136", "GammaValue", "2.2", "2.2", "0", "0.000000");
    row("negative gamma kept", 2, "1136", "GammaValue", "2.2", "2.2", "-0.5", "2.2");
    // Hue must lie between -100 and 100, so 150 is refused and -100 is kept.
    row("hue 150 kept", 3, "1137", "HueCorrection", "10", "10", "150", "10");
    row("hue -100", 3, "1137", "HueCorrection", "10", "10", "-100", "-100");
    row("saturation", 3, "1139", "SaturationCorrection", "", "0", "50", "50");
    row("red gain", 3, "1009", "SourceCorrectColorRouge", "", "1000", "1200", "1200");
    // 40000 is above the gain maximum of 32767, so the stored 900 stays.
    row("green gain out of range", 3, "1011", "SourceCorrectColorVert", "900", "900", "40000",
        "900");
    row("blue gain not a number", 3, "1013", "SourceCorrectColorBleu", "900", "900", "x", "900");
    // The software gamma is written with three decimals, so a typed 2 is stored as 2.000.
    row("software gamma", 3, "1141", "LogicalGammaCorrection", "", "1.000", "2", "2.000");
    row("software gamma zero kept", 3, "1141", "LogicalGammaCorrection", "1.500", "1.500",
        "0.000", "1.500");
    row("software gamma rounding to zero kept", 3, "1141", "LogicalGammaCorrection", "1.500",
        "1.500", "0.0004", "1.500");
    row("software brightness", 4, "1020", "LogicalBrightnessAdjust", "", "0", "-100", "-100");
    // The software range is -100 to 100, narrower than the hardware one on page 2, so 101 is
    // refused.
    row("software contrast over kept", 4, "1021", "LogicalContrastAdjust", "5", "5", "101", "5");
}

void SourceConfigSheetTest::edits() {
    QFETCH(int, page);
    QFETCH(QString, id);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, after);

    Fixture f;
    const std::string name = key.toStdString();
    if (!stored.isEmpty()) f.store.SetString(kSection, name, stored.toStdString());
    auto sheet = f.Sheet();
    QLineEdit* edit = Control<QLineEdit>(*sheet, page, id);
    QCOMPARE(edit->text(), shown);
    edit->selectAll();
    // The text is typed key by key, as a user would type it, so the edit's length limit and any
    // input checks apply to it.
    QTest::keyClicks(edit, typed);
    // The edit must take every character typed; a bad value is refused only when OK is pressed,
    // not while typing.
    QCOMPARE(edit->text(), typed);
    // accept() takes the OK path directly, without showing the sheet or clicking a button.
    sheet->accept();
    QCOMPARE(Stored(f.store, name.c_str()), after);
}

void SourceConfigSheetTest::checkBoxesRoundTrip() {
    const struct {
        int page;
        const char* id;
        const char* key;
    } boxes[] = {{0, "1194", "DimScanForceManual"}, {1, "1100", "UseManualResX"},
                 {1, "1103", "UseManualResY"},      {2, "1135", "UseGamma"},
                 {3, "1099", "InverseScannerColors"}};
    Fixture f;
    // Each box starts from a stored 1. The first sheet clears each box with a click and OK stores
    // 0; the second sheet must load 0, sets each box and stores 1.
    for (const auto& box : boxes) f.store.SetInt(kSection, box.key, 1);
    {
        auto sheet = f.Sheet();
        sheet->show();
        for (const auto& box : boxes) {
            auto* check = Control<QCheckBox>(*sheet, box.page, box.id);
            QVERIFY2(check->isChecked(), box.key);
            // The click lands near the left edge at half the height, not at the widget centre that
            // QTest would use otherwise.
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        }
        sheet->accept();
    }
    for (const auto& box : boxes) QCOMPARE(Stored(f.store, box.key), QStringLiteral("0"));
    {
        auto sheet = f.Sheet();
        for (const auto& box : boxes) {
            auto* check = Control<QCheckBox>(*sheet, box.page, box.id);
            QVERIFY2(!check->isChecked(), box.key);
            check->setChecked(true);
        }
        sheet->accept();
    }
    for (const auto& box : boxes) QCOMPARE(Stored(f.store, box.key), QStringLiteral("1"));
}

void SourceConfigSheetTest::cancelAndUnopenedPagesWriteNothing() {
    Fixture f;
    {
        auto sheet = f.Sheet();
        for (int page = 0; page < sheet->PageCount(); ++page) {
            sheet->ShowPage(page);
            for (QLineEdit* edit : sheet->Page(page)->findChildren<QLineEdit*>())
                edit->setText("1");
            for (QCheckBox* check : sheet->Page(page)->findChildren<QCheckBox*>())
                check->setChecked(true);
        }
        // Every edit and box on every page was loaded and changed, but Cancel must still write
        // none of the keys.
        sheet->reject();
    }
    // SourceKeyTable lists every key the sheet writes, so checking each entry shows that the
    // section holds none of them.
    for (const SourceKeyInfo& info : SourceKeyTable())
        QVERIFY2(!f.store.Contains(kSection, info.name), info.name);

    // Only the page that was shown writes: the others were never loaded.
    {
        auto sheet = f.Sheet();
        Control<QLineEdit>(*sheet, 0, "1007")->setText("8.5");
        sheet->accept();
    }
    QCOMPARE(Stored(f.store, "DimScanX"), QStringLiteral("8.500000"));
    // DimScanY was never touched, yet it is stored with its default, because every control of a
    // shown page is written on OK.
    QCOMPARE(Stored(f.store, "DimScanY"), QStringLiteral("0.000000"));
    for (const SourceKeyInfo& info : SourceKeyTable()) {
        const bool dimensions = info.key == SourceKey::DimScanX || info.key == SourceKey::DimScanY ||
                                info.key == SourceKey::DimScanForceManual;
        QCOMPARE(f.store.Contains(kSection, info.name), dimensions);
    }
    // Only kSection exists, so no other section was created as a side effect.
    QCOMPARE(f.store.SectionCount(), size_t{1});
}

// The gamma arrows read the edit, add or take 0.1 and write three decimals,
// never going below 0.
void SourceConfigSheetTest::gammaArrows_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");  // after OK; the old value was 1.500

    // From 0.050 a step down would go below 0, so nothing changes. From 0.100 it reaches 0.000,
    // which OK then refuses, so 1.500 stays. "abc" counts as 0 and steps up to 0.100. Finally,
    // 1.000 - 0.1 - 0.1 + 0.1 gives 0.900.
    QTest::newRow("down from 0.050") << "0.050" << QList<int>{-1} << "0.050" << "0.050";
    QTest::newRow("down from 0.100") << "0.100" << QList<int>{-1} << "0.000" << "1.500";
    QTest::newRow("up twice") << "2" << QList<int>{1, 1} << "2.200" << "2.200";
    QTest::newRow("up from text") << "abc" << QList<int>{1} << "0.100" << "0.100";
    QTest::newRow("down then up") << "1.000" << QList<int>{-1, -1, 1} << "0.900" << "0.900";
}

void SourceConfigSheetTest::gammaArrows() {
    QFETCH(QString, start);
    QFETCH(QList<int>, clicks);
    QFETCH(QString, shown);
    QFETCH(QString, stored);

    Fixture f;
    // This older value is what a result refused by OK falls back to.
    f.store.SetString(kSection, "LogicalGammaCorrection", "1.500");
    auto sheet = f.Sheet();
    sheet->show();
    auto* edit = Control<QLineEdit>(*sheet, 3, "1141");
    auto* arrows = Control<UpDownControl>(*sheet, 3, "1142");
    edit->setText(start);
    for (int click : clicks)
        QTest::mouseClick(click > 0 ? arrows->UpButton() : arrows->DownButton(), Qt::LeftButton);
    QCOMPARE(edit->text(), shown);
    sheet->accept();
    QCOMPARE(Stored(f.store, "LogicalGammaCorrection"), stored);
}

// Integer arrows step within their range from what the edit holds, or from
// their last position when the edit holds no number of the range.
void SourceConfigSheetTest::integerArrows_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("arrows");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");  // Qt::Key_Up or Qt::Key_Down, typed in the edit
    QTest::addColumn<QString>("shown");

    // Gain 1200 steps up to 1201, and 0 stays at its minimum. "abc" steps from the position the
    // arrows already had, 1001 here. Hue 100 stays at its maximum, while 150 lies outside
    // -100..100 and gives 1.
    QTest::newRow("gain up") << 3 << "1009" << "1010" << "1200" << int(Qt::Key_Up) << "1201";
    QTest::newRow("gain at 0 down") << 3 << "1011" << "1012" << "0" << int(Qt::Key_Down) << "0";
    QTest::newRow("gain from text") << 3 << "1013" << "1014" << "abc" << int(Qt::Key_Up)
                                    << "1001";
    QTest::newRow("hue at 100 up") << 3 << "1137" << "1138" << "100" << int(Qt::Key_Up) << "100";
    QTest::newRow("hue 150 up") << 3 << "1137" << "1138" << "150" << int(Qt::Key_Up) << "1";
    QTest::newRow("brightness down") << 2 << "1020" << "1078" << "-999" << int(Qt::Key_Down)
                                     << "-1000";
    QTest::newRow("software contrast down") << 4 << "1021" << "1080" << "-100"
                                            << int(Qt::Key_Down) << "-100";
}

void SourceConfigSheetTest::integerArrows() {
    QFETCH(int, page);
    QFETCH(QString, edit);
    QFETCH(QString, arrows);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, shown);

    Fixture f;
    auto sheet = f.Sheet();
    auto* line = Control<QLineEdit>(*sheet, page, edit);
    auto* control = Control<UpDownControl>(*sheet, page, arrows);
    // The edit must be the arrows' buddy, because the Up and Down keys typed in it are what step
    // the value.
    QCOMPARE(control->Buddy(), line);
    line->setText(typed);
    QTest::keyClick(line, Qt::Key(key));
    QCOMPARE(line->text(), shown);
}

void SourceConfigSheetTest::limitsAndRanges() {
    const struct {
        int page;
        const char* edit;
        int limit;
        const char* arrows;
        int minimum, maximum;
    } controls[] = {
        {0, "1007", 10, nullptr, 0, 0},       {0, "1008", 10, nullptr, 0, 0},
        {1, "1101", 6, nullptr, 0, 0},        {1, "1102", 6, nullptr, 0, 0},
        {1, "1104", 6, nullptr, 0, 0},        {1, "1105", 6, nullptr, 0, 0},
        {2, "1020", 5, "1078", -1000, 1000},  {2, "1021", 5, "1080", -1000, 1000},
        {3, "1009", 5, "1010", 0, 32767},     {3, "1011", 5, "1012", 0, 32767},
        {3, "1013", 5, "1014", 0, 32767},     {3, "1137", 4, "1138", -100, 100},
        {3, "1139", 4, "1140", -100, 100},    {3, "1141", 8, nullptr, 0, 0},
        {4, "1020", 4, "1078", -100, 100},    {4, "1021", 4, "1080", -100, 100},
    };
    Fixture f;
    auto sheet = f.Sheet();
    // For every edit, the length limit is checked by typing three characters more than it allows.
    // For edits that have arrows, the arrows' range is checked too.
    for (const auto& c : controls) {
        auto* edit = Control<QLineEdit>(*sheet, c.page, c.edit);
        QCOMPARE(edit->maxLength(), c.limit);
        edit->clear();
        QTest::keyClicks(edit, QString(c.limit + 3, QChar('1')));
        QCOMPARE(edit->text().size(), c.limit);
        if (!c.arrows) continue;
        auto* arrows = Control<UpDownControl>(*sheet, c.page, c.arrows);
        QCOMPARE(arrows->Minimum(), c.minimum);
        QCOMPARE(arrows->Maximum(), c.maximum);
    }
}

// Settings live in the section named after the product: two products keep
// their own, two units of one model (one product name) share one. Names with
// separators stay one section in the settings file.
void SourceConfigSheetTest::sectionsFollowTheProductName() {
    QTemporaryDir dir;
    const std::string ini = QDir(dir.path()).filePath("Vellumix.ini").toStdString();
    // These names hold '/', '\', spaces and brackets, characters that could otherwise split a key
    // or section in the settings file.
    const std::string first = "Flatbed/A4 \\ v1.0";
    const std::string second = "Flatbed [A3]";
    ResourceModule module;
    QtResources resources(module);
    // Returns the width the page showed before the change, which is what proves whether a section
    // already existed.
    auto setWidth = [&](SettingsStore& store, const std::string& product, const char* width) {
        // An empty HelpRequest: these sheets never ask for help.
        SourceConfigSheet sheet(store, resources, product, {});
        QLineEdit* edit = Control<QLineEdit>(sheet, 0, "1007");
        const QString before = edit->text();
        edit->setText(width);
        sheet.accept();
        return before;
    };
    {
        // This store is destroyed at the end of the block, and a new store on the same file must
        // still see both widths.
        QtSettingsStore store(ini);
        // Both products start from the default 0.0, so writing the first does not fill in the
        // second.
        QCOMPARE(setWidth(store, first, "8.5"), QStringLiteral("0.0"));
        QCOMPARE(setWidth(store, second, "11.7"), QStringLiteral("0.0"));
    }
    QtSettingsStore store(ini);
    // A second unit of the first model sees the first one's width.
    QCOMPARE(setWidth(store, first, "8.5"), QStringLiteral("8.500000"));
    QCOMPARE(setWidth(store, second, "11.7"), QStringLiteral("11.700000"));
    // SourceSettings reads the same sections by product name, with the values as reals.
    SourceSettings a(store, first), b(store, second);
    QCOMPARE(a.GetReal(SourceKey::DimScanX), 8.5);
    QCOMPARE(b.GetReal(SourceKey::DimScanX), 11.7);
}

void SourceConfigSheetTest::runReturnsTrueOnOkOnly() {
    Fixture f;
    HelpRequest noHelp;
    // Nothing is queued to close a sheet here, so with an empty section name the call must return
    // false without running one, and must create no section.
    QVERIFY(!RunSourceConfigSheet(nullptr, f.store, f.resources, "", noHelp));
    QCOMPARE(f.store.SectionCount(), size_t{0});

    for (int button : {1, 2}) {
        // Queued before the modal run, as in the message box tests. It sets -20 on page 4 and then
        // clicks "1" (OK) or "2" (Cancel).
        QTimer::singleShot(0, [button] {
            auto* sheet = qobject_cast<SourceConfigSheet*>(QApplication::activeModalWidget());
            QVERIFY(sheet);
            Control<QLineEdit>(*sheet, 4, "1020")->setText("-20");
            QTest::mouseClick(sheet->Buttons()->findChild<QPushButton*>(QString::number(button)),
                              Qt::LeftButton);
        });
        const bool ok = RunSourceConfigSheet(nullptr, f.store, f.resources, kSection, noHelp);
        // True only for OK. The stored -20 that the loop checks comes from the OK run, and the
        // Cancel run leaves it unchanged.
        QCOMPARE(ok, button == 1);
        QCOMPARE(Stored(f.store, "LogicalBrightnessAdjust"),
                 QStringLiteral("-20"));  // written by the first run, untouched by Cancel
    }
}

// With VLX_SCREENSHOT_DIR set, saves a picture of each page there.
void SourceConfigSheetTest::screenshots() {
    const QString folder = qEnvironmentVariable("VLX_SCREENSHOT_DIR");
    if (folder.isEmpty()) QSKIP("VLX_SCREENSHOT_DIR not set");
    Fixture f;
    // Non-default values, so the pictures show filled-in controls.
    f.store.SetString(kSection, "DimScanX", "8.500000");
    f.store.SetString(kSection, "DimScanY", "11.700000");
    f.store.SetInt(kSection, "UseManualResX", 1);
    f.store.SetInt(kSection, "SrcMinResX", 50);
    f.store.SetInt(kSection, "SrcMaxResX", 1200);
    auto sheet = f.Sheet();
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
    for (int page = 0; page < sheet->PageCount(); ++page) {
        sheet->ShowPage(page);
        // The short wait lets the newly shown page paint before grab() takes the picture.
        QTest::qWait(50);
        // Pages are numbered from 1 in the file name, followed by the page's dialog id.
        const QString path = QDir(folder).filePath(QString("sheet-%1-%2.png")
                                                       .arg(page + 1)
                                                       .arg(sheet->Page(page)->DialogId()));
        QVERIFY(sheet->grab().save(path));
    }
}

// QTEST_MAIN creates the QApplication the sheets need, and the .moc include is required because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SourceConfigSheetTest)
#include "SourceConfigSheetTest.moc"
