// The control panel driven as a user would: texts typed, edits left, arrows
// and menu items clicked, against the virtual flatbed.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "app/BitmapButton.h"
#include "app/CPreviewDlg.h"
#include "app/CVellumixDlg.h"
#include "app/ImageBufferDialog.h"
#include "app/PanelMenus.h"
#include "app/PanelRules.h"
#include "app/PanelWidgets.h"
#include "app/ShowHelp.h"
#include "dialogs/SourceConfigSheet.h"
#include "dialogs/SourcePropPage.h"
#include "platform/PackedBitmap.h"
#include "platform/SettingsStore.h"
#include "platform/UserDialogs.h"
#include "resources/ResourceModule.h"
#include "resources/qt/QtResources.h"

using namespace vlx;

// Registers Rect so it can be a column type in the data table of buttonsAndTooltips.
Q_DECLARE_METATYPE(vlx::Rect)

namespace QTest {
template <>
char* toString(const vlx::Rect& r) {
    // Lets QCOMPARE print two differing Rect values as (left,top,right,bottom); QTest frees the
    // string that qstrdup allocates.
    return qstrdup(QStringLiteral("(%1,%2,%3,%4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom).toLatin1());
}
}  // namespace QTest

namespace {

const QString kProgramDir = QStringLiteral(VLX_PROGRAM_DIR);
// 100 dpi over 0.0254 metres to the inch is about 3937 pixels per metre, the value CreateDib takes
// for both axes.
constexpr int32_t kPpm100Dpi = 3937;  // 100 dpi as a picture stores it

// One panel on the virtual flatbed (or on no manager at all), with
// settings and message boxes held by the test.
struct Panel {
    // Each Panel builds the dialog anew over a fresh in-memory store, so no test sees another's
    // settings or scan state.
    MemorySettingsStore store;
    ScriptedUserDialogs dialogs;
    ResourceModule module;
    QtResources resources{module};
    HelpLauncher help{QString(), [] { return QStringLiteral("page.html"); },
                      [](const QUrl&) { return true; }};
    std::unique_ptr<CVellumixDlg> dlg;
    // Counts runs of the display pipeline through the hook set in the constructor, so tests can
    // check how often a change redraws the preview.
    int pipelineRuns = 0;
    // The result of the stub configuration sheet when realSheet is false; configureSource sets it
    // per case.
    bool configured = false;

    explicit Panel(bool manager = true,
                   std::function<void(MemorySettingsStore&)> settings = {},
                   bool realSheet = false) {
        // Set before the dialog exists, so it loads the virtual flatbed's manager or, with a path
        // that does not exist, finds no manager at all.
        qputenv("VELLUMIX_TWAIN_DSM", manager ? (kProgramDir + "/libvellumix_twaindsm.so").toLocal8Bit()
                                              : QByteArray("/nonexistent/libvellumix_twaindsm.so"));
        // These defaults are written before the caller's settings, which may override them.
        store.SetInt("Settings", "FirstTimeUse", 0);
        store.SetInt("Settings", "CheckNewVersion", 0);
        if (settings) settings(store);
        PanelContext context{store, dialogs, resources, help};
        if (!realSheet)
            context.configureSource = [this](QWidget*, const std::string&) { return configured; };
        dlg = std::make_unique<CVellumixDlg>(std::move(context));
        // The hook is installed after construction, so runs during construction are not counted;
        // tests compare with a count read just before acting.
        dlg->Hooks().displayPipeline = [this] { ++pipelineRuns; };
        dlg->show();
    }

    template <typename W>
    W* Control(int id) const {
        // Controls are found by their numeric id used as object name; a missing control aborts the
        // whole run instead of failing one check.
        W* widget = dlg->findChild<W*>(QString::number(id));
        if (!widget) qFatal("no control %d", id);
        return widget;
    }
    QString Text(int id) const {
        // Read-only values are labels, so when no edit has the id the label's text is returned.
        if (auto* edit = dlg->findChild<QLineEdit*>(QString::number(id))) return edit->text();
        return Control<QLabel>(id)->text();
    }
    // Types into an edit as the user would, replacing its text.
    void Type(int id, const QString& text) {
        auto* edit = Control<QLineEdit>(id);
        // Each key is sent separately, so the dialog reacts to every intermediate text: typing
        // "300" passes through "3" and "30".
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void Leave(int id) {
        // The focus-out goes straight to the edit without moving the focus; it is what makes the
        // dialog check and correct the typed text.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(Control<QLineEdit>(id), &out);
    }
    void Arrow(int id, bool up) {
        QToolButton* arrow = Control<UpDownArrows>(id)->findChild<QToolButton*>(up ? "up" : "down");
        QTest::mouseClick(arrow, Qt::LeftButton);
    }
    // Chooses a menu item after the menu has opened.
    void Choose(int id) {
        // Refreshes enabled and checked states first, as opening the menu would, before the item
        // is triggered.
        dlg->UpdateMenuState();
        QAction* action = dlg->Menus().Action(id);
        if (!action) qFatal("no command %d", id);
        action->trigger();
    }
    // A 24-bit preview of width x height at 100 dpi, and a selection on it.
    void SetPreview(int32_t width, int32_t height, Rect selection) {
        // A fresh 24-bit picture of the given size becomes the preview; RecomputeSizes then
        // updates every size and memory field from the new selection.
        dlg->Scan().previewImage.AttachDib(CreateDib(width, height, 24, 0, kPpm100Dpi, kPpm100Dpi), 0);
        dlg->Scan().selection = selection;
        dlg->RecomputeSizes();
    }
};

}  // namespace

class PanelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void buttonsAndTooltips_data();
    void buttonsAndTooltips();
    void scanKeysPressTheButtons();
    void sizesInEveryUnit_data();
    void sizesInEveryUnit();
    void memorySize_data();
    void memorySize();
    void memoryFormatsRejectForeignConversions();
    void sameResolutions();
    void resolutionLeftIsClamped();
    void pixelStepScalesTheWidth();
    void resolutionStepRestoredWhenTooLarge();
    void typedSizeAppliedRefusedStretched();
    void sizeArrows();
    void destinationSizeTypedSetsTheScanSize();
    void lockNeedsASelection();
    void lockHoldsTheDestinationSize();
    void thumbTracking_data();
    void thumbTracking();
    void automaticAdjustment();
    void menuStateAndToggles();
    void mirrorsTakeTheSelection();
    void configureSource();
    void imageBufferDialog();
    void selectSourceEmptiesImages();
    void settingsSavedAtQuit();

private:
    QTemporaryDir files_;
};

void PanelTest::initTestCase() {
    // The default-source file lives in the test's temporary directory, so a source chosen in one
    // test is not kept outside the run.
    qputenv("VELLUMIX_TWAIN_DEFAULT_FILE", files_.filePath("default-source").toLocal8Bit());
    // A flatbed that steps its resolutions by 100 dpi.
    QFile config(files_.filePath("flatbed.conf"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // Each line gives minimum, maximum and step, so arrows move resolutions by 100 dpi between 100
    // and 1200, as resolutionLeftIsClamped and pixelStepScalesTheWidth expect.
    config.write("xrange = 100,1200,100\nyrange = 100,1200,100\n");
    config.close();
    qputenv("VELLUMIX_FLATBED_CONFIG", config.fileName().toLocal8Bit());
}

void PanelTest::buttonsAndTooltips_data() {
    QTest::addColumn<bool>("preview");
    QTest::addColumn<Rect>("selection");
    QTest::addColumn<bool>("scan");    // zoom and final
    QTest::addColumn<bool>("refresh");
    QTest::addColumn<QString>("tip");  // of the disabled buttons
    QTest::addColumn<bool>("lock");
    const QString before = QStringLiteral("Faîtes une prévisualisation");
    const QString select = QStringLiteral("Sélectionnez une zone à scanner avec la souris");
    // Zoom and final need a selection with height; without a preview their tip asks for one, and
    // with a preview but no usable selection it asks for a selection. A zero-height selection
    // counts as none.
    QTest::newRow("no preview") << false << Rect{} << false << false << before << false;
    QTest::newRow("no selection") << true << Rect{} << false << true << select << false;
    QTest::newRow("zero height") << true << Rect{10, 10, 50, 10} << false << true << select << false;
    QTest::newRow("selection") << true << Rect{10, 10, 50, 40} << true << true << QString() << true;
}

void PanelTest::buttonsAndTooltips() {
    QFETCH(bool, preview);
    QFETCH(Rect, selection);
    Panel p;
    if (preview) p.SetPreview(200, 200, selection);
    QTEST(p.Control<QPushButton>(1015)->isEnabled(), "scan");
    QTEST(p.Control<QPushButton>(1016)->isEnabled(), "scan");
    QTEST(p.Control<QPushButton>(1185)->isEnabled(), "refresh");
    QTEST(p.Control<QPushButton>(1015)->toolTip(), "tip");
    QTEST(p.Control<QPushButton>(1016)->toolTip(), "tip");
    // Refresh needs only the preview; its tip shows only while it is disabled.
    QCOMPARE(p.Control<QPushButton>(1185)->toolTip(),
             preview ? QString() : QStringLiteral("Faîtes une prévisualisation"));
    QTEST(p.Control<BitmapButton>(1018)->isEnabled(), "lock");
    // The lock button's face is 'U' once there is a preview and a selection with height, 'X'
    // otherwise.
    QCOMPARE(p.Control<BitmapButton>(1018)->Face(), preview && selection.Height() ? 'U' : 'X');
}

void PanelTest::scanKeysPressTheButtons() {
    Panel p;
    p.SetPreview(200, 200, Rect{10, 10, 50, 40});
    std::vector<int> run;
    PanelHooks& hooks = p.dlg->Hooks();
    // The hooks record which button each key pressed instead of scanning.
    hooks.preview = [&] { run.push_back(1014); };
    hooks.zoom = [&] { run.push_back(1015); };
    hooks.refresh = [&] { run.push_back(1185); };
    hooks.final = [&] { run.push_back(1016); };
    // The keys reach the panel even while an edit has the focus.
    QApplication::setActiveWindow(p.dlg.get());
    p.Control<QLineEdit>(1007)->setFocus();
    for (Qt::Key key : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8})
        QTest::keyClick(p.Control<QLineEdit>(1007), key);
    // F5 to F8 reach preview (1014), zoom (1015), refresh (1185) and final (1016), in that order.
    QCOMPARE(run, (std::vector<int>{1014, 1015, 1185, 1016}));
    // The selection is 40 preview pixels wide at 100 dpi, 0.40 inch, and the function keys left
    // the text unchanged.
    QCOMPARE(p.Text(1007), QStringLiteral("0.40"));  // the edit saw none of them
}

void PanelTest::sizesInEveryUnit_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QStringList>("shown");  // 1007, 1008, 1017, 1019, 1025
    // 200 x 100 preview pixels at 100 dpi, scanned at 300 dpi for 150 dpi.
    QTest::newRow("inches") << 32776 << QStringList{"2.00", "1.00", "4.00", "2.00", "(Pouces)"};
    // Worked: 200 x 100 preview pixels at 100 dpi are 2 x 1 inches; at the 300 dpi scan, 600 x 300
    // pixels; at 150 dpi those pixels make 4 x 2 inches for the destination (1017, 1019). 1025
    // shows the unit's name.
    QTest::newRow("centimetres") << 32777
                                 << QStringList{"5.08", "2.54", "10.16", "5.08", "(Centimètres)"};
    // Picas are 6, points 72 and twips 1440 to the inch, so 2 inches become 12, 144 and 2880.
    QTest::newRow("picas") << 32778 << QStringList{"12.0", "6.0", "24.0", "12.0", "(Picas)"};
    QTest::newRow("points") << 32779 << QStringList{"144.0", "72.0", "288.0", "144.0", "(Points)"};
    QTest::newRow("twips") << 32780
                           << QStringList{"2880.0", "1440.0", "5760.0", "2880.0", "(Twips)"};
    // In pixels both sizes are pixel counts, and the destination keeps the scan's 600 x 300.
    QTest::newRow("pixels") << 32781 << QStringList{"600", "300", "600", "300", "(Pixels)"};
}

void PanelTest::sizesInEveryUnit() {
    QFETCH(int, command);
    QFETCH(QStringList, shown);
    // The scan keeps its default 300 dpi; only the destination resolutions are set to 150.
    Panel p(true, [](MemorySettingsStore& s) {
        s.SetInt("Settings", "DestResX", 150);
        s.SetInt("Settings", "DestResY", 150);
    });
    p.SetPreview(400, 400, Rect{50, 50, 250, 150});
    p.Choose(command);
    // The units items are consecutive, from 32776 for inches at index 0 to 32781 for pixels at
    // index 5.
    QCOMPARE(p.dlg->Units(), command - 32776);
    QCOMPARE((QStringList{p.Text(1007), p.Text(1008), p.Text(1017), p.Text(1019), p.Text(1025)}),
             shown);
    QVERIFY(p.dlg->Menus().Action(command)->isChecked());
}

void PanelTest::memorySize_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("units");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("res");
    QTest::addColumn<QString>("label");
    // type is the image-type index and units the units index. 1 inch at 300 dpi is 300 x 300
    // pixels at 3 bytes: 270000 bytes, 263.67 ko at 1024 bytes to the ko.
    QTest::newRow("1 inch 24 bits") << 0 << 0 << 1.0 << 1.0 << 300 << "263.67 ko";
    // 3000 x 3000 x 3 = 27000000 bytes, past 1048576, so the value is shown in Mo: 25.75.
    QTest::newRow("10 inches 24 bits") << 0 << 0 << 10.0 << 10.0 << 300 << "25.75 Mo";
    // Greys take one byte a pixel: 300 x 300 = 90000 bytes, 87.89 ko.
    QTest::newRow("2.54 cm greys") << 3 << 1 << 2.54 << 2.54 << 300 << "87.89 ko";
    // 72 points is one inch; at 4 bits a pixel, 300 x 300 / 2 = 45000 bytes, 43.95 ko, with no
    // rows rounded up.
    QTest::newRow("72 points 16 colours") << 2 << 3 << 72.0 << 72.0 << 300 << "43.95 ko";
    // One bit a pixel: 1000 x 1000 / 8 = 125000 bytes, 122.07 ko.
    QTest::newRow("pixels black and white") << 5 << 5 << 1000.0 << 1000.0 << 300 << "122.07 ko";
    // Type 1 takes one byte a pixel here: 1048576 bytes is exactly the point where Mo is used.
    QTest::newRow("exactly 1 MiB") << 1 << 5 << 1024.0 << 1024.0 << 300 << "1.00 Mo";
}

void PanelTest::memorySize() {
    QFETCH(int, type);
    QFETCH(int, units);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, res);
    QTEST(QString::fromStdString(FormatMemory(MemoryBytes(type, units, width, height, res, res),
                                              "%.02f Mo", "%.02f ko")),
          "label");
    // And on the panel: a 1 x 1 inch selection at 300 x 300 dpi in 24 bits.
    if (QTest::currentDataTag() == QByteArray("1 inch 24 bits")) {
        Panel p;
        p.SetPreview(300, 300, Rect{0, 0, 100, 100});
        QCOMPARE(p.Text(1026), QStringLiteral("263.67 ko"));
        // Type 5 is one bit a pixel: 300 x 300 / 8 = 11250 bytes, 10.99 ko.
        p.Control<QComboBox>(1000)->setCurrentIndex(5);
        QCOMPARE(p.Text(1026), QStringLiteral("10.99 ko"));
    }
}

