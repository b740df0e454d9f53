#pragma once
// The window that shows how far a fit has got, and the Ui that feeds it during the fit.
#include "common/ui.h"
#include "platform/tui/frame/window.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zor {

inline constexpr int ProgressWidth = 38; // the view inside the frame
inline constexpr int ProgressHeight = 9;

// The lines of the progress window as cells of its own, because the library repaints whole
// views: a full draw starts the image afresh, an update writes over it, draw() copies it.
class ProgressView : public tui::View {
  public:
    explicit ProgressView(const tui::Rect& bounds);
    void draw() override;
    tui::Palette getPalette() const override;

    // Clears the image and writes lines 1..7 at column 1 of their rows.
    void redraw(const ProgressLines& lines);
    // Writes lines 3, 5, 6 and 7 at column 2 of their rows, over what is there.
    void update(const ProgressLines& lines);
    // Row y of the image (CP437), for tests.
    std::string row(int y) const;

  private:
    void put(int x, int y, const std::string& text);
    std::string image_; // ProgressWidth * ProgressHeight characters
};

// "Berechnug" on the desktop while a fit runs; no number, and no icons, as nothing can be
// done with it while the fit runs.
class ProgressWindow : public tui::Window {
  public:
    // Shows the lines as they stand (an earlier fit's lines 5 and 6 among them).
    explicit ProgressWindow(const ProgressLines& lines);

    // The fit's progress. The view changes at every call; the terminal is brought up to date
    // at a full redraw and otherwise at most every FlushIntervalMs, so that a fit of 250
    // records and 20 terms is not slowed by 5000 terminal writes. A message box shown
    // meanwhile repaints from the current image.
    void show(const ProgressLines& lines, bool redraw);
    // Whether an update shown now would reach the terminal.
    bool due() const;

    static constexpr std::uint64_t FlushIntervalMs = 50;
    // Milliseconds for the flush rule; the program's clock when not set.
    std::function<std::uint64_t()> clock;
    int flushes = 0;

    ProgressView* view = nullptr;

  private:
    std::uint64_t now() const;
    std::uint64_t lastFlush_ = 0;
};

// The program's Ui during a fit: everything goes to the inner Ui, the progress to the window.
class ProgressUi : public Ui {
  public:
    ProgressUi(Ui& inner, ProgressWindow& window) : inner_(inner), window_(window) {}
    void message(MessageKind kind, std::string_view text) override;
    Answer ask(MessageKind kind, std::string_view text) override;
    bool askBlockLength(std::string& blockLength) override;
    std::optional<std::string> askFileName(std::string_view pattern,
                                           std::string_view title) override;
    void showProgress(const ProgressLines& lines, bool redraw) override;
    bool progressDue() override;

  private:
    Ui& inner_;
    ProgressWindow& window_;
};

} // namespace zor
