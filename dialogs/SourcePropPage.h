#pragma once
#include <QWidget>
#include <initializer_list>
#include <string>
#include <string_view>

#include "twain/SourceSettings.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace vlx {

class QtResources;
class UpDownControl;

// One page of the source configuration sheet. A page edits one source's
// settings section and holds nothing of its own between openings: it reads
// the section when it is first shown and, on OK, writes back each value that
// passes its key's check (a refused value leaves the stored one in place).
// A page that was never shown writes nothing.
//
// Every control carries its resource id as object name; the static texts come
// from the page's dialog resource.
class SourcePropPage : public QWidget {
    Q_OBJECT
public:
    SourcePropPage(int dialogId, SettingsStore& store, const std::string& section,
                   const QtResources& resources, QWidget* parent = nullptr);

    int DialogId() const { return dialogId_; }
    // The tab title: the dialog resource's caption.
    QString Title() const;

    // Sets the text limits and spin ranges and loads the values, the first
    // time only.
    void Open();
    bool IsOpen() const { return open_; }
    // Writes back what passes the checks; nothing when the page was never
    // opened.
    void Apply();

protected:
    virtual void LoadValues() = 0;
    virtual void SaveValues() = 0;

    SourceSettings& Settings() { return settings_; }

    // The text of a control (or named static) of this page's dialog resource.
    QString Text(std::string_view control) const;

    // Builders: a control named after its id. An edit is made wide enough
    // for `columns` digits.
    QLineEdit* MakeEdit(int id, int columns);
    QCheckBox* MakeCheck(int id);
    UpDownControl* MakeUpDown(int id, QLineEdit* buddy);
    // A label with the text `control`, giving the focus to `buddy` on its
    // mnemonic.
    QLabel* MakeLabel(std::string_view control, QWidget* buddy = nullptr);
    QGroupBox* MakeGroup(std::string_view control);
    // An edit with its arrows, side by side.
    QWidget* EditWithArrows(QLineEdit* edit, UpDownControl* arrows);
    // Fills row `row` of `grid`: the edit's label (the static named after its
    // id), the edit (or `field`, which holds it) and the static `after`, if
    // any.
    void AddEditRow(QGridLayout* grid, int row, QLineEdit* edit, std::string_view after,
                    QWidget* field = nullptr);

    // A brightness and a contrast setting: edit 1020 with arrows 1078 and
    // edit 1021 with arrows 1080, each typed in at most `limit` characters
    // and stepped through -range .. range.
    struct ExposureRows {
        SourceKey brightnessKey;
        SourceKey contrastKey;
        int limit;
        int range;
        QLineEdit* brightness = nullptr;
        UpDownControl* brightnessArrows = nullptr;
        QLineEdit* contrast = nullptr;
        UpDownControl* contrastArrows = nullptr;
    };
    void MakeExposureRows(ExposureRows& rows);
    // Places them in the first two rows of `grid`, each followed by its range.
    void AddExposureRows(QGridLayout* grid, const ExposureRows& rows);
    void LoadExposureRows(const ExposureRows& rows);
    void SaveExposureRows(const ExposureRows& rows);

    // Lays the page out: `groups` one under the other, the page's note under
    // them, and the free space last.
    void LayOutWithNote(std::initializer_list<QWidget*> groups);

    // Shows `text` in `edit` with at most `limit` typed characters; a stored
    // value longer than the limit is shown whole rather than cut.
    static void SetLimitedText(QLineEdit* edit, int limit, const QString& text);
    // A real key's stored text as written, or its default text when the
    // stored one does not read as an accepted value.
    QString RealText(SourceKey key) const;
    // The value as its edit box shows it.
    QString IntegerText(SourceKey key) const;
    // Writes an edit box's text through the key's check.
    bool SaveEdit(SourceKey key, const QLineEdit* edit);

private:
    int dialogId_;
    SettingsStore& store_;
    SourceSettings settings_;
    const QtResources& resources_;
    bool open_ = false;
};

}  // namespace vlx