// A language library's texts pass through the number formatting: anything
// but one real conversion falls back to the built-in text.
void PanelTest::memoryFormatsRejectForeignConversions() {
    // Each rejected format gives way to the built-in "%.02f ko"; 2048 bytes show as 2.00.
    for (const char* format : {"%s ko", "%d ko", "%.2f %f", "%n", "ko", "%.02f %"})
        QCOMPARE(FormatMemory(2048, "%.02f Mo", format), std::string("2.00 ko"));
    // One float conversion with width and precision plus a literal %% is accepted.
    QCOMPARE(FormatMemory(2048, "%.02f Mo", "%5.1f KiB (100%%)"), std::string("  2.0 KiB (100%)"));
}

void PanelTest::sameResolutions() {
    // The box 1076 starts unchecked so both vertical resolutions can first be typed on their own.
    Panel p(true, [](MemorySettingsStore& s) { s.SetInt("Settings", "SameResolutions", 0); });
    p.Type(1005, "300");
    p.Type(1006, "600");
    p.Type(1012, "200");
    QVERIFY(p.Control<QLineEdit>(1006)->isEnabled());
    // Checking the box copies the horizontal scan (1005) and destination (1011) resolutions into
    // the vertical ones and disables the vertical edits and arrows.
    p.Control<QCheckBox>(1076)->click();
    QCOMPARE(p.Text(1006), QStringLiteral("300"));
    QCOMPARE(p.Text(1012), QStringLiteral("300"));
    QVERIFY(!p.Control<QLineEdit>(1006)->isEnabled());
    QVERIFY(!p.Control<UpDownArrows>(1075)->isEnabled());
    QVERIFY(!p.Control<QLineEdit>(1012)->isEnabled());
    // While checked, the horizontal resolutions carry the vertical ones.
    p.Type(1005, "450");
    p.Type(1011, "72");
    QCOMPARE(p.Text(1006), QStringLiteral("450"));
    QCOMPARE(p.Text(1012), QStringLiteral("72"));
}

