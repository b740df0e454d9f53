/*
 * Shows a menu bar with drop-down boxes and turns keys and mouse presses into commands.
 * MenuBar::handleEvent() decides which title an event means and calls run(), which reads events in
 * a loop of its own until a command is chosen or the menu is given up. While a box is open, run()
 * works its keys and mouse itself; MenuBox only draws and places the items. The chosen command is
 * returned to handleEvent(), which queues it as an event, with 0 standing for none. The highlight
 * is currentIndex, -1 for none, and the open box is openBox, which getHelpCtx() reads too.
 */
#include "platform/tui/frame/menu.h"

#include "platform/tui/core/group.h"
#include "platform/tui/core/root.h"

#include <cctype>

namespace zor::tui {

MenuItem Item(std::string name, Command command, KeyCode key, std::uint16_t helpCtx,
              std::string keyText) {
    MenuItem m;
    m.name = std::move(name);
    m.command = command;
    m.keyCode = key;
    m.helpCtx = helpCtx;
    m.keyText = std::move(keyText);
    return m;
}

MenuItem SubMenu(std::string name, std::uint16_t helpCtx, std::vector<MenuItem> items,
                 KeyCode key) {
    MenuItem m;
    m.name = std::move(name);
    m.helpCtx = helpCtx;
    m.keyCode = key;
    m.subMenu = std::make_shared<Menu>();
    m.subMenu->items = std::move(items);
    return m;
}

MenuView::MenuView(const Rect& bounds, std::shared_ptr<Menu> menu_, MenuView* parent)
    : View(bounds), menu(std::move(menu_)), parentMenu(parent) {
    eventMask |= evBroadcast;
}

Palette MenuView::getPalette() const {
    return MenuPaletteEntries();
}

// Each value is a pair: the low byte colours plain text, and the whole pair goes to moveCStr() for
// texts with a marked hot key letter. The order has to match the structured bindings in both
// draw() methods.
MenuColors MenuColorsOf(const View& view) {
    return {view.getColor(0x0301), view.getColor(0x0202), view.getColor(0x0604),
            view.getColor(0x0505)};
}

// The innermost choice wins: the open box, then the item highlighted here, then the parent's title
// when a box has no highlight, and last the view's own context.
std::uint16_t MenuView::getHelpCtx() {
    if (openBox) return openBox->getHelpCtx();
    if (menu && currentIndex >= 0 && currentIndex < static_cast<int>(menu->items.size()))
        return menu->items[static_cast<std::size_t>(currentIndex)].helpCtx;
    if (parentMenu && parentMenu->menu && parentMenu->currentIndex >= 0)
        return parentMenu->menu->items[static_cast<std::size_t>(parentMenu->currentIndex)].helpCtx;
    return helpCtx;
}

namespace {

// Searches depth first in menu order and returns the first match, disabled or not; callers test
// enabled(). The key of an entry with a submenu is not compared, only those inside it.
MenuItem* FindHotKey(Menu& m, KeyCode key) {
    for (MenuItem& item : m.items) {
        if (item.subMenu) {
            if (MenuItem* found = FindHotKey(*item.subMenu, key)) return found;
        } else if (!item.isSeparator() && item.keyCode != kbNoKey && item.keyCode == key) {
            return &item;
        }
    }
    return nullptr;
}

} // namespace

MenuItem* MenuView::findHotKey(KeyCode key) {
    return menu ? FindHotKey(*menu, key) : nullptr;
}

// A box has no root until it is inserted, yet its constructor already tests commands through
// updateMenu(), so the parent's root is used.
Root* MenuView::menuRoot() const {
    if (Root* r = root()) return r;
    return parentMenu ? parentMenu->menuRoot() : nullptr;
}

bool MenuView::enabled(const MenuItem& item) const {
    Root* r = menuRoot();
    return !item.isSeparator() && !item.subMenu && !item.disabled &&
           (!r || r->commandEnabled(item.command));
}

bool MenuView::updateMenu(Menu& m) const {
    Root* r = menuRoot();
    bool changed = false;
    for (MenuItem& item : m.items) {
        if (item.subMenu) {
            // The call stands before || so that every submenu is updated, even after a change was
            // found.
            changed = updateMenu(*item.subMenu) || changed;
        } else if (!item.isSeparator()) {
            bool disabled = r && !r->commandEnabled(item.command);
            if (disabled != item.disabled) {
                item.disabled = disabled;
                changed = true;
            }
        }
    }
    return changed;
}

int MenuView::itemAt(Point global) const {
    if (!menu) return -1;
    Point p = makeLocal(global);
    for (int i = 0; i < static_cast<int>(menu->items.size()); ++i)
        if (itemRect(i).contains(p) && !menu->items[static_cast<std::size_t>(i)].isSeparator())
            return i;
    return -1;
}

int MenuView::nextItem(int from, int delta) const {
    int n = menu ? static_cast<int>(menu->items.size()) : 0;
    if (n == 0) return -1;
    int i = from;
    for (int k = 0; k < n; ++k) {
        // The added n keeps the index from going negative: with 5 items, 0 and delta -1 give (-1 +
        // 5) % 5 = 4, while -1 and delta 1 give 0. That is how callers ask for the last and the
        // first item.
        i = ((i + delta) % n + n) % n;
        if (!menu->items[static_cast<std::size_t>(i)].isSeparator()) return i;
    }
    return -1;
}

int MenuView::itemWithShortcut(unsigned char c) const {
    if (!menu || c == 0) return -1;
    unsigned char u = c < 128 ? static_cast<unsigned char>(std::toupper(c)) : c;
    for (int i = 0; i < static_cast<int>(menu->items.size()); ++i)
        if (HotKeyChar(menu->items[static_cast<std::size_t>(i)].name) == u) return i;
    return -1;
}

// ---------------------------------------------------------------- bar

MenuBar::MenuBar(const Rect& bounds, std::shared_ptr<Menu> menu_)
    : MenuView(bounds, std::move(menu_)) {
    growMode = gfGrowHiX;
    options |= ofPreProcess;
    if (menu) updateMenu(*menu);
}

Rect MenuBar::itemRect(int index) const {
    // Titles follow each other with a blank on both sides: with two titles of 4 characters, the
    // first covers columns 1 to 6 and the second 7 to 12.
    int x = 1;
    for (int i = 0; i < index; ++i)
        x += CStrLen(menu->items[static_cast<std::size_t>(i)].name) + 2;
    int w = CStrLen(menu->items[static_cast<std::size_t>(index)].name) + 2;
    return {x, 0, x + w, 1};
}

void MenuBar::draw() {
    DrawBuffer b(size.x);
    const auto [normal, disabled, selected, selDisabled] = MenuColorsOf(*this);
    b.moveChar(0, ' ', static_cast<std::uint8_t>(normal & 0xFF), size.x);
    if (menu)
        for (int i = 0; i < static_cast<int>(menu->items.size()); ++i) {
            const MenuItem& item = menu->items[static_cast<std::size_t>(i)];
            Rect r = itemRect(i);
            if (r.a.x >= size.x) break;
            bool dis = item.disabled && !item.subMenu;
            std::uint16_t c =
                i == currentIndex ? (dis ? selDisabled : selected) : (dis ? disabled : normal);
            b.moveCStr(r.a.x, " " + item.name + " ", c);
        }
    writeLine(0, 0, size.x, 1, b);
}

namespace {

enum class BoxExit { Command, Close, Left, Right, SwitchTo, CancelAll };

// How runBox() was left. command counts only with Command and index only with SwitchTo; Command
// and CancelAll end the menu, the others go on with the bar or another box.
struct BoxResult {
    BoxExit exit;
    Command command = 0;
    int index = -1;
};

} // namespace

void MenuBar::handleEvent(Event& event) {
    MenuView::handleEvent(event);
    if (!menu || menu->items.empty()) return;
    switch (event.what) {
    case evBroadcast:
        if (event.message.command == cmCommandSetChanged && updateMenu(*menu)) drawView();
        break;
    case evCommand:
        if (event.message.command == cmMenu) {
            clearEvent(event);
            if (Command c = run(0, false)) putEvent(Event::command(c));
        }
        break;
    case evMouseDown: {
        int i = itemAt(event.mouse.where);
        // Copied before clearEvent() wipes it. run() only tests whether it got an event, which
        // tells it that the mouse opened the menu.
        Event start = event;
        clearEvent(event);
        if (i < 0) break; // beside the titles: nothing to open
        if (Command c = run(i, true, &start)) putEvent(Event::command(c));
        break;
    }
    case evKeyDown: {
        KeyCode k = event.keyDown.keyCode;
        int title = -1;
        // F10 highlights the first title without opening it; Alt with a title's letter, or
        // Alt+Space, opens it at once. An Alt+letter that fits no title leaves -1 and is tried as
        // a hot key below.
        if (k == kbF10)
            title = 0;
        else if (char c = AltKeyChar(k); c >= 'A' && c <= 'Z')
            title = itemWithShortcut(static_cast<unsigned char>(c));
        else if (k == kbAltSpace)
            title = 0;
        if (title >= 0) {
            bool open = k != kbF10;
            clearEvent(event);
            if (Command c = run(title, open)) putEvent(Event::command(c));
            break;
        }
        // Hot keys in menu order: the first entry with the key decides, even when it is
        // disabled (then the key does nothing).
        if (MenuItem* item = findHotKey(k)) {
            clearEvent(event);
            if (enabled(*item)) putEvent(Event::command(item->command));
        }
        break;
    }
    default:
        break;
    }
}

Command MenuBar::execute() {
    return run(0, false);
}

// Returns the chosen command or 0. With `open` set the loop shows the box of the current title,
// otherwise it waits on the bar; keys and presses switch between the two.
Command MenuBar::run(int index, bool open, const Event* mouse) {
    Root* root = this->root();
    if (!root || !menu || menu->items.empty()) return 0;
    // The boxes go into the top of the tree, in front of everything.
    Group* prog = owner;
    while (prog->owner)
        prog = prog->owner;
    updateMenu(*menu);
    View* saveTop = root->topView();
    root->setTopView(this);
    bool mouseMode = mouse != nullptr;
    currentIndex = std::clamp(index, 0, static_cast<int>(menu->items.size()) - 1);
    drawView();

    // Puts the bar back on every way out of run(). On the ordinary returns the box is already
    // destroyed; the test is for an exception thrown while one is open.
    struct Guard {
        MenuBar* bar;
        Group* prog;
        Root* root;
        View* saveTop;
        ~Guard() {
            if (bar->openBox) {
                prog->destroy(bar->openBox);
                bar->openBox = nullptr;
            }
            bar->currentIndex = -1;
            root->setTopView(saveTop);
            bar->drawView();
        }
    } guard{this, prog, root, saveTop};

    // An entry's hot key ends the menu with its command (nothing when the first entry with
    // the key is disabled); true when the key is one.
    auto hotKey = [&](KeyCode k, Command& command) {
        MenuItem* item = findHotKey(k);
        if (!item) return false;
        command = enabled(*item) ? item->command : 0;
        return true;
    };

    auto runBox = [&](int idx) -> BoxResult {
        MenuItem& title = menu->items[static_cast<std::size_t>(idx)];
        Rect tr = itemRect(idx);
        Point where = makeGlobal({tr.a.x, 1});
        auto* box = new MenuBox(where, title.subMenu, this);
        openBox = box;
        prog->insert(box);
        box->currentIndex = mouseMode ? -1 : box->nextItem(-1, 1);
        box->drawView();
        bool pressed = false; // a button went down since the box opened
        while (true) {
            Event e;
            getEvent(e);
            auto& items = box->menu->items;
            auto cur = [&]() -> MenuItem* {
                return box->currentIndex >= 0 ? &items[static_cast<std::size_t>(box->currentIndex)]
                                              : nullptr;
            };
            if (e.what == evKeyDown) {
                // A key press takes over from the mouse, so that a pointer outside the box no
                // longer clears the highlight.
                mouseMode = false;
                KeyCode k = e.keyDown.keyCode;
                if (k == kbUp || k == kbDown) {
                    // With no highlight, Up starts from 0 and wraps to the last item, and Down
                    // starts from -1 and reaches the first.
                    int from = box->currentIndex < 0 ? (k == kbUp ? 0 : -1) : box->currentIndex;
                    box->currentIndex = box->nextItem(from, k == kbUp ? -1 : 1);
                    box->drawView();
                } else if (k == kbHome) {
                    box->currentIndex = box->nextItem(-1, 1);
                    box->drawView();
                } else if (k == kbEnd) {
                    box->currentIndex = box->nextItem(0, -1);
                    box->drawView();
                } else if (k == kbEnter) {
                    if (MenuItem* it = cur(); it && enabled(*it))
                        return {BoxExit::Command, it->command};
                } else if (k == kbEsc) {
                    return {BoxExit::Close};
                } else if (k == kbLeft) {
                    return {BoxExit::Left};
                } else if (k == kbRight) {
                    return {BoxExit::Right};
                } else if (k == kbF10) {
                    return {BoxExit::CancelAll};
                } else if (char a = AltKeyChar(k);
                           a >= 'A' && a <= 'Z' &&
                           itemWithShortcut(static_cast<unsigned char>(a)) >= 0) {
                    return {BoxExit::SwitchTo, 0, itemWithShortcut(static_cast<unsigned char>(a))};
                } else if (Command hc = 0; hotKey(k, hc)) {
                    // A disabled entry's key gives 0: it is used up and the box stays open.
                    if (hc) return {BoxExit::Command, hc};
                } else if (e.keyDown.charCode() >= 32 && (k >> 8) == 0) {
                    int i = box->itemWithShortcut(e.keyDown.charCode());
                    if (i >= 0) {
                        box->currentIndex = i;
                        box->drawView();
                        if (enabled(items[static_cast<std::size_t>(i)]))
                            return {BoxExit::Command, items[static_cast<std::size_t>(i)].command};
                    }
                }
            } else if (e.what & (evMouseDown | evMouseMove | evMouseUp | evMouseAuto)) {
                // Movement without a button does nothing, so moving the pointer shifts the
                // highlight only while dragging.
                if (e.what == evMouseMove && !e.mouse.buttons) continue;
                if (e.what == evMouseDown) pressed = true;
                Point g = e.mouse.where;
                if (box->mouseInView(g)) {
                    mouseMode = true;
                    int i = box->itemAt(g);
                    if (i != box->currentIndex) {
                        box->currentIndex = i;
                        box->drawView();
                    }
                    // The release chooses, not the press, so both a click and a drag from the
                    // title down to an item work.
                    if (e.what == evMouseUp && i >= 0 &&
                        enabled(items[static_cast<std::size_t>(i)]))
                        return {BoxExit::Command, items[static_cast<std::size_t>(i)].command};
                } else if (mouseInView(g)) {
                    int t = itemAt(g);
                    // A press on the open title or beside the titles closes the menu, while a
                    // release there changes nothing, so a click on a title leaves its box open.
                    // Dragging onto another title switches to it.
                    if (e.what == evMouseDown && (t < 0 || t == idx)) return {BoxExit::CancelAll};
                    if (t >= 0 && t != idx && (e.what != evMouseUp))
                        return {BoxExit::SwitchTo, 0, t};
                } else {
                    // A release outside closes only when the mouse opened the menu or a button
                    // went down since the box appeared; after opening by key, the release of a
                    // button held from before is ignored.
                    if (e.what == evMouseDown || (e.what == evMouseUp && (pressed || mouse)))
                        return {BoxExit::CancelAll};
                    if (box->currentIndex != -1 && mouseMode) {
                        box->currentIndex = -1;
                        box->drawView();
                    }
                }
            }
        }
    };

    while (true) {
        MenuItem& title = menu->items[static_cast<std::size_t>(currentIndex)];
        if (open && title.subMenu) {
            BoxResult r = runBox(currentIndex);
            prog->destroy(openBox);
            openBox = nullptr;
            switch (r.exit) {
            case BoxExit::Command:
                return r.command;
            case BoxExit::Close:
                // Escape goes back to the bar with the title still highlighted; the moves below
                // leave `open` set, so the next round opens the new title.
                open = false;
                break;
            case BoxExit::Left:
                currentIndex = nextItem(currentIndex, -1);
                break;
            case BoxExit::Right:
                currentIndex = nextItem(currentIndex, 1);
                break;
            case BoxExit::SwitchTo:
                currentIndex = r.index;
                break;
            case BoxExit::CancelAll:
                return 0;
            }
            drawView();
            continue;
        }
        // A title without a submenu is a command itself: opening it returns the command, or falls
        // back to waiting on the bar when it is disabled.
        if (open && !title.subMenu) {
            if (enabled(title)) return title.command;
            open = false;
        }
        Event e;
        getEvent(e);
        if (e.what == evKeyDown) {
            KeyCode k = e.keyDown.keyCode;
            if (k == kbLeft || k == kbRight) {
                currentIndex = nextItem(currentIndex, k == kbLeft ? -1 : 1);
                drawView();
            } else if (k == kbEnter || k == kbDown) {
                open = true;
            } else if (k == kbEsc || k == kbF10) {
                return 0;
            } else {
                // On the bar a title's letter works with or without Alt. Plain characters are not
                // tried as hot keys, only codes with a high byte are.
                unsigned char c = static_cast<unsigned char>(AltKeyChar(k));
                if (!c && (k >> 8) == 0) c = e.keyDown.charCode();
                int t = itemWithShortcut(c);
                Command hc = 0;
                if (t >= 0) {
                    currentIndex = t;
                    open = true;
                    drawView();
                } else if ((k >> 8) != 0 && hotKey(k, hc) && hc) {
                    return hc;
                }
            }
        } else if (e.what == evMouseDown) {
            int t = itemAt(e.mouse.where);
            if (t < 0) return 0;
            currentIndex = t;
            open = true;
            mouseMode = true;
            drawView();
        }
    }
}

// ---------------------------------------------------------------- box

namespace {

// Frame and blanks add 4 to the longest name, and a key column adds its width and 2: names up to
// 10 and keys up to 6 give 10 + 4 + 8 = 22. On a screen 80 wide, a box asked for at column 70 then
// moves left to 58.
Rect BoxBounds(Point where, const Menu& m, const MenuView* parent) {
    int name = 0;
    int key = 0;
    for (const MenuItem& it : m.items) {
        name = std::max(name, CStrLen(it.name));
        key = std::max(key, static_cast<int>(it.keyText.size()));
    }
    int w = name + 4 + (key ? key + 2 : 0);
    int h = static_cast<int>(m.items.size()) + 2;
    Root* root = parent ? parent->menuRoot() : nullptr;
    Point screen = root ? Point{root->screen().width(), root->screen().height()} : Point{80, 25};
    int x = std::max(0, std::min(where.x, screen.x - w));
    int y = std::max(0, std::min(where.y, screen.y - h));
    return {x, y, x + w, y + h};
}

} // namespace

// menu_ must not be null. It is copied to the base rather than moved, since arguments are
// evaluated in no fixed order and a move could empty it before BoxBounds() reads it.
MenuBox::MenuBox(Point where, std::shared_ptr<Menu> menu_, MenuView* parent)
    : MenuView(BoxBounds(where, *menu_, parent), menu_, parent) {
    state |= sfShadow;
    updateMenu(*menu);
}

// Item 0 lies on row 1, below the top frame, and the side columns are left out, so itemAt() finds
// nothing on the frame.
Rect MenuBox::itemRect(int index) const {
    return {1, index + 1, size.x - 1, index + 2};
}

void MenuBox::draw() {
    int w = size.x;
    const auto [normal, disabled, selected, selDisabled] = MenuColorsOf(*this);
    std::uint8_t frame = static_cast<std::uint8_t>(normal & 0xFF);
    DrawBuffer b(w);
    b.moveChar(0, 0xC4, frame, w);
    b.moveChar(0, 0xDA, frame, 1);
    b.moveChar(w - 1, 0xBF, frame, 1);
    writeLine(0, 0, w, 1, b);
    for (int i = 0; i < static_cast<int>(menu->items.size()); ++i) {
        const MenuItem& it = menu->items[static_cast<std::size_t>(i)];
        DrawBuffer r(w);
        if (it.isSeparator()) {
            r.moveChar(0, 0xC4, frame, w);
            r.moveChar(0, 0xC3, frame, 1);
            r.moveChar(w - 1, 0xB4, frame, 1);
        } else {
            bool dis = it.disabled || (!it.subMenu && !commandEnabled(it.command));
            std::uint16_t c =
                i == currentIndex ? (dis ? selDisabled : selected) : (dis ? disabled : normal);
            r.moveChar(0, ' ', static_cast<std::uint8_t>(c & 0xFF), w);
            r.moveChar(0, 0xB3, frame, 1);
            r.moveChar(w - 1, 0xB3, frame, 1);
            r.moveCStr(2, it.name, c);
            if (!it.keyText.empty())
                r.moveStr(w - 2 - static_cast<int>(it.keyText.size()), it.keyText,
                          static_cast<std::uint8_t>(c & 0xFF));
        }
        writeLine(0, i + 1, w, 1, r);
    }
    DrawBuffer e(w);
    e.moveChar(0, 0xC4, frame, w);
    e.moveChar(0, 0xC0, frame, 1);
    e.moveChar(w - 1, 0xD9, frame, 1);
    writeLine(0, size.y - 1, w, 1, e);
}

} // namespace zor::tui
