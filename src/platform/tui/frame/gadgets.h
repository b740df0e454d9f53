#pragma once
// The clock and the free-memory view.
#include "platform/tui/core/view.h"

#include <cstdint>
#include <string>

namespace zor::tui {

// HH:MM:SS, redrawn when the second changes.
class ClockView : public View {
  public:
    explicit ClockView(const Rect& bounds);
    void draw() override;
    void update(); // call from idle processing
    Palette getPalette() const override;
    const std::string& text() const { return text_; }
    // Whether it is on the screen: it and its owners visible, and not empty.
    bool shown() const;
    // Milliseconds until the next second of the wall clock has begun.
    int msToNextSecond() const;

  private:
    std::string text_;
};

// The system's available memory in bytes, right-aligned in 9 columns; as kilobytes with "K"
// when it has more than 9 digits.
class HeapView : public View {
  public:
    explicit HeapView(const Rect& bounds);
    void draw() override;
    void update();
    Palette getPalette() const override;
    static std::string format(std::uint64_t bytes, int width = 9);
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// The memory the system can still give (MemAvailable of /proc/meminfo), or 0 if unknown.
std::uint64_t AvailableMemory();

} // namespace zor::tui
