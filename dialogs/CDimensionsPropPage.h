#pragma once
#include "dialogs/SourcePropPage.h"

namespace vlx {

// "Dimensions" (dialog 217): the bed size used when the source does not
// report one, or always when forced. Width 1007, height 1008 (inches),
// "force" check box 1194.
class CDimensionsPropPage : public SourcePropPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 217;

    CDimensionsPropPage(SettingsStore& store, const std::string& section,
                        const QtResources& resources, QWidget* parent = nullptr);

protected:
    void LoadValues() override;
    void SaveValues() override;

private:
    QLineEdit* width_;
    QLineEdit* height_;
    QCheckBox* force_;
};

}  // namespace vlx
