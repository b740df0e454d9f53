#pragma once
// The base of everything on the screen. A view covers a rectangle of its owner (a Group),
// draws itself through its palette and reacts to events.
//
// Drawing: the program repaints the whole view tree back to front into its screen before it
// waits for input, and the backend writes only the cells that changed. A view therefore only
// says that it has changed (drawView); draw() writes its cells with the write* calls, which
// clip to the view and its owners. Colours are indices into the view's palette.
#include "platform/tui/core/event.h"
#include "platform/tui/core/palette.h"
#include "platform/tui/core/screen.h"

#include <cstdint>
#include <string_view>

namespace zor::tui {

class Group;
class Root;

// State flags (View::state).
inline constexpr std::uint16_t sfVisible = 0x0001;
inline constexpr std::uint16_t sfCursorVis = 0x0002;
inline constexpr std::uint16_t sfCursorIns = 0x0004; // block cursor
inline constexpr std::uint16_t sfShadow = 0x0008;
inline constexpr std::uint16_t sfActive = 0x0010;   // in the active window
inline constexpr std::uint16_t sfSelected = 0x0020; // the current view of its owner
inline constexpr std::uint16_t sfFocused = 0x0040;  // on the focus chain
inline constexpr std::uint16_t sfDragging = 0x0080;
inline constexpr std::uint16_t sfDisabled = 0x0100;
inline constexpr std::uint16_t sfModal = 0x0200;
inline constexpr std::uint16_t sfExposed = 0x0800;

// Option flags (View::options).
inline constexpr std::uint16_t ofSelectable = 0x0001;
inline constexpr std::uint16_t ofTopSelect = 0x0002;  // selecting brings it to the front
inline constexpr std::uint16_t ofFirstClick = 0x0004; // the selecting click is also handled
inline constexpr std::uint16_t ofFramed = 0x0008;
inline constexpr std::uint16_t ofPreProcess = 0x0010;  // sees focused events before the focus
inline constexpr std::uint16_t ofPostProcess = 0x0020; // sees them after it
inline constexpr std::uint16_t ofBuffered = 0x0040;
inline constexpr std::uint16_t ofTileable = 0x0080;
inline constexpr std::uint16_t ofCenterX = 0x0100;
inline constexpr std::uint16_t ofCenterY = 0x0200;
inline constexpr std::uint16_t ofCentered = 0x0300;
inline constexpr std::uint16_t ofValidate = 0x0400;

// Grow modes: which edges follow the owner's lower-right corner when it is resized.
inline constexpr std::uint8_t gfGrowLoX = 0x01;
inline constexpr std::uint8_t gfGrowLoY = 0x02;
inline constexpr std::uint8_t gfGrowHiX = 0x04;
inline constexpr std::uint8_t gfGrowHiY = 0x08;
inline constexpr std::uint8_t gfGrowAll = 0x0F;
inline constexpr std::uint8_t gfGrowRel = 0x10; // keep proportions
inline constexpr std::uint8_t gfFixed = 0x20;

// Drag modes (View::dragView).
inline constexpr std::uint8_t dmDragMove = 0x01;
inline constexpr std::uint8_t dmDragGrow = 0x02;
inline constexpr std::uint8_t dmLimitLoX = 0x10;
inline constexpr std::uint8_t dmLimitLoY = 0x20;
inline constexpr std::uint8_t dmLimitHiX = 0x40;
inline constexpr std::uint8_t dmLimitHiY = 0x80;
inline constexpr std::uint8_t dmLimitAll = 0xF0;

// The help context of views that name none.
inline constexpr std::uint16_t hcNoContext = 0;

class View {
  public:
    explicit View(const Rect& bounds);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // --- Geometry (relative to the owner) ---
    Rect getBounds() const { return {origin, origin + size}; }
    Rect getExtent() const { return {{0, 0}, size}; }
    // The part of the view its owners leave visible, in the view's own coordinates.
    Rect getClipRect() const;
    void locate(Rect bounds); // moves/resizes within size limits and redraws
    void moveTo(int x, int y);
    void growTo(int x, int y);
    virtual void changeBounds(const Rect& bounds);
    virtual void sizeLimits(Point& min, Point& max);
    // The new bounds after the owner grew by delta, from growMode.
    virtual void calcBounds(Rect& bounds, Point delta);
    Point makeGlobal(Point local) const;
    Point makeLocal(Point global) const;
    bool mouseInView(Point global) const;
    bool containsMouse(const Event& e) const { return mouseInView(e.mouse.where); }

