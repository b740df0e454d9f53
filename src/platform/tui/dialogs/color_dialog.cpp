/*
 * A colour picker that edits one palette entry at a time, chosen from a list of groups and a list
 * of the group's items. Focus changes flow downwards: a new group refills the items, and a new
 * item loads its attribute into both selectors and the sample. Edits flow back as cmColorSet
 * broadcasts, which the dialog merges into its own palette copy. Callers load that copy with
 * setPalette() and read it back with palette().
 */
#include "platform/tui/dialogs/color_dialog.h"

#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/static_text.h"

#include <algorithm>

namespace zor::tui {

ColorSelector::ColorSelector(const Rect& bounds, Kind k) : View(bounds), kind(k) {
    options |= ofSelectable | ofFirstClick | ofFramed;
    eventMask |= evBroadcast;
}

void ColorSelector::draw() {
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < 4; ++x) {
            int c = y * 4 + x;
            if (c >= count()) continue;
            // The block is drawn in the foreground colour. Colour 0 gets a light background,
            // because the hole in its mark would otherwise be black on black.
            std::uint8_t attr = static_cast<std::uint8_t>(c == 0 ? 0x70 : c);
            // A full block in the colour itself; the chosen one carries a mark.
            Cell cells[3] = {{U'█', attr}, {U'█', attr}, {U'█', attr}};
            if (c == color) cells[1] = {U'◘', attr};
            writeBuf(x * 3, y, 3, 1, cells);
        }
    }
    // The middle cell of the chosen block: colour 6 is column 2, row 1, so the cursor goes to x 7,
    // y 1.
    setCursor((color % 4) * 3 + 1, color / 4);
}

// The user's way to change the colour. The new value is stored before the broadcast, because the
// owner reads color while Message() runs. Choosing the same colour again sends nothing.
void ColorSelector::choose(int c) {
    c = std::clamp(c, 0, count() - 1);
    if (c == color) return;
    color = c;
    drawView();
    if (owner) Message(owner, evBroadcast, cmColorSet, this);
}

// Loads a colour without a broadcast, so showing another item is not taken for an edit of the
// palette.
void ColorSelector::setColor(int c) {
    color = std::clamp(c, 0, count() - 1);
    drawView();
}

void ColorSelector::handleEvent(Event& event) {
    View::handleEvent(event);
    if (event.what == evMouseDown) {
        Event e = event;
        // The first pass handles the click itself, later ones the moves until the button is
        // released. Positions outside the view leave the last choice standing.
        do {
            if (mouseInView(e.mouse.where)) {
                Point p = makeLocal(e.mouse.where);
                // Four blocks of three cells per row: x 7, y 1 gives 1 * 4 + 7 / 3 = 6.
                choose(p.y * 4 + p.x / 3);
            }
        } while (mouseEvent(e, evMouseMove));
        clearEvent(event);
    } else if (event.what == evKeyDown) {
        int c = color;
        switch (event.keyDown.keyCode) {
        case kbLeft:
            c = c > 0 ? c - 1 : count() - 1;
            break;
        case kbRight:
            c = c + 1 < count() ? c + 1 : 0;
            break;
        case kbUp:
            // Wraps to the bottom row in the same column: with 16 colours, 2 goes to 14, and Down
            // brings 14 back to 14 % 4 = 2.
            c = c >= 4 ? c - 4 : c + count() - 4;
            break;
        case kbDown:
            c = c + 4 < count() ? c + 4 : c % 4;
            break;
        default:
            // Other keys stay uncleared, so they remain available to other handlers.
            return;
        }
        choose(c);
        clearEvent(event);
    }
}

ColorDisplay::ColorDisplay(const Rect& bounds, std::string text)
    : View(bounds), text_(std::move(text)) {}

// Repeats the text across each row, starting again at the left edge. The text must not be empty,
// since its length is the divisor that picks the character.
void ColorDisplay::draw() {
    std::vector<Cell> row(static_cast<std::size_t>(std::max(size.x, 0)), Cell{U' ', attr});
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x)
            row[static_cast<std::size_t>(x)] = Cell{
                static_cast<char32_t>(text_[static_cast<std::size_t>(x) % text_.size()]), attr};
        writeBuf(0, y, size.x, 1, row.data());
    }
}

ColorGroupList::ColorGroupList(const Rect& bounds, ScrollBar* bar, ColorDialog& dialog)
    : ListViewer(bounds, 1, bar), dialog_(dialog) {}

std::string ColorGroupList::getText(int item, int maxLen) const {
    if (item < 0 || item >= static_cast<int>(dialog_.groups_.size())) return {};
    return dialog_.groups_[static_cast<std::size_t>(item)].name.substr(
        0, static_cast<std::size_t>(std::max(maxLen, 0)));
}

void ColorGroupList::focusItem(int item) {
    // The base call comes first, because groupChanged() reads the list's focused item.
    ListViewer::focusItem(item);
    dialog_.groupChanged();
}

ColorItemList::ColorItemList(const Rect& bounds, ScrollBar* bar, ColorDialog& dialog)
    : ListViewer(bounds, 1, bar), dialog_(dialog) {}

