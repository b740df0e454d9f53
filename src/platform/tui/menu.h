#pragma once
// Menu bar and menu boxes.
#include "platform/tui/view.h"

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

// The shortcut letter of a ~x~ text, upper case, or 0.
unsigned char HotKeyChar(std::string_view name);

// The common part of the bar and the boxes: runs modally while the menu is open and returns
// the command chosen (0 for none).
class MenuView : public View {
  public:
    MenuView(const Rect& bounds, std::shared_ptr<Menu> menu, MenuView* parent = nullptr);

    Command execute() override;
    void handleEvent(Event& event) override;
    Palette getPalette() const override;
    std::uint16_t getHelpCtx() override;

    // The first item in menu order (submenus searched in place) whose hot key is key.
    MenuItem* findHotKey(KeyCode key);
    MenuItem* findAltShortcut(KeyCode key); // a title whose ~x~ is the Alt key's letter
    // Brings the disabled flags up to date with the command set; true if any changed.
    bool updateMenu(Menu& m);

    std::shared_ptr<Menu> menu;
    MenuView* parentMenu;
    int currentIndex = -1;

  protected:
    virtual Rect itemRect(int index) const = 0;
    virtual bool isBar() const { return false; }
    int itemAt(Point global) const;
    int nextSelectable(int from, int delta) const;
    // Opens the box of a submenu item and runs it; its result.
    Command openSubMenu(int index, bool& leftRight, int& direction);
};

class MenuBar : public MenuView {
  public:
    MenuBar(const Rect& bounds, std::shared_ptr<Menu> menu);
    void draw() override;
    void handleEvent(Event& event) override;

  protected:
    Rect itemRect(int index) const override;
    bool isBar() const override { return true; }
};

class MenuBox : public MenuView {
  public:
    // Placed below/right of where, kept inside the program's screen.
    MenuBox(Point where, std::shared_ptr<Menu> menu, MenuView* parent);
    void draw() override;

  protected:
    Rect itemRect(int index) const override;
};

} // namespace zor::tui
