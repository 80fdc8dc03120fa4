/*
 * Builds the control panel's menu bar and the preview pop-up from resource strings. Every item is
 * created through Add, which names it after its command id, records it in a map for Action and
 * turns its trigger into the command signal. Each top menu and sub-menu also relays aboutToShow,
 * so the owner can set the items' checks and enabling just before any menu opens. The pop-up's
 * units sub-menu is kept for UnitsMenu.
 */
#include "app/PanelMenus.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "resources/qt/QtResources.h"

namespace vlx {

// A repeated id replaces the earlier entry in the map, so Action then returns the newest item.
QAction* PanelMenus::Add(QMenu* menu, int id, bool checkable) {
    QAction* action = menu->addAction(res_.Menu(id));
    action->setObjectName(QString::number(id));
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, [this, id] { emit command(id); });
    actions_[id] = action;
    return action;
}

// Items that exclude each other: radio marks.
void PanelMenus::AddGroup(QMenu* menu, int firstId, int count) {
    // Ids are consecutive: firstId 32795 with count 4 gives 32795 to 32798. The group, parented to
    // the menu, lets only one of them stay checked.
    auto* group = new QActionGroup(menu);
    for (int id = firstId; id < firstId + count; ++id) group->addAction(Add(menu, id, true));
}

QMenu* PanelMenus::SubMenu(QMenu* parent, const char* name) {
    QMenu* menu = parent->addMenu(res_.Menu(name));
    connect(menu, &QMenu::aboutToShow, this, &PanelMenus::aboutToShow);
    return menu;
}

PanelMenus::PanelMenus(QMenuBar* bar, QWidget* owner, const QtResources& resources)
    : QObject(owner), res_(resources) {
    auto topMenu = [this, bar](const char* name) {
        QMenu* menu = bar->addMenu(res_.Menu(name));
        connect(menu, &QMenu::aboutToShow, this, &PanelMenus::aboutToShow);
        return menu;
    };

    QMenu* file = topMenu("128.0");
    Add(file, 32771);
    Add(file, 32772);
    file->addSeparator();
    Add(file, 57606);
    Add(file, 32810);
    Add(file, 32784);
    Add(file, 32793);
    file->addSeparator();
    Add(file, 57665);

    QMenu* view = topMenu("128.1");
    Add(view, 32785);
    Add(view, 32786);
    view->addSeparator();
    Add(view, 32855);

    QMenu* image = topMenu("128.2");
    AddGroup(SubMenu(image, "128.2.0"), 32795, 4);
    Add(image, 32799, true);
    Add(image, 32800, true);
    image->addSeparator();
    Add(image, 32801, true);
    Add(image, 32880, true);
    image->addSeparator();
    AddGroup(SubMenu(image, "128.2.1"), 32812, 4);
    QMenu* filters = SubMenu(image, "128.2.2");
    for (int id : {32866, 32860, 32867, 32862, 32868, 32863, 32864, 32865}) Add(filters, id, true);
    AddGroup(SubMenu(image, "128.2.3"), 32856, 4);

    QMenu* preferences = topMenu("128.3");
    Add(preferences, 32788);
    Add(preferences, 32844);
    Add(preferences, 32851);
    Add(preferences, 32852);
    preferences->addSeparator();
    Add(preferences, 32809, true);
    Add(preferences, 32845, true);
    Add(preferences, 32853, true);
    Add(preferences, 32861, true);
    Add(preferences, 32877, true);
    Add(preferences, 32787, true);
    preferences->addSeparator();
    Add(preferences, 32878);

    QMenu* help = topMenu("128.4");
    Add(help, 57670);
    help->addSeparator();
    Add(help, 32881);
    Add(help, 32882, true);
    help->addSeparator();
    Add(help, 57664);

    // Menu 194: the preview window's pop-up.
    popup194_ = new QMenu(res_.Menu("194.0"), owner);
    connect(popup194_, &QMenu::aboutToShow, this, &PanelMenus::aboutToShow);
    Add(popup194_, 32807);
    Add(popup194_, 32804);
    popup194_->addSeparator();
    units_ = SubMenu(popup194_, "194.0.0");
    AddGroup(units_, 32776, 6);
}

QAction* PanelMenus::Action(int id) const {
    // find is used rather than operator[], so an unknown id does not insert a null entry.
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

}  // namespace vlx
