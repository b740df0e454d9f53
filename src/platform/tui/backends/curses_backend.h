#pragma once
// The terminal through ncurses: UTF-8 cells, 16 colours, keys and mouse decoded to events.
#include "platform/tui/core/backend.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace zor::tui {

class CursesBackend : public Backend {
  public:
    // Takes the terminal on the given streams (standard output and input by default).
    // Throws std::runtime_error when there is no usable terminal.
    explicit CursesBackend(std::FILE* out = nullptr, std::FILE* in = nullptr);
    ~CursesBackend() override;
    CursesBackend(const CursesBackend&) = delete;
    CursesBackend& operator=(const CursesBackend&) = delete;

    Point size() const override;
    ColorMode colorMode() const override { return mode_; }
    bool waitEvent(Event& event, int timeoutMs) override;
    void show(const Screen& screen) override;
    void setCursor(Point where, bool visible, bool block) override;
    void suspend() override;
    void resume() override;
    void beep() override;
    void enterPicture(std::string_view removal) override;
    void leavePicture() override;
    void writeRaw(std::string_view bytes) override;
    int terminalFd() const override;
    std::string queryTerminal(std::string_view query, int timeoutMs) override;
    void unreadInput(std::string_view bytes) override;

    // Puts the terminal back as it was found, with async-signal-safe calls only (write,
    // tcsetattr); a picture shown is removed and the screen cleared first. Safe to call at
    // any time, also twice, also when no backend exists.
    static void emergencyRestore() noexcept;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    ColorMode mode_ = ColorMode::Color;
};

} // namespace zor::tui
