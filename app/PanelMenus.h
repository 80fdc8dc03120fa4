#pragma once
#include <QObject>
#include <functional>
#include <map>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace vlx {

class QtResources;

// Menu 128 of the control panel and pop-up menu 194 (the preview window's
// menu, whose "Unités" sub-menu the button "&Unités >>" also opens). Every
// item carries its command id as object name and reports it when chosen.
class PanelMenus : public QObject {
    Q_OBJECT
public:
    PanelMenus(QMenuBar* bar, QWidget* owner, const QtResources& resources);

    // The item of a command id; null for an unknown id.
    QAction* Action(int id) const;
    QMenu* Popup194() const { return popup194_; }
    QMenu* UnitsMenu() const { return units_; }

signals:
    // A command was chosen.
    void command(int id);
    // A menu is about to open: its items' state is to be set.
    void aboutToShow();

private:
    QAction* Add(QMenu* menu, int id, bool checkable = false);
    void AddGroup(QMenu* menu, int firstId, int count);
    QMenu* SubMenu(QMenu* parent, const char* name);

    const QtResources& res_;
    std::map<int, QAction*> actions_;
    QMenu* popup194_ = nullptr;
    QMenu* units_ = nullptr;
};

}  // namespace vlx