std::string ColorItemList::getText(int item, int maxLen) const {
    // The items shown depend on the group list's focus, so the same item number names another
    // entry once the group changes.
    int g = dialog_.groupList ? dialog_.groupList->focused : 0;
    if (g < 0 || g >= static_cast<int>(dialog_.groups_.size())) return {};
    const auto& items = dialog_.groups_[static_cast<std::size_t>(g)].items;
    if (item < 0 || item >= static_cast<int>(items.size())) return {};
    return items[static_cast<std::size_t>(item)].name.substr(
        0, static_cast<std::size_t>(std::max(maxLen, 0)));
}

void ColorItemList::focusItem(int item) {
    ListViewer::focusItem(item);
    dialog_.itemChanged();
}

ColorDialog::ColorDialog(std::vector<ColorGroup> groups)
    : Dialog(Rect(0, 0, 61, 18), "Colors"), groups_(std::move(groups)) {
    options |= ofCentered;
    auto* gBar = new ScrollBar(Rect(18, 3, 19, 14));
    insert(gBar);
    groupList = new ColorGroupList(Rect(3, 3, 18, 14), gBar, *this);
    insert(groupList);
    insert(new Label(Rect(2, 2, 10, 3), "~G~roup", groupList));
    auto* iBar = new ScrollBar(Rect(41, 3, 42, 14));
    insert(iBar);
    itemList = new ColorItemList(Rect(21, 3, 41, 14), iBar, *this);
    insert(itemList);
    insert(new Label(Rect(20, 2, 27, 3), "~I~tem", itemList));
    foreground = new ColorSelector(Rect(45, 3, 57, 7), ColorSelector::Foreground);
    insert(foreground);
    insert(new Label(Rect(45, 2, 57, 3), "~F~oreground", foreground));
    background = new ColorSelector(Rect(45, 9, 57, 11), ColorSelector::Background);
    insert(background);
    insert(new Label(Rect(45, 8, 57, 9), "~B~ackground", background));
    display = new ColorDisplay(Rect(44, 12, 58, 14), "Text ");
    insert(display);
    insert(new Button(Rect(36, 15, 46, 17), "O~K~", cmOK, bfDefault));
    insert(new Button(Rect(48, 15, 58, 17), "Cancel", cmCancel, bfNormal));
    // Filled only now that all the views exist. The null checks in groupChanged() and
    // itemChanged() cover focus calls that come earlier.
    groupList->setRange(static_cast<int>(groups_.size()));
    groupList->select();
    groupChanged();
}

// Returns 0 when no group or item is focused. Real entries count from 1, so callers can treat 0 as
// nothing to edit.
int ColorDialog::currentIndex() const {
    int g = groupList->focused;
    if (g < 0 || g >= static_cast<int>(groups_.size())) return 0;
    const auto& items = groups_[static_cast<std::size_t>(g)].items;
    int i = itemList->focused;
    if (i < 0 || i >= static_cast<int>(items.size())) return 0;
    return items[static_cast<std::size_t>(i)].index;
}

void ColorDialog::groupChanged() {
    if (!itemList) return;
    int g = groupList->focused;
    int n = g >= 0 && g < static_cast<int>(groups_.size())
                ? static_cast<int>(groups_[static_cast<std::size_t>(g)].items.size())
                : 0;
    itemList->setRange(n);
    // Goes through the override and so reaches itemChanged(), even for an empty group, where the
    // selectors fall back to attribute 0x07.
    itemList->focusItem(0);
    itemList->drawView();
}

void ColorDialog::itemChanged() {
    // The display is created after both selectors and the lists, so once it is set the others can
    // be used too.
    if (!display) return;
    int index = currentIndex();
    std::uint8_t attr = index >= 1 && index <= static_cast<int>(kAppPaletteSize)
                            ? palette_[static_cast<std::size_t>(index - 1)]
                            : 0x07;
    // The low four bits are the foreground and the next three the background: 0x1E gives 14 and 1.
    // Bit 7 is not shown in a selector.
    foreground->setColor(attr & 0x0F);
    background->setColor((attr >> 4) & 0x07);
    display->attr = attr;
    display->drawView();
}

void ColorDialog::setPalette(const AppPalette& p) {
    palette_ = p;
    // Refreshes the selectors and the sample, which still show the focused entry's old attribute.
    itemChanged();
}

void ColorDialog::handleEvent(Event& event) {
    Dialog::handleEvent(event);
    if (event.what == evBroadcast && event.message.command == cmColorSet) {
        int index = currentIndex();
        if (index >= 1 && index <= static_cast<int>(kAppPaletteSize)) {
            // Only the half belonging to the sender is replaced, and bit 7 survives both cases.
            // Starting from 0x1E, background 4 gives 0x0E | 0x40 = 0x4E, while foreground 10 gives
            // 0x10 | 0x0A = 0x1A.
            std::uint8_t& entry = palette_[static_cast<std::size_t>(index - 1)];
            if (event.message.infoPtr == foreground)
                entry = static_cast<std::uint8_t>((entry & 0xF0) | foreground->color);
            else if (event.message.infoPtr == background)
                entry = static_cast<std::uint8_t>((entry & 0x8F) | (background->color << 4));
            display->attr = entry;
            display->drawView();
        }
        clearEvent(event);
    }
}

} // namespace zor::tui