void PanelTest::resolutionLeftIsClamped() {
    Panel p;
    const SourceCaps& caps = p.dlg->Caps();
    QVERIFY(caps.valid);
    QCOMPARE(caps.xMin, 100);
    QCOMPARE(caps.xMax, 1200);
    p.Type(1005, "5000");
    QCOMPARE(p.Text(1005), QStringLiteral("5000"));  // typing alone is not checked
    // Leaving the edit clamps to the source's range, 5000 to 1200 and 20 to 100, and the checked
    // box copies the result into 1006.
    p.Leave(1005);
    QCOMPARE(p.Text(1005), QStringLiteral("1200"));
    QCOMPARE(p.Text(1006), QStringLiteral("1200"));
    p.Type(1005, "20");
    p.Leave(1005);
    QCOMPARE(p.Text(1005), QStringLiteral("100"));
}

void PanelTest::pixelStepScalesTheWidth() {
    Panel p;
    p.Choose(32781);
    // 200 x 100 preview pixels at 100 dpi are 2 x 1 inches, 600 x 300 pixels at 300 dpi.
    p.SetPreview(400, 400, Rect{0, 0, 200, 100});
    QCOMPARE(p.Text(1007), QStringLiteral("600"));
    QCOMPARE(p.Text(1008), QStringLiteral("300"));
    // The up arrow steps 1005 by the flatbed's 100 dpi; the selection stays, and the pixel width
    // scales, 2 inches at 400 dpi being 800.
    p.Arrow(1074, true);
    QCOMPARE(p.Text(1005), QStringLiteral("400"));
    QCOMPARE(p.Text(1007), QStringLiteral("800"));
    // The box is checked: the vertical resolution and the height follow.
    QCOMPARE(p.Text(1006), QStringLiteral("400"));
    QCOMPARE(p.Text(1008), QStringLiteral("400"));
    QCOMPARE(p.dlg->Scan().selection, (Rect{0, 0, 200, 100}));
    p.Arrow(1074, false);
    QCOMPARE(p.Text(1005), QStringLiteral("300"));
    QCOMPARE(p.Text(1007), QStringLiteral("600"));
}

