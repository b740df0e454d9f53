#pragma once
// Graphics mode of the interactive program, and the plot commands. The screen belongs to a
// picture between enter() and leave(): the windowing library draws nothing and reads no
// events meanwhile, while the terminal stays in program mode; the canvas is shown on the
// terminal's best display (kitty graphics, sixel, or text cells), found once at the first
// plot. leave() gives the windows back cell for cell.
#include "graph/graph_state.h"
#include "graph/plot.h"
#include "graph/plot_model.h"
#include "platform/gfx/display.h"
#include "platform/gfx/graphics.h"
#include "platform/sys/terminal_graphics.h"
#include "platform/tui/frame/program.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zor {

inline constexpr std::string_view kNoGraphFormat = "Kein Grafik Format eingegeben";
inline constexpr std::string_view kNoResult = "Kein Ergebnis berechnet";
inline constexpr std::string_view kPrinterNotReady = "Drucker nicht OK an LPT1 ";
// A print command not done within the port's deadline (5 s) after taking the printout, or
// waiting for input from the terminal. CP437.
inline constexpr std::string_view kPrintCommandRunsOn =
    "Der Druckbefehl ist nach 5 Sekunden nicht fertig und l\x84uft im Hintergrund weiter.";
inline constexpr std::string_view kPrintCommandStopped =
    "Der Druckbefehl wartet auf eine Eingabe am Terminal und wurde beendet.";
// kPrinterNotReady with a second line naming where LPT1 goes (CP437).
std::string PrinterNotReadyMessage(const std::string& target);
// Told once a run when the report's font is not installed.
inline constexpr std::string_view kFontMissing =
    "Die Schrift DejaVu Sans ist nicht installiert;\rdie Grafik nimmt eine Ersatzschrift.";
// Told when Cairo cannot be loaded; the classic picture is shown instead.
inline constexpr std::string_view kNoReportStyle =
    "Der Berichtsstil braucht die Bibliothek Cairo;\rdie Grafik ist klassisch gezeichnet.\r";
// Told when the font has no glyph for characters of a plot's texts.
inline constexpr std::string_view kGlyphsMissing = "Diese Zeichen fehlen in der Schrift: ";

class GraphicsMode {
  public:
    explicit GraphicsMode(tui::Program& program);
    ~GraphicsMode();
    GraphicsMode(const GraphicsMode&) = delete;
    GraphicsMode& operator=(const GraphicsMode&) = delete;

    // RegisterDrivers: the five adapters, CGA, EGA/VGA, Hercules, AT&T, 3270 PC; false when
    // one cannot be registered.
    bool registerDrivers();
    // EnterGraphics: true when graphics is active with a fresh canvas; otherwise the text
    // interface is back as it was and lastResult() tells why.
    bool enter();
    // LeaveGraphics: the picture removed, the windows redrawn; harmless when inactive.
    void leave();
    // ReleaseGraphics, at the end of the program: leaves graphics if it is active.
    void release();

    bool active() const { return graphics_.active(); }
    gfx::GraphResult lastResult();
    gfx::Canvas* canvas() { return graphics_.canvas(); }

    // The finished canvas on the display (again, at the new size, after a resize); with a
    // report set, the report style drawn at the display's own size instead.
    void show();
    void setReport(std::optional<PlotModel> model) { report_ = std::move(model); }
    // The characters the font lacked in the report shown last (UTF-8), each once.
    const std::string& missingGlyphs() const { return missingGlyphs_; }
    // The keyboard while a plot is drawn, read through the program's input.
    PlotKeyboard& keyboard() { return *keyboard_; }
    // Blocks until a key is pressed; the key is taken. Mouse input does not count; a resize
    // shows the picture again.
    void waitForKey();

    // What the choice of display looks at; read at the first plot (tests set it before).
    sys::GraphicsEnvironment environment;
    // The display chosen at the first plot; nothing before.
    std::optional<sys::PictureProtocol> protocol() const { return protocol_; }
    // The cells and pixels a picture may cover now.
    gfx::PictureArea area() const;
    // The program whose screen the picture replaces.
    tui::Program& program() { return program_; }

  private:
    void detect();

    tui::Program& program_;
    gfx::Graphics graphics_;
    std::unique_ptr<PlotKeyboard> keyboard_;
    std::optional<sys::PictureProtocol> protocol_;
    std::unique_ptr<gfx::Display> display_;
    std::unique_ptr<gfx::Display> textDisplay_;    // where a picture would be too large
    int replyCellWidth_ = 0, replyCellHeight_ = 0; // from the terminal's answer
    bool inPicture_ = false;
    bool shown_ = false;
    std::optional<PlotModel> report_;
    std::string missingGlyphs_;
    gfx::GraphResult result_ = gfx::GraphResult::Ok;
};

// Leaves graphics mode when the scope ends, on every way out (an exception included).
class GraphicsGuard {
  public:
    explicit GraphicsGuard(GraphicsMode& mode) : mode_(mode) {}
    ~GraphicsGuard() { mode_.leave(); }
    GraphicsGuard(const GraphicsGuard&) = delete;
    GraphicsGuard& operator=(const GraphicsGuard&) = delete;

  private:
    GraphicsMode& mode_;
};

// A Ui that keeps its messages for later: nothing may be drawn over the picture.
class DeferredUi final : public Ui {
  public:
    void message(MessageKind kind, std::string_view text) override;
    Answer ask(MessageKind kind, std::string_view text) override;
    bool askBlockLength(std::string&) override { return false; }
    std::optional<std::string> askFileName(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    // Shows what was kept, in order, and forgets it.
    void replay(Ui& ui);

  private:
    std::vector<std::pair<MessageKind, std::string>> kept_;
};

// The font problems of a report plot, as information boxes: a missing font once a run,
// missing glyphs each time.
void TellFontProblems(Ui& ui, const std::string& missingGlyphs);

// Whether there is a plot to draw: a confirmed format and a result; else the message.
bool PlotReady(GraphContext& context);

// The plot command: the printer test when a printer is chosen, graphics mode, the plot, the
// printout, a key, and the windows back. A printer choice holds for one completed plot.
void ShowGraph(GraphicsMode& mode, GraphContext& context);
// The graph format dialog, then the plot when it is confirmed.
void GraphFormatCommand(GraphicsMode& mode, GraphContext& context);

} // namespace zor
