#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/ShowHelp.h"
#include "platform/SettingsStore.h"

class QDialogButtonBox;
class QTabWidget;

namespace vlx {

class QtResources;
class SourcePropPage;

// Opens the help at a topic.
using HelpRequest = std::function<void(const QString& topic)>;

// The source configuration sheet: five pages editing one source's settings
// section, named after the source's product name (units of one model share
// it). Title string 1028, pages "Dimensions", "Résolutions", "Expo.
// Matérielle", "Couleurs", "Expo. Logicielle"; OK (1), Cancel (2) and Help
// (9), no Apply. OK writes what every page that was shown accepts; Cancel
// writes nothing. F1 and Help open the topic "MenuPrefCfgsrc".
//
// Tests build it, fill its pages (ShowPage opens one as a click on its tab
// does) and call accept() or reject().
class SourceConfigSheet : public QDialog {
    Q_OBJECT
public:
    SourceConfigSheet(SettingsStore& store, const QtResources& resources,
                      const std::string& productName, HelpRequest help, QWidget* parent = nullptr);

    int PageCount() const { return static_cast<int>(pages_.size()); }
    SourcePropPage* Page(int index) const { return pages_.at(index); }
    // The page of that type.
    template <class P>
    P* Page() const {
        for (SourcePropPage* page : pages_)
            if (auto* p = qobject_cast<P*>(page)) return p;
        return nullptr;
    }
    // Brings a page to the front, opening it the first time.
    void ShowPage(int index);
    QTabWidget* Tabs() const { return tabs_; }
    QDialogButtonBox* Buttons() const { return buttons_; }

    // Each opened page writes back what passes its checks, then the sheet
    // closes.
    void accept() override;

private:
    void ShowHelp() const;

    std::vector<SourcePropPage*> pages_;
    QTabWidget* tabs_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    HelpRequest help_;
};

// Runs the sheet modally for the source `productName`. True when it was
// closed with OK (the settings were written and the source should be probed
// again). An empty product name names no source: nothing is shown or written
// and the result is false; the caller tells the user first.
bool RunSourceConfigSheet(QWidget* parent, SettingsStore& store, const QtResources& resources,
                          const std::string& productName, const HelpRequest& help);

inline bool RunSourceConfigSheet(QWidget* parent, SettingsStore& store,
                                 const QtResources& resources, const std::string& productName,
                                 const HelpLauncher& help) {
    return RunSourceConfigSheet(parent, store, resources, productName,
                                HelpRequest([&help](const QString& topic) { help.ShowHelp(topic); }));
}

}  // namespace vlx