    // Moves or resizes the view with the mouse (while the button is held) or, for a key
    // event, with arrows (move), Shift+arrows (resize), Enter (keep) and Escape (undo).
    void dragView(Event& event, std::uint8_t mode, Rect limits, Point minSize, Point maxSize);

    // --- Drawing ---
    virtual void draw();
    void drawView(); // the view changed: repaint before the next wait for input
    // Writes clip to the view and its owners; colour is an index into getPalette().
    void writeChar(int x, int y, unsigned char c, std::uint8_t color, int count = 1);
    void writeStr(int x, int y, std::string_view cp437, std::uint8_t color);
    void writeLine(int x, int y, int w, int h, const DrawBuffer& b); // b on each of h rows
    void writeBuf(int x, int y, int w, int h, const Cell* cells);    // w*h cells, row by row
    void writeCell(int x, int y, Cell c);

    // --- Colours ---
    virtual Palette getPalette() const { return {}; }
    // The attribute of a colour index through this view's and its owners' palettes.
    std::uint8_t mapColor(std::uint8_t index) const;
    // Both bytes of a pair mapped (low byte normal, high byte highlight), for moveCStr.
    std::uint16_t getColor(std::uint16_t pair) const;

    // --- Events ---
    virtual void handleEvent(Event& event);
    void clearEvent(Event& event);
    virtual void getEvent(Event& event);
    virtual void putEvent(const Event& event);
    // Fetches events until one of the classes in mask arrives; false when it was a mouse
    // release (for tracking loops: while (mouseEvent(e, evMouseMove)) ...).
    bool mouseEvent(Event& event, std::uint16_t mask);
    void keyEvent(Event& event); // waits for a key

    // --- State and options ---
    virtual void setState(std::uint16_t flag, bool enable);
    bool getState(std::uint16_t flags) const { return (state & flags) == flags; }
    void show();
    void hide();
    void select(); // makes this the current view of its owner
    bool focus();  // select, unless the current view refuses to let go
    bool isSelectable() const { return (options & ofSelectable) && !(state & sfDisabled); }

    // Cursor in view coordinates.
    void setCursor(int x, int y);
    void showCursor() { setState(sfCursorVis, true); }
    void hideCursor() { setState(sfCursorVis, false); }
    void normalCursor() { setState(sfCursorIns, false); }
    void blockCursor() { setState(sfCursorIns, true); }

    // --- Modal views and validation ---
    virtual Command execute(); // for modal views; the base returns cmCancel at once
    virtual void endModal(Command command);
    // May the view close for this command? cmValid asks whether construction succeeded.
    virtual bool valid(Command command);
    virtual std::uint16_t getHelpCtx();

    // --- Command set (of the tree's root) ---
    // A view in no tree yet sees every command enabled and changes nothing; inserting it
    // into a tree tells it the root's set (cmCommandSetChanged).
    bool commandEnabled(Command c) const;
    void enableCommand(Command c);
    void disableCommand(Command c);
    void enableCommands(const CommandSet& s);
    void disableCommands(const CommandSet& s);
    CommandSet getCommands() const;
    void setCommands(const CommandSet& s);

    // The next and previous view of the same owner (in insertion order), wrapping; null
    // without an owner.
    View* nextView() const;
    View* prevView() const;
    // The root of the tree (the program), or null for a view not in one.
    Root* root() const;

    Group* owner = nullptr;
    Point origin;
    Point size;
    Point cursor;
    std::uint16_t state = sfVisible;
    std::uint16_t options = 0;
    std::uint16_t eventMask = evMouseDown | evKeyDown | evCommand;
    std::uint8_t growMode = 0;
    std::uint8_t dragMode = dmLimitLoY;
    std::uint16_t helpCtx = hcNoContext;

  protected:
    // The root this view stands for when it is the top of a tree; null for all others.
    virtual Root* asRoot() { return nullptr; }

  private:
    friend class Group;
};

// Sends an event to a receiver at once; returns the infoPtr of the event when a view
// cleared it (by convention it then sets infoPtr to itself), else null.
void* Message(View* receiver, std::uint16_t what, Command command, void* infoPtr = nullptr,
              long infoInt = 0);

} // namespace zor::tui
