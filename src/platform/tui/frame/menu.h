#pragma once
// Menu bar and menu boxes.
#include "platform/tui/core/view.h"

#include <memory>
#include <string>
#include <vector>

namespace zor::tui {

struct Menu;

// One entry: a command with its hot key and key text, a submenu, or a separator (empty
// name). Names are CP437 with the shortcut between tildes.
struct MenuItem {
    std::string name;
    Command command = 0;
    KeyCode keyCode = kbNoKey;
    std::uint16_t helpCtx = hcNoContext;
    std::string keyText; // shown at the right ("F3", "Alt-X")
    std::shared_ptr<Menu> subMenu;
    bool disabled = false; // follows the command set

    bool isSeparator() const { return name.empty(); }
    static MenuItem separator() { return {}; }
};

struct Menu {
    std::vector<MenuItem> items;
    int defaultIndex = 0;
};

// Building helpers.
MenuItem Item(std::string name, Command command, KeyCode key = kbNoKey,
              std::uint16_t helpCtx = hcNoContext, std::string keyText = {});
MenuItem SubMenu(std::string name, std::uint16_t helpCtx, std::vector<MenuItem> items,
                 KeyCode key = kbNoKey);

// The colour pairs (text in the low byte, shortcut in the high byte) of a view on the menu
// palette: the menu bar, the menu boxes and the status line.
struct MenuColors {
    std::uint16_t normal, disabled, selected, selectedDisabled;
};
MenuColors MenuColorsOf(const View& view);

class MenuBox;

// The common part of the bar and the boxes. While a menu is open the bar runs modally
// (execute) and returns the command chosen, 0 for none; the bar then posts that command.
class MenuView : public View {
  public:
    MenuView(const Rect& bounds, std::shared_ptr<Menu> menu, MenuView* parent = nullptr);

    Palette getPalette() const override;
    std::uint16_t getHelpCtx() override;

    // The first item in menu order (submenus searched in place) whose hot key is key.
    MenuItem* findHotKey(KeyCode key);
    // Brings the disabled flags up to date with the command set; true if any changed.
    bool updateMenu(Menu& m) const;
    // Whether the item can be chosen now: an entry whose command is enabled.
    bool enabled(const MenuItem& item) const;
    // The root of the bar this menu hangs from (a box asks its parents until it is
    // inserted).
    Root* menuRoot() const;

    // The rectangle of an item in view coordinates.
    virtual Rect itemRect(int index) const = 0;
    // The item at a screen position, or -1.
    int itemAt(Point global) const;
    // The next item from `from` in direction delta that is not a separator (wrapping).
    int nextItem(int from, int delta) const;
    // The item whose ~x~ shortcut is the character c (any case), or -1.
    int itemWithShortcut(unsigned char c) const;

    std::shared_ptr<Menu> menu;
    MenuView* parentMenu;
    int currentIndex = -1;
    MenuBox* openBox = nullptr; // the box open below this one, while it runs
};

class MenuBar : public MenuView {
  public:
    MenuBar(const Rect& bounds, std::shared_ptr<Menu> menu);
    void draw() override;
    // F10 / cmMenu, Alt+letter of a title, mouse on the bar; otherwise hot keys of the
    // entries in menu order.
    void handleEvent(Event& event) override;
    // Runs the open menu. openIndex: the title to start on; openBox: with its box open;
    // mouse: started by a press on the bar (event holds it).
    Command run(int openIndex, bool openBox, const Event* mouse = nullptr);
    Command execute() override;
    Rect itemRect(int index) const override;
};

class MenuBox : public MenuView {
  public:
    // Placed at where (screen coordinates), kept inside the program's screen.
    MenuBox(Point where, std::shared_ptr<Menu> menu, MenuView* parent);
    void draw() override;
    Rect itemRect(int index) const override;
};

} // namespace zor::tui