// A step after which the typed size no longer fits the preview is undone.
void PanelTest::resolutionStepRestoredWhenTooLarge() {
    // Units index 5 is pixels.
    Panel p(true, [](MemorySettingsStore& s) { s.SetInt("Settings", "CurrentUnits", 5); });
    p.SetPreview(400, 400, Rect{0, 0, 100, 100});
    p.Type(1007, "5000");  // "500" still fitted; "5000" is refused and stays typed
    // "500" pixels at 300 dpi are 500 / 3, about 166.7 preview pixels at 100 dpi, rounded to 167.
    QCOMPARE(p.dlg->Scan().selection.right, 167);
    // The step to 400 dpi is undone: both resolutions and the height stay 300 and the typed 5000
    // is left as it was.
    p.Arrow(1074, true);
    QCOMPARE((QStringList{p.Text(1005), p.Text(1006), p.Text(1007), p.Text(1008)}),
             (QStringList{"300", "300", "5000", "300"}));
    // Without the box the vertical arrow steps the vertical resolution alone.
    p.Control<QCheckBox>(1076)->click();
    // 300 pixels at 300 dpi are 100 preview pixels, the selection's current width.
    p.Type(1007, "300");
    // Unchecked, only 1006 moves to 400; the one-inch height then reads 400 pixels, while the
    // selection's bottom stays 100.
    p.Arrow(1075, true);
    QCOMPARE((QStringList{p.Text(1005), p.Text(1006), p.Text(1008)}),
             (QStringList{"300", "400", "400"}));
    QCOMPARE(p.dlg->Scan().selection.bottom, 100);
}

