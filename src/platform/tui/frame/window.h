#pragma once
// Windows with a frame.
#include "platform/tui/core/group.h"

#include <string>

namespace zor::tui {

class ScrollBar;

// Window flags (Window::flags).
inline constexpr std::uint8_t wfMove = 0x01;
inline constexpr std::uint8_t wfGrow = 0x02;
inline constexpr std::uint8_t wfClose = 0x04;
inline constexpr std::uint8_t wfZoom = 0x08;

// Window numbers from 1 to 9 are shown in the frame and selected with Alt+1..9.
inline constexpr int wnNoNumber = 0;

// The frame around a window: title in the top line, number, close icon at the left, zoom
// icon at the right, resize corner at the lower right. Double lines while the window is
// active, single lines while it is not, and while dragged.
class Frame : public View {
  public:
    explicit Frame(const Rect& bounds);
    void draw() override;
    void handleEvent(Event& event) override;
    void setState(std::uint16_t flag, bool enable) override;
    Palette getPalette() const override;

  private:
    // Whether the icons were on the screen: a click where none was shown only selects.
    bool iconsShown_ = false;
};

class Window : public Group {
  public:
    // The title is CP437 text.
    Window(const Rect& bounds, std::string title, int number = wnNoNumber);

    virtual void close(); // closes if valid(cmClose)
    virtual const std::string& getTitle(int maxSize) const;
    void handleEvent(Event& event) override;
    Palette getPalette() const override;
    void setState(std::uint16_t flag, bool enable) override;
    void sizeLimits(Point& min, Point& max) override;
    // Zooms to the owner's extent, or back to the earlier bounds.
    virtual void zoom();
    // Keyboard move and resize (Ctrl+F5).
    void keyboardMoveResize();

    std::uint8_t flags = wfMove | wfGrow | wfClose | wfZoom;
    Rect zoomRect;
    int number;
    std::string title;
    WindowPalette palette = WindowPalette::Blue;
    Frame* frame = nullptr;

  protected:
    // Views inside the frame: this is their extent (one cell in from each edge).
    Rect interior() const;
    // Inserts a scroll bar on the frame: vertical on the right side, or horizontal along the
    // bottom from column `from`; it follows the window when it is resized.
    ScrollBar* standardScrollBar(bool vertical, int from = 2);
};

} // namespace zor::tui
