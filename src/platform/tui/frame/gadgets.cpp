/*
 * Draws two one-line status gadgets, a clock and the free memory. Both work alike: update() builds
 * the new text, compares it with text_ and redraws only on a difference, and draw() just paints
 * text_. Neither takes events, so idle processing has to call update(); shown() and
 * msToNextSecond() tell a caller whether the clock needs that and how long it may wait.
 */
#include "platform/tui/frame/gadgets.h"

#include "platform/sys/available_memory.h"
#include "platform/tui/core/group.h"
#include "platform/tui/core/root.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace zor::tui {

ClockView::ClockView(const Rect& bounds) : View(bounds) {
    growMode = gfGrowLoX | gfGrowHiX;
    eventMask = 0;
}

Palette ClockView::getPalette() const {
    return {"\x02", 1};
}

void ClockView::update() {
    Root* r = root();
    std::time_t t = r ? r->backend().wallTime() : std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    if (text_ != buf) {
        text_ = buf;
        drawView();
    }
}

bool ClockView::shown() const {
    if (size.x <= 0 || size.y <= 0) return false;
    for (const View* v = this; v; v = v->owner)
        if (!(v->state & sfVisible)) return false;
    return true;
}

// Ranges from 6 to 1005: at 250 ms into a second the result is 750 + 5 = 755.
int ClockView::msToNextSecond() const {
    Root* r = root();
    const std::uint64_t now =
        r ? r->backend().wallTimeMs() : std::uint64_t(std::time(nullptr)) * 1000;
    // A few milliseconds late, so that the second has surely changed when the wait ends.
    return int(1000 - now % 1000) + 5;
}

void ClockView::draw() {
    DrawBuffer b(size.x);
    b.moveChar(0, ' ', mapColor(1), size.x);
    b.moveStr(0, text_, mapColor(1));
    writeLine(0, 0, size.x, 1, b);
}

HeapView::HeapView(const Rect& bounds) : View(bounds) {
    growMode = gfGrowAll;
    eventMask = 0;
}

Palette HeapView::getPalette() const {
    return {"\x02", 1};
}

std::string HeapView::format(std::uint64_t bytes, int width) {
    std::string s = std::to_string(bytes);
    // With width 9, 1234567890 has ten digits and becomes 1205632K, padded to nine columns by one
    // blank. A longer result is not cut.
    if (static_cast<int>(s.size()) > width) s = std::to_string(bytes / 1024) + "K";
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

void HeapView::update() {
    std::string s = format(AvailableMemory(), size.x);
    if (s != text_) {
        text_ = s;
        drawView();
    }
}

void HeapView::draw() {
    DrawBuffer b(size.x);
    b.moveChar(0, ' ', mapColor(1), size.x);
    b.moveStr(0, text_, mapColor(1));
    writeLine(0, 0, size.x, 1, b);
}

std::uint64_t AvailableMemory() {
    // The kernel composes the whole of /proc/meminfo for each reading: what was read within
    // the last quarter of a second (the start's check and the first screen's status line)
    // is still the answer.
    static std::uint64_t value = 0;
    // Negative means nothing was read yet. The monotonic clock keeps the age right when the wall
    // clock is set; a reading of 0 is kept for the 250 ms too.
    static std::int64_t readAt = -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const std::int64_t ms = std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    if (readAt < 0 || ms - readAt >= 250) {
        value = sys::AvailableMemory();
        readAt = ms;
    }
    return value;
}

} // namespace zor::tui