void PanelTest::typedSizeAppliedRefusedStretched() {
    Panel p;
    // The picture is 400 x 500, so its last column is 399 and its last row 499.
    p.SetPreview(400, 500, Rect{100, 100, 200, 200});
    // 1.50 inches at 100 dpi are 150 preview pixels, so right becomes 100 + 150 = 250; the
    // destination width 1017 shows the same 1.50.
    p.Type(1007, "1.50");
    QCOMPARE(p.dlg->Scan().selection, (Rect{100, 100, 250, 200}));
    QCOMPARE(p.Text(1017), QStringLiteral("1.50"));
    // 350 pixels from column 100 pass the last column: refused while typing...
    p.Type(1007, "3.50");
    QCOMPARE(p.dlg->Scan().selection, (Rect{100, 100, 250, 200}));
    // ... and stretched to the last column when the edit is left.
    p.Leave(1007);
    // Stretching to column 399 gives a width of 299 pixels, shown as 2.99 inches.
    QCOMPARE(p.dlg->Scan().selection, (Rect{100, 100, 399, 200}));
    QCOMPARE(p.Text(1007), QStringLiteral("2.99"));
    p.Type(1008, "-1");  // "-" reads as 0, "-1" is refused
    // The height of 0 from the "-" keystroke leaves bottom equal to top.
    QCOMPARE(p.dlg->Scan().selection.bottom, 100);
    // Leaving with the refused "-1" stretches the height to the last row, 499.
    p.Leave(1008);
    QCOMPARE(p.dlg->Scan().selection, (Rect{100, 100, 399, 499}));
}

void PanelTest::sizeArrows() {
    struct Case {
        int units;
        QString before, up;
        int32_t right;  // after the up arrow
    };
    // 100 preview pixels at 100 dpi, scanned at 300 dpi.
    const Case cases[] = {{0, "1.00", "1.01", 201}, {1, "2.54", "2.64", 204}, {5, "300", "301", 200}};
    for (const Case& c : cases) {
        Panel p(true, [&](MemorySettingsStore& s) { s.SetInt("Settings", "CurrentUnits", c.units); });
        p.SetPreview(400, 400, Rect{100, 100, 200, 200});
        QCOMPARE(p.Text(1007), c.before);
        p.Arrow(1009, true);
        QCOMPARE(p.Text(1007), c.up);
        QCOMPARE(p.dlg->Scan().selection.right, c.right);
    }
    // Entering a size edit selects its text, ready to be typed over.
    {
        Panel p;
        p.SetPreview(400, 400, Rect{100, 100, 200, 200});
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        // QTRY_COMPARE polls until the text is selected, so the selection may come after the focus
        // event itself has been handled.
        QApplication::sendEvent(p.Control<QLineEdit>(1019), &in);
        QTRY_COMPARE(p.Control<QLineEdit>(1019)->selectedText(), QStringLiteral("1.00"));
    }
    // Down stops at zero; a size past the image is put back.
    Panel p;
    // An empty selection at the origin: height 0, so the down arrow has nothing to remove.
    p.SetPreview(400, 400, Rect{0, 0, 0, 0});
    p.Arrow(1010, false);
    QCOMPARE(p.Text(1008), QStringLiteral("0.00"));
    p.SetPreview(400, 400, Rect{0, 0, 399, 100});
    // Width 399 from column 0 already ends at the last column; the arrow's 4.00 would pass it, so
    // the size is put back to 3.99.
    p.Arrow(1009, true);
    QCOMPARE(p.Text(1007), QStringLiteral("3.99"));
    QCOMPARE(p.dlg->Scan().selection.right, 399);
}

void PanelTest::destinationSizeTypedSetsTheScanSize() {
    Panel p(true, [](MemorySettingsStore& s) {
        s.SetInt("Settings", "DestResX", 150);
        s.SetInt("Settings", "DestResY", 150);
    });
    p.SetPreview(400, 400, Rect{0, 0, 100, 100});
    p.Type(1017, "3.00");  // 3 inches at 150 dpi from a 300 dpi scan: 1.5 inches
    QCOMPARE(p.Text(1007), QStringLiteral("1.50"));
    // 1.5 inches at 100 dpi are 150 preview pixels from column 0.
    QCOMPARE(p.dlg->Scan().selection.right, 150);
}

void PanelTest::lockNeedsASelection() {
    Panel p;
    // Height zero: top and bottom are both 10.
    p.SetPreview(400, 400, Rect{10, 10, 110, 10});
    // OnCommand takes the same path as a click; with no height the lock is refused.
    p.dlg->OnCommand(1018);
    QVERIFY(!p.dlg->Locked());
    QCOMPARE(p.Control<BitmapButton>(1018)->Face(), 'X');
    QVERIFY(p.Control<QLineEdit>(1007)->isEnabled());
    // With a selection it locks, pressed, and the size controls freeze.
    p.SetPreview(400, 400, Rect{10, 10, 110, 60});
    QTest::mouseClick(p.Control<BitmapButton>(1018), Qt::LeftButton);
    QVERIFY(p.dlg->Locked());
    // The ratio is width over height: 100 / 50.
    QCOMPARE(p.dlg->LockRatio(), 2.0);
    QCOMPARE(p.Control<BitmapButton>(1018)->Face(), 'D');
    for (int id : {1007, 1008, 1017, 1019, 1011, 1012, 1005, 1006})
        QVERIFY2(!p.Control<QWidget>(id)->isEnabled(), qPrintable(QString::number(id)));
    for (int id : {1009, 1010, 1131})
        QVERIFY(!p.Control<QWidget>(id)->isEnabled());
    // In pixel units the lock does not hold the scan resolutions.
    p.Choose(32781);
    // Changing the units ends the lock.
    QVERIFY(!p.dlg->Locked());
    QTest::mouseClick(p.Control<BitmapButton>(1018), Qt::LeftButton);
    // Relocked in pixel units, the horizontal scan resolution stays editable.
    QVERIFY(p.Control<QLineEdit>(1005)->isEnabled());
    QVERIFY(!p.Control<QLineEdit>(1006)->isEnabled());  // the box is checked
    // A selection that collapses ends the lock.
    p.SetPreview(400, 400, Rect{10, 10, 10, 60});
    QVERIFY(!p.dlg->Locked());
    QVERIFY(p.Control<QLineEdit>(1007)->isEnabled());
}

