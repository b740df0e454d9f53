/*
 * Shows the key entries that fit the current help context and turns a key or mouse press into
 * their commands. update() picks the definition, and drawing, key lookup and hit testing all work
 * from that choice. A press is tracked until release, and the chosen command is then queued as an
 * event rather than run here.
 */
#include "platform/tui/frame/status.h"

#include "platform/tui/core/group.h"
#include "platform/tui/core/root.h"
#include "platform/tui/frame/menu.h"

namespace zor::tui {

StatusLine::StatusLine(const Rect& bounds, std::vector<StatusDef> defs_)
    : View(bounds), defs(std::move(defs_)) {
    growMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
    eventMask |= evBroadcast;
    options |= ofPreProcess;
    if (!defs.empty()) currentDef = &defs.front();
}

Palette StatusLine::getPalette() const {
    return MenuPaletteEntries();
}

std::string StatusLine::hint(std::uint16_t) {
    return {};
}

void StatusLine::draw() {
    DrawBuffer b(size.x);
    const auto [normal, disabled, selected, selDisabled] = MenuColorsOf(*this);
    b.moveChar(0, ' ', static_cast<std::uint8_t>(normal & 0xFF), size.x);
    int x = 0;
    if (currentDef)
        for (const StatusItem& it : currentDef->items) {
            if (it.text.empty()) continue;
            // One blank on each side, tildes not counted: "~F1~ Help" takes 7 + 2 = 9 cells.
            // itemAt must add up the same widths, or clicks would land on the wrong entry.
            int len = CStrLen(it.text) + 2;
            if (x + len > size.x) break;
            bool enabled = commandEnabled(it.command);
            std::uint16_t c = &it == pressed_ ? (enabled ? selected : selDisabled)
                                              : (enabled ? normal : disabled);
            b.moveCStr(x, " " + it.text + " ", c);
            x += len;
        }
    std::string h = hint(ctx_);
    if (!h.empty() && x + 2 < size.x) {
        b.moveChar(x, 0xB3, static_cast<std::uint8_t>(normal & 0xFF), 1);
        b.moveStr(x + 2, h, static_cast<std::uint8_t>(normal & 0xFF));
    }
    writeLine(0, 0, size.x, 1, b);
}

void StatusLine::update() {
    // The help context of the whole tree: the program's, which follows its modal view.
    View* top = this;
    while (top->owner)
        top = top->owner;
    std::uint16_t ctx = root() ? top->getHelpCtx() : hcNoContext;
    // Called at every idle, so an unchanged context returns without drawing.
    if (ctx == ctx_) return;
    ctx_ = ctx;
    currentDef = nullptr;
    // The first matching range wins, so a narrow range has to stand before a wide one that
    // contains it. With no match currentDef stays null, and the line has no entries and no keys.
    for (const StatusDef& d : defs)
        if (ctx >= d.min && ctx <= d.max) {
            currentDef = &d;
            break;
        }
    drawView();
}

Command StatusLine::commandForKey(KeyCode key) const {
    if (!currentDef || key == kbNoKey) return 0;
    // A disabled entry does not end the search, so a later entry with the same key can still
    // answer.
    for (const StatusItem& it : currentDef->items)
        if (it.keyCode == key && commandEnabled(it.command)) return it.command;
    return 0;
}

const StatusItem* StatusLine::itemAt(Point global) const {
    if (!currentDef || !mouseInView(global)) return nullptr;
    int mx = makeLocal(global).x;
    int x = 0;
    for (const StatusItem& it : currentDef->items) {
        if (it.text.empty()) continue;
        int len = CStrLen(it.text) + 2;
        if (mx >= x && mx < x + len) return &it;
        x += len;
    }
    return nullptr;
}

void StatusLine::handleEvent(Event& event) {
    View::handleEvent(event);
    if (event.what == evBroadcast && event.message.command == cmCommandSetChanged) {
        drawView();
        return;
    }
    if (event.what != evMouseDown) return;
    // Track the press; the entry under the mouse at release is chosen.
    Event e = event;
    // pressed_ only drives the highlight; the choice is made afresh from the mouse position at
    // release.
    pressed_ = itemAt(e.mouse.where);
    drawView();
    while (mouseEvent(e, evMouseMove | evMouseAuto)) {
        const StatusItem* now = itemAt(e.mouse.where);
        if (now != pressed_) {
            pressed_ = now;
            drawView();
        }
    }
    const StatusItem* chosen = itemAt(e.mouse.where);
    pressed_ = nullptr;
    drawView();
    // Disabled entries can be pressed and highlighted too, so the command is checked before it is
    // queued.
    if (chosen && commandEnabled(chosen->command)) putEvent(Event::command(chosen->command));
    clearEvent(event);
}

} // namespace zor::tui
