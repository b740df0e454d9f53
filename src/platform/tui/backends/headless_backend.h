#pragma once
// A terminal in memory for tests: scripted events in, the screen read back as text and
// attributes.
#include "platform/tui/core/backend.h"

#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace zor::tui {

// Thrown by HeadlessBackend::waitEvent when its script has run out, to end a test run.
struct ScriptEnded : std::exception {
    const char* what() const noexcept override { return "headless script ended"; }
};

// A screen in memory, fed from a script of events. Read the screen back as text and
// attributes. When the script runs out, waitEvent throws ScriptEnded.
class HeadlessBackend : public Backend {
  public:
    explicit HeadlessBackend(int width = 80, int height = 25, ColorMode mode = ColorMode::Color);

    Point size() const override { return {width_, height_}; }
    ColorMode colorMode() const override { return mode_; }
    bool waitEvent(Event& event, int timeoutMs) override;
    void show(const Screen& screen) override;
    void setCursor(Point where, bool visible, bool block) override;
    void suspend() override { ++suspends; }
    void resume() override { ++resumes; }
    void enterPicture(std::string_view removal) override;
    void leavePicture() override;
    void writeRaw(std::string_view bytes) override;
    // Takes the events at the front of the script; stops at a call or a pause (they wait
    // for a blocking read) and when the script is empty, instead of ending the run.
    bool pollKey(Event& key) override;
    std::string queryTerminal(std::string_view query, int timeoutMs) override;
    void unreadInput(std::string_view bytes) override { unread += bytes; }
    std::uint64_t nowMs() const override { return now_; }
    std::time_t wallTime() const override { return wall_; }
    std::uint64_t wallTimeMs() const override { return std::uint64_t(wall_) * 1000; }

    // The script, consumed in order.
    void push(const Event& e);
    void pushKey(KeyCode code, std::uint8_t shiftState = 0);
    void pushText(std::string_view cp437); // one key event per character
    void pushMouse(std::uint16_t what, Point where, std::uint8_t buttons = mbLeftButton,
                   bool doubleClick = false);
    void pushClick(Point where, std::uint8_t buttons = mbLeftButton); // down and up
    void pushIdle(int count = 1);                                     // timeouts
    // Runs when reached (the screen is up to date), then counts as a timeout.
    void pushCall(std::function<void()> call);
    void pushResize(int width, int height);
    // Advances the clocks by ms when reached.
    void pushAdvance(std::uint64_t ms);
    void setWallTime(std::time_t t) { wall_ = t; }

    // Steps not reached yet. After a run, any left were never reached: the program ended
    // (or a dialog closed) before them, so their keys and checks did not take effect.
    bool scriptDone() const { return script_.empty(); }
    std::size_t pending() const { return script_.size(); }
    // The steps not reached, one word each ("key 0x2d00", "call", "idle"), for messages.
    std::string describePending() const;

    // The screen as last shown.
    const Screen& screen() const { return screen_; }
    std::string row(int y) const { return screen_.text(y); }
    std::string text(int x, int y, int count) const { return screen_.text(y, x, count); }
    std::uint8_t attr(int x, int y) const { return screen_.at(x, y).attr; }
    Cell cell(int x, int y) const { return screen_.at(x, y); }
    Point find(std::string_view utf8) const { return screen_.find(utf8); }
    // All rows joined with '\n' (for failure messages).
    std::string dump() const;

    Point cursor;
    bool cursorVisible = false;
    int shows = 0;
    int suspends = 0;
    int resumes = 0;
    int waits = 0; // calls of waitEvent, timeouts included
    // Graphics mode: whether a picture is shown, how often one was, what was written raw
    // (the removal bytes too, when leaving), the queries asked and the answers they get.
    bool inPicture = false;
    int pictures = 0;
    std::string raw;
    std::string removal;
    std::string queries;
    std::string answers;
    std::string unread;
    int lastTimeout = 0; // the timeout of the last call

  private:
    struct Step {
        enum Kind { EventStep, Idle, Call, Resize, Advance } kind;
        Event event;
        std::function<void()> call;
        int w = 0, h = 0;
        std::uint64_t ms = 0;
    };
    int width_;
    int height_;
    ColorMode mode_;
    Screen screen_;
    std::deque<Step> script_;
    std::uint64_t now_ = 1000000;
    std::time_t wall_ = 0;
};

} // namespace zor::tui