// Locked, a larger selection keeps the destination size by lowering the
// scan resolutions.
void PanelTest::lockHoldsTheDestinationSize() {
    Panel p;
    // 100 preview pixels at 100 dpi make 1 inch, scanned at the default 300 dpi and shown as 1.00
    // for the destination.
    p.SetPreview(400, 400, Rect{0, 0, 100, 50});
    QCOMPARE(p.Text(1017), QStringLiteral("1.00"));
    p.dlg->OnCommand(1018);
    // Doubling the selection while locked: 2 inches at 150 dpi still give 300 pixels, so the
    // destination width stays 1.00.
    p.dlg->Scan().selection = Rect{0, 0, 200, 100};
    p.dlg->RecomputeSizes();
    QCOMPARE(p.Text(1007), QStringLiteral("2.00"));
    QCOMPARE(p.Text(1005), QStringLiteral("150"));
    QCOMPARE(p.Text(1006), QStringLiteral("150"));
    QCOMPARE(p.Text(1017), QStringLiteral("1.00"));
    // In pixels the typed 300 x 150 pixels hold.
    p.Choose(32781);
    p.SetPreview(400, 400, Rect{0, 0, 100, 50});
    // 100 preview pixels at 300 dpi: 300 pixels wide.
    p.Type(1005, "300");
    p.dlg->RecomputeSizes();
    QCOMPARE(p.Text(1007), QStringLiteral("300"));
    p.dlg->OnCommand(1018);
    // Twice the width at half the resolution, 150 dpi, keeps the 300 pixels.
    p.dlg->Scan().selection = Rect{0, 0, 200, 100};
    p.dlg->RecomputeSizes();
    QCOMPARE(p.Text(1007), QStringLiteral("300"));
    QCOMPARE(p.Text(1005), QStringLiteral("150"));
    QCOMPARE(p.Text(1006), QStringLiteral("150"));
}

void PanelTest::thumbTracking_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("valueWhileDragging");
    // While the thumb is dragged, only 24-bit colour applies the value at once; greys and black
    // and white keep the old value until release.
    QTest::newRow("24-bit colour") << 0 << 40;
    QTest::newRow("256 greys") << 3 << 0;
    QTest::newRow("black and white") << 5 << 0;
}

void PanelTest::thumbTracking() {
    QFETCH(int, type);
    QFETCH(int, valueWhileDragging);
    Panel p;
    p.Control<QComboBox>(1000)->setCurrentIndex(type);
    auto* bar = p.Control<QScrollBar>(1020);
    const int before = p.pipelineRuns;
    bar->setSliderDown(true);
    bar->setSliderPosition(40);
    // The label follows the thumb in every type.
    QCOMPARE(p.Text(1023), QStringLiteral("(40)"));
    QCOMPARE(bar->value(), valueWhileDragging);
    QCOMPARE(p.dlg->Options().brightness, valueWhileDragging);
    // In 24-bit the drag applies the value once and the release adds no run, so the total below
    // stays 1 in every row.
    QCOMPARE(p.pipelineRuns - before, valueWhileDragging ? 1 : 0);
    bar->setSliderDown(false);
    QCOMPARE(bar->value(), 40);
    QCOMPARE(p.dlg->Options().brightness, 40);
    QCOMPARE(p.pipelineRuns - before, 1);
    // Line and page steps stop at the ends.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The page step is 5 and the maximum 100: 40 becomes 45, and 99 stops at 100 rather than 104.
    QCOMPARE(bar->value(), 45);
    bar->setValue(99);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(bar->value(), 100);
    // A line step at the maximum leaves the value and its label at 100.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(p.Text(1023), QStringLiteral("(100)"));
}

void PanelTest::automaticAdjustment() {
    Panel p(true, [](MemorySettingsStore& s) {
        // Type 3 (256 greys) takes the two 256NG keys; the 24 key is not used by this case.
        s.SetInt("Settings", "LumiereMoyenne256NG", 150);
        s.SetInt("Settings", "ContrasteMoyen256NG", -20);
        s.SetInt("Settings", "LumiereMoyenne24", 7);
    });
    p.Control<QComboBox>(1000)->setCurrentIndex(3);
    const int before = p.pipelineRuns;
    QTest::mouseClick(p.Control<BitmapButton>(1013), Qt::LeftButton);
    // The stored 150 is held to the scroll bar's maximum of 100.
    QCOMPARE(p.Control<QScrollBar>(1020)->value(), 100);
    QCOMPARE(p.Control<QScrollBar>(1021)->value(), -20);
    QCOMPARE(p.Text(1023), QStringLiteral("(100)"));
    QCOMPARE(p.Text(1024), QStringLiteral("(-20)"));
    QCOMPARE(p.dlg->Options().contrast, -20);
    // Both values are applied with a single pipeline run.
    QCOMPARE(p.pipelineRuns - before, 1);
}

