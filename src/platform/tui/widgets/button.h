#pragma once
// Push buttons.
#include "platform/tui/core/view.h"

#include <string>

namespace zor::tui {

// Button flags.
inline constexpr std::uint8_t bfNormal = 0x00;
inline constexpr std::uint8_t bfDefault = 0x01;   // pressed by Enter
inline constexpr std::uint8_t bfBroadcast = 0x04; // sends its command as a broadcast

// A button one row high with a shadow below and to the right (bounds two rows high). Space,
// its ~x~ letter (with Alt, or alone where no input line has the focus) and a mouse click
// press it; Enter presses the default button, or the focused button, which takes the default
// role while it has the focus. Pressing sends the command; a disabled command greys it.
class Button : public View {
  public:
    Button(const Rect& bounds, std::string title, Command command, std::uint8_t flags);

    void draw() override;
    void handleEvent(Event& event) override;
    void setState(std::uint16_t flag, bool enable) override;
    Palette getPalette() const override;
    virtual void press();

    std::string title; // CP437 with ~x~
    Command command;
    std::uint8_t flags;
    bool amDefault;

  private:
    void drawState(bool down);
    void makeDefault(bool enable);
    bool down_ = false;
};

} // namespace zor::tui
