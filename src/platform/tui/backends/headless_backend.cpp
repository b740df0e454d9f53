/*
 * Plays a queue of scripted steps as terminal input and keeps the last screen shown in memory. The
 * push functions append steps, waitEvent takes them from the front, and pollKey draws on the same
 * queue through it. Output calls record what they were given in public fields for a test to read.
 * The millisecond clock moves only as steps are consumed, so timing does not depend on the
 * machine.
 */
#include "platform/tui/backends/headless_backend.h"

#include <cstdio>
#include <utility>

namespace zor::tui {

HeadlessBackend::HeadlessBackend(int width, int height, ColorMode mode)
    : width_(width), height_(height), mode_(mode), screen_(width, height) {}

// Consumes steps until one gives an event or a timeout. Advance gives neither, so the loop goes on
// to the step behind it and throws ScriptEnded if there is none.
bool HeadlessBackend::waitEvent(Event& event, int timeoutMs) {
    ++waits;
    lastTimeout = timeoutMs;
    while (true) {
        if (script_.empty()) throw ScriptEnded();
        // The step leaves the queue before it runs, so a call can push further steps without
        // disturbing the one in use; they land behind those already waiting.
        Step step = std::move(script_.front());
        script_.pop_front();
        switch (step.kind) {
        case Step::EventStep:
            event = step.event;
            // Starting at 1000000, the presses of two pushClick calls in a row arrive at 1000010
            // and 1000030, because the release between them takes 10 ms too.
            now_ += 10;
            return true;
        case Step::Idle:
            // The whole timeout passes at once. A negative one means no limit and adds nothing;
            // cast to unsigned, -1 would wrap and set the clock back by one.
            now_ += static_cast<std::uint64_t>(timeoutMs > 0 ? timeoutMs : 0);
            return false;
        case Step::Call:
            // Then a timeout, so that what the call changed is on the screen for the next.
            step.call();
            return false;
        case Step::Resize:
            width_ = step.w;
            height_ = step.h;
            screen_.resize(width_, height_);
            event = Event::broadcast(cmScreenResized);
            return true;
        case Step::Advance:
            now_ += step.ms;
            // Whole seconds only: a step of 2500 ms moves this clock by 2 and the other by 2500.
            wall_ += static_cast<std::time_t>(step.ms / 1000);
            break;
        }
    }
}

void HeadlessBackend::show(const Screen& screen) {
    screen_ = screen;
    ++shows;
}

void HeadlessBackend::setCursor(Point where, bool visible, bool) {
    cursor = where;
    cursorVisible = visible;
}

void HeadlessBackend::enterPicture(std::string_view bytes) {
    inPicture = true;
    ++pictures;
    removal = bytes;
}

// Appending the removal bytes here puts them behind the picture's own bytes in raw. They are
// cleared afterwards, so a second call appends nothing.
void HeadlessBackend::leavePicture() {
    raw += removal;
    removal.clear();
    inPicture = false;
}

void HeadlessBackend::writeRaw(std::string_view bytes) {
    raw += bytes;
}

bool HeadlessBackend::pollKey(Event& key) {
    // Only input waiting at the front is taken; a call or a pause stands for time passing,
    // which a poll does not wait for.
    Event e;
    // Looking at the front step first keeps waitEvent from throwing on an empty script. With a
    // mouse event, a resize and a key queued, the first two are dropped, though the resize still
    // changes the size, and the key is returned.
    while (!script_.empty() &&
           (script_.front().kind == Step::EventStep || script_.front().kind == Step::Resize) &&
           waitEvent(e, 0)) {
        if (e.what == evKeyDown) {
            key = e;
            return true;
        }
    }
    return false;
}

std::string HeadlessBackend::queryTerminal(std::string_view query, int) {
    queries += query;
    // Answers are handed out once: a second query gets an empty string unless the test fills them
    // again.
    return std::exchange(answers, {});
}

void HeadlessBackend::push(const Event& e) {
    script_.push_back({Step::EventStep, e, {}});
}

void HeadlessBackend::pushKey(KeyCode code, std::uint8_t shiftState) {
    push(Event::key(code, shiftState));
}

void HeadlessBackend::pushText(std::string_view cp437) {
    // Unsigned, so that a byte above 0x7F is not sign-extended: 0x81 becomes key code 0x0081, with
    // no scan code.
    for (unsigned char c : cp437)
        pushKey(c == '\r' ? kbEnter : static_cast<KeyCode>(c));
}

void HeadlessBackend::pushMouse(std::uint16_t what, Point where, std::uint8_t buttons,
                                bool doubleClick) {
    push(Event::mouseEvent(what, where, buttons, doubleClick));
}

void HeadlessBackend::pushClick(Point where, std::uint8_t buttons) {
    pushMouse(evMouseDown, where, buttons);
    pushMouse(evMouseUp, where, 0);
}

void HeadlessBackend::pushIdle(int count) {
    for (int i = 0; i < count; ++i)
        script_.push_back({Step::Idle, {}, {}});
}

void HeadlessBackend::pushCall(std::function<void()> call) {
    script_.push_back({Step::Call, {}, std::move(call)});
}

void HeadlessBackend::pushResize(int width, int height) {
    Step s{Step::Resize, {}, {}};
    s.w = width;
    s.h = height;
    script_.push_back(std::move(s));
}

void HeadlessBackend::pushAdvance(std::uint64_t ms) {
    Step s{Step::Advance, {}, {}};
    s.ms = ms;
    script_.push_back(std::move(s));
}

std::string HeadlessBackend::describePending() const {
    std::string out;
    for (const Step& s : script_) {
        if (!out.empty()) out += ", ";
        switch (s.kind) {
        case Step::EventStep: {
            char buf[40];
            if (s.event.what == evKeyDown)
                std::snprintf(buf, sizeof buf, "key 0x%04x", unsigned(s.event.keyDown.keyCode));
            else
                std::snprintf(buf, sizeof buf, "event 0x%04x", unsigned(s.event.what));
            out += buf;
            break;
        }
        case Step::Idle:
            out += "idle";
            break;
        case Step::Call:
            out += "call";
            break;
        case Step::Resize:
            out += "resize";
            break;
        case Step::Advance:
            out += "advance";
            break;
        }
    }
    return out;
}

std::string HeadlessBackend::dump() const {
    std::string out;
    for (int y = 0; y < screen_.height(); ++y) {
        out += screen_.text(y);
        out += '\n';
    }
    return out;
}

} // namespace zor::tui