void PanelTest::menuStateAndToggles() {
    Panel p(true, [](MemorySettingsStore& s) {
        s.SetInt("Settings", "SonAcquisition", 1);
        s.SetInt("Settings", "UseAutoBright", 1);
    });
    auto action = [&](int id) { return p.dlg->Menus().Action(id); };
    // Menu states are refreshed here, not when an action is read, so they reflect the loaded
    // settings and the flatbed.
    p.dlg->UpdateMenuState();
    // 32795, rotation 0, is checked; mirrorsTakeTheSelection chooses 32795 plus the rotation to
    // set it.
    QVERIFY(action(32809)->isChecked());
    QVERIFY(!action(32845)->isChecked());
    QVERIFY(action(32787)->isChecked());
    QVERIFY(action(32787)->isEnabled());   // the flatbed brightens by itself
    QVERIFY(action(32853)->isEnabled());   // and transfers files
    QVERIFY(!action(32785)->isEnabled());  // no views
    QVERIFY(!action(32786)->isEnabled());
    QVERIFY(!action(32855)->isEnabled());  // no final image
    QVERIFY(action(32795)->isChecked());
    QVERIFY(action(32812)->isChecked());
    QVERIFY(action(32856)->isChecked());
    QVERIFY(!action(32882)->isChecked());  // "CheckNewVersion" = 0
    // Each chosen item toggles its check. Choosing 32797 selects rotation 2 and unchecks 32795;
    // 32812 and 32856 lose their checks as 32814 and 32858 are chosen.
    for (int id : {32809, 32845, 32861, 32877, 32853, 32801, 32880, 32865, 32797, 32814, 32858})
        p.Choose(id);
    p.dlg->UpdateMenuState();
    for (int id : {32809, 32795, 32812, 32856}) QVERIFY(!action(id)->isChecked());
    for (int id : {32845, 32861, 32877, 32853, 32801, 32880, 32865, 32797, 32814, 32858})
        QVERIFY2(action(id)->isChecked(), qPrintable(QString::number(id)));
    const ProcessingOptions& o = p.dlg->Options();
    QVERIFY(o.negative && o.whiteBorders && o.filters[ProcessingOptions::kLaplace]);
    QCOMPARE(o.rotation, 2);
    QCOMPARE(o.channel, 2);
    QCOMPARE(o.descreening, 2);
    // The update check's switch is written at once; the others at quit.
    p.Choose(32882);
    // The update check is stored at once; 32845 was chosen above, yet PreviewOnLaunch, which
    // settingsSavedAtQuit shows it sets, is still unwritten.
    QCOMPARE(p.store.GetInt("Settings", "CheckNewVersion", -1), 1);
    QCOMPARE(p.store.GetInt("Settings", "PreviewOnLaunch", -1), -1);
    // The units button opens the units of menu 194.
    QTest::mouseClick(p.Control<QPushButton>(1131), Qt::LeftButton);
    // Inches, index 0 and the default, are checked in the menu opened by button 1131.
    QTRY_VERIFY(p.dlg->Menus().UnitsMenu()->isVisible());
    QVERIFY(action(32776)->isChecked());
    p.dlg->Menus().UnitsMenu()->close();
    // Cancelling the selection from menu 194.
    p.SetPreview(400, 400, Rect{10, 10, 110, 60});
    // 32807 clears the selection, which leaves final disabled.
    p.Choose(32807);
    QCOMPARE(p.dlg->Scan().selection, Rect{});
    QVERIFY(!p.Control<QPushButton>(1016)->isEnabled());
}

void PanelTest::mirrorsTakeTheSelection() {
    struct Case {
        int command;
        int rotation;
        Rect after;
    };
    // Horizontal mirroring on the 400-wide preview maps columns as 400 - x, so 10..110 becomes
    // 290..390; vertical on 300 rows maps 20..80 to 220..280.
    const Case cases[] = {
        {32799, 0, Rect{290, 20, 390, 80}},  // horizontal
        {32800, 0, Rect{10, 220, 110, 280}},  // vertical
        {32799, 1, Rect{10, 220, 110, 280}},  // a quarter turn swaps them
        {32800, 3, Rect{290, 20, 390, 80}},
    };
    // Each case uses a new Panel, so rotation and mirror flags start from their defaults.
    for (const Case& c : cases) {
        Panel p;
        // The rotation is chosen before the preview exists.
        p.Choose(32795 + c.rotation);
        p.SetPreview(400, 300, Rect{10, 20, 110, 80});
        const int before = p.pipelineRuns;
        p.Choose(c.command);
        QCOMPARE(p.dlg->Scan().selection, c.after);
        // Mirroring moves the selection and redraws exactly once.
        QCOMPARE(p.pipelineRuns - before, 1);
        QVERIFY(c.command == 32799 ? p.dlg->Options().mirrorH : p.dlg->Options().mirrorV);
    }
}

void PanelTest::configureSource() {
    {
        // With no manager, the configure command shows one warning and nothing else.
        Panel p(false);
        p.Choose(32788);
        QCOMPARE(p.dialogs.Requests().size(), size_t{1});
        QCOMPARE(p.dialogs.Requests()[0].text,
                 std::string("La source n'a pas été selectionnée.\nIl vous faut sélectionner une "
                             "source\navant de la configurer."));
        QVERIFY(p.dialogs.Requests()[0].icon == MessageIcon::Warning);
    }
    for (bool ok : {false, true}) {
        Panel p;
        // The stub returns ok as the sheet's result.
        p.configured = ok;
        p.SetPreview(400, 400, Rect{10, 10, 110, 60});
        p.Choose(32788);
        QVERIFY(p.dialogs.Requests().empty());
        // OK probes the source again and the images of the old settings go.
        QCOMPARE(p.dlg->Scan().HasPreview(), !ok);
        QCOMPARE(p.dlg->Scan().selection == Rect{}, ok);
        QVERIFY(p.dlg->Caps().valid);
        QCOMPARE(p.Text(1027), QStringLiteral("Vellumix Virtual Flatbed"));
    }
    // The sheet itself: the values accepted there reach the next probe.
    Panel p(true, {}, true);
    // realSheet keeps the real SourceConfigSheet, driven by the timer below once it runs modally.
    QCOMPARE(p.dlg->Caps().xMax, 1200);
    QTimer::singleShot(0, [] {
        auto* sheet = qobject_cast<SourceConfigSheet*>(QApplication::activeModalWidget());
        QVERIFY(sheet);
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Configuration de la source"));
        sheet->ShowPage(1);  // "Résolutions": a manual horizontal range
        auto* page = sheet->Page(1);
        // 1100 turns on the manual range; 1102 then takes 200 and 1101 800, which the next probe
        // reports as xMin and xMax.
        page->findChild<QCheckBox*>("1100")->setChecked(true);
        page->findChild<QLineEdit*>("1102")->setText("200");
        page->findChild<QLineEdit*>("1101")->setText("800");
        sheet->accept();
    });
    p.Choose(32788);
    QVERIFY(p.dlg->Caps().valid);
    QCOMPARE(p.dlg->Caps().xMin, 200);
    QCOMPARE(p.dlg->Caps().xMax, 800);
}

void PanelTest::imageBufferDialog() {
    Panel p;
    // newest is set to 3 so that a reset on accept can be seen.
    p.dlg->Scan().views.newest = 3;
    for (bool accept : {false, true}) {
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<ImageBufferDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Tampon d'images"));
            QCOMPARE(dialog->SizeBox()->value(), 5);
            dialog->SizeBox()->setValue(40);  // the arrows stop at 15
            accept ? dialog->accept() : dialog->reject();
        });
        p.Choose(32844);
        // Reject keeps capacity 5 and newest 3; accept stores the clamped 15 and resets newest to
        // 0.
        QCOMPARE(p.dlg->Scan().views.capacity, accept ? 15 : 5);
        QCOMPARE(p.dlg->Scan().views.newest, accept ? 0 : 3);
    }
}

void PanelTest::selectSourceEmptiesImages() {
    Panel p;
    p.SetPreview(400, 400, Rect{10, 10, 110, 60});
    // The variable names the source to pick, so selection runs without a dialog; it is removed at
    // once so later tests are not affected.
    qputenv("VELLUMIX_TWAIN_SELECT", "Vellumix Virtual Flatbed");
    p.Choose(32771);
    qunsetenv("VELLUMIX_TWAIN_SELECT");
    QVERIFY(!p.dlg->Scan().HasPreview());
    QVERIFY(p.dlg->Caps().valid);
    // State 4 is the TWAIN state in which a source is open.
    QCOMPARE(p.dlg->Session().GetState(), 4);
    QCOMPARE(p.Text(1027), QStringLiteral("Vellumix Virtual Flatbed"));
    // With the preview gone, refresh is disabled while preview stays available.
    QVERIFY(!p.Control<QPushButton>(1185)->isEnabled());
    QVERIFY(p.dlg->Preview()->isEnabled());
}

void PanelTest::settingsSavedAtQuit() {
    Panel p;
    // Type index 4 and the dithering radio 1122 are saved as CurrentImageType 4 and
    // DitheringMethode 0.
    p.Control<QComboBox>(1000)->setCurrentIndex(4);
    p.Control<QRadioButton>(1122)->click();
    p.Choose(32778);
    p.Control<QCheckBox>(1076)->click();
    p.Type(1006, "600");
    p.Type(1012, "75");
    p.Choose(32845);
    // Closing the dialog writes the settings to the store; before it only CheckNewVersion is
    // written at once, as menuStateAndToggles shows.
    p.dlg->close();
    auto saved = [&](const char* key) { return p.store.GetInt("Settings", key, -1); };
    QCOMPARE(saved("CurrentImageType"), 4);
    QCOMPARE(saved("DitheringMethode"), 0);
    QCOMPARE(saved("CurrentUnits"), 2);
    QCOMPARE(saved("SameResolutions"), 0);
    // CurrentResX keeps its default 300; unchecking the box let 1006 and 1012 keep values of their
    // own.
    QCOMPARE(saved("CurrentResX"), 300);
    QCOMPARE(saved("CurrentResY"), 600);
    QCOMPARE(saved("DestResY"), 75);
    QCOMPARE(saved("PreviewOnLaunch"), 1);
}

QTEST_MAIN(PanelTest)
#include "PanelTest.moc"
