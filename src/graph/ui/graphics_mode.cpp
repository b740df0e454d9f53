/*
 * Switches the terminal between the text program and a full-screen picture, and runs the plot
 * command on top of that. GraphicsMode finds out once which picture protocol the terminal takes,
 * enters and leaves picture mode, and redraws from the canvas or the stored report whenever show
 * is called. ShowGraph ties it together: it tests the printer, enters, draws, shows, prints if
 * asked and waits for a key. Messages that arise while the picture stands are collected in a
 * DeferredUi and replayed after it is gone.
 */
#include "graph/ui/graphics_mode.h"

#include "common/cp437.h"
#include "graph/printer_output.h"
#include "graph/report_cells.h"
#include "graph/report_plot.h"
#include "graph/ui/graph_format_dialog.h"
#include "platform/sys/printer_port.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace zor {
namespace {

// A lone Escape ends a plot; every other key is some other code.
class ProgramKeyboard final : public PlotKeyboard {
  public:
    explicit ProgramKeyboard(tui::Backend& backend) : backend_(backend) {}
    std::optional<int> poll() override {
        tui::Event key;
        // Does not wait: with no key pending the plot just goes on drawing.
        if (!backend_.pollKey(key)) return std::nullopt;
        if (key.keyDown.keyCode == tui::kbEsc) return KeyEscape;
        return 0x10000 + int(key.keyDown.keyCode);
    }

  private:
    tui::Backend& backend_;
};

// Questions from the terminal are answered within this time, or never.
constexpr int kQueryTimeoutMs = 500;

// The largest picture sent as pixels (8K). A terminal may claim any window size, truthfully
// or not (any process on the tty can set it): beyond this the picture would take gigabytes,
// and the text display shows it instead.
constexpr long kMaxPictureWidth = 7680, kMaxPictureHeight = 4320;

// The factors are widened to long before multiplying, so a huge claimed size is less likely to
// overflow. 200 columns of 10 pixels make 2000 and pass; 1000 columns of 10 make 10000, more than
// 7680, and fail.
bool WithinPictureBudget(const gfx::PictureArea& a) {
    return long(a.columns) * a.cellWidth <= kMaxPictureWidth &&
           long(a.rows) * a.cellHeight <= kMaxPictureHeight;
}

} // namespace

GraphicsMode::GraphicsMode(tui::Program& program)
    : program_(program), keyboard_(std::make_unique<ProgramKeyboard>(program.backend())) {
    // A negative descriptor means there is no terminal to ask, so isatty is skipped and the
    // environment is told so.
    const int fd = program.backend().terminalFd();
    environment = sys::GraphicsEnvironment::FromProcess(fd >= 0 && ::isatty(fd));
}

GraphicsMode::~GraphicsMode() {
    leave();
}

bool GraphicsMode::registerDrivers() {
    // Stops at the first driver that is refused; those registered before it stay registered.
    for (const gfx::AdapterInfo& adapter : gfx::kAdapters)
        if (graphics_.registerDriver(adapter.mode) < 0) return false;
    return true;
}

void GraphicsMode::detect() {
    // The terminal is asked once per object; later calls keep the protocol and cell size found the
    // first time.
    if (protocol_) return;
    tui::Backend& backend = program_.backend();
    const sys::WindowSize window = sys::TerminalWindowSize(backend.terminalFd());
    // A window size without pixels is common, so the pixel size is then made part of the query.
    const bool needPixels = window.width <= 0 || window.height <= 0;
    sys::TerminalReplies replies;
    const std::string query = sys::GraphicsQuery(environment, needPixels);
    if (!query.empty()) {
        replies = sys::ParseReplies(backend.queryTerminal(query, kQueryTimeoutMs));
        // An answer cut off by the deadline goes back too: the input knows its rest.
        backend.unreadInput(replies.other + replies.incomplete);
    }
    const tui::Point cells = backend.size();
    if (needPixels && replies.windowWidth > 0 && replies.windowHeight > 0 && cells.x > 0 &&
        cells.y > 0) {
        // Whole pixels per cell, the remainder dropped: a window 1290 pixels wide with 80 columns
        // gives 16.
        replyCellWidth_ = replies.windowWidth / cells.x;
        replyCellHeight_ = replies.windowHeight / cells.y;
    }
    // The last argument says whether a pixel size is known, from the system or from the reply.
    protocol_ = sys::ChooseProtocol(environment, replies, !needPixels || replyCellWidth_ > 0);
    display_ = gfx::MakeDisplay(*protocol_);
}

// Measured afresh on each call, so show follows a resized window. The system's window size comes
// first, then the cell size from the terminal's reply, then the defaults of PictureArea. With 80 x
// 25 cells the picture gets 80 columns and 24 rows.
gfx::PictureArea GraphicsMode::area() const {
    const tui::Point cells = program_.backend().size();
    gfx::PictureArea a;
    a.columns = std::max(cells.x, 1);
    a.rows = std::max(cells.y - 1, 1); // the last row stays empty, or the terminal scrolls
    const sys::WindowSize window = sys::TerminalWindowSize(program_.backend().terminalFd());
    if (window.width > 0 && window.height > 0 && window.columns > 0 && window.rows > 0) {
        a.cellWidth = window.width / window.columns;
        a.cellHeight = window.height / window.rows;
        a.pixelsKnown = true;
    } else if (replyCellWidth_ > 0 && replyCellHeight_ > 0) {
        a.cellWidth = replyCellWidth_;
        a.cellHeight = replyCellHeight_;
        a.pixelsKnown = true;
    }
    // The divisions above can give 0, as with 60 pixels over 80 columns, and a cell must measure
    // at least one pixel.
    a.cellWidth = std::max(a.cellWidth, 1);
    a.cellHeight = std::max(a.cellHeight, 1);
    return a;
}

bool GraphicsMode::enter() {
    if (graphics_.active()) return true;
    detect();
    // From here on each failure has to go through leave(), which undoes this step because
    // inPicture_ is set. The reason is kept in result_ for lastResult().
    program_.enterPicture(display_ ? display_->removal() : std::string());
    inPicture_ = true;
    if (!display_) {
        result_ = gfx::GraphResult::NoDisplay;
        leave();
        return false;
    }
    graphics_.init(0, 0);
    if (graphics_.driver() < 0) {
        result_ = graphics_.result();
        leave();
        return false;
    }
    return true;
}

void GraphicsMode::leave() {
    if (graphics_.active()) graphics_.close();
    // Makes a repeated call harmless: an early exit, the destructor and release() may all end up
    // here, yet leavePicture runs once for each enterPicture.
    if (!inPicture_) return;
    inPicture_ = false;
    shown_ = false;
    program_.leavePicture();
}

void GraphicsMode::release() {
    leave();
}

// Reading the result also resets it, so a second call gives Ok until enter() fails again.
gfx::GraphResult GraphicsMode::lastResult() {
    const gfx::GraphResult r = result_;
    result_ = gfx::GraphResult::Ok;
    return r;
}

void GraphicsMode::show() {
    if (!display_ || !graphics_.active()) return;
    tui::Backend& backend = program_.backend();
    const gfx::PictureArea where = area();
    const gfx::Display* display = display_.get();
    // Only displays that send pixel data are bound by the budget. The choice is made anew for each
    // picture, so a window made smaller again gets its pixels back, while the Braille display is
    // kept for reuse.
    if (display->writesBytes() && !WithinPictureBudget(where)) {
        if (!textDisplay_) textDisplay_ = gfx::MakeDisplay(sys::PictureProtocol::Braille);
        display = textDisplay_.get();
    }
    gfx::Picture picture;
    if (!report_) {
        picture = display->render(*graphics_.canvas(), where);
    } else if (display->writesBytes()) {
        const gfx::Size size = display->imageSize(where);
        // A terminal that reports an absurd size gets a picture of a sane one.
        const int w = std::clamp(size.width, 16, 8192), h = std::clamp(size.height, 16, 8192);
        const std::unique_ptr<gfx::Surface> surface =
            gfx::MakeSurface(gfx::SurfaceFormat::Png, w, h);
        missingGlyphs_ = DrawReportPlot(*report_, *surface).missingGlyphs;
        std::string error;
        // The surface is handed over in the first form that fits: raw pixels if the display takes
        // them and the surface has them, then the image for a display that takes no PNG, and
        // otherwise an encoded PNG.
        if (const std::optional<gfx::PixelView> pixels =
                display->takesPixels() ? surface->pixels() : std::nullopt)
            picture = display->renderPixels(*pixels, where);
        else if (!display->takesPng())
            picture = display->renderImage(*surface->image(), where);
        else if (const std::optional<std::string> png = surface->finish(error))
            picture = display->renderPng(*png, {w, h}, where);
    } else {
        // Text displays need no surface: the report is worked out directly in character cells,
        // with Braille dots where the display has them.
        picture.cells = ReportCells(*report_, where.columns, where.rows,
                                    display->protocol() == sys::PictureProtocol::Braille);
    }
    // The cells first: black everywhere (no text may show beside or through the picture),
    // and for the text displays the picture itself.
    const tui::Point size = backend.size();
    tui::Screen screen(size.x, size.y);
    screen.clear({U' ', 0x00});
    const gfx::CellPicture& cells = picture.cells;
    // Both bounds are checked because the picture's area and the screen's size were read at
    // different moments, and the window may have changed in between.
    for (int y = 0; y < cells.rows && y < size.y; ++y)
        for (int x = 0; x < cells.columns && x < size.x; ++x)
            screen.set(x, y, {cells.at(x, y), cells.colour(x, y)});
    backend.show(screen);
    backend.setCursor({0, 0}, false, false);
    // The old picture is removed through display_, not display: after a resize beyond the budget
    // display is the Braille one, but the picture still standing was sent by display_. On the
    // first show there is nothing to remove.
    if (shown_) backend.writeRaw(display_->removal());
    if (display->writesBytes()) backend.writeRaw(picture.bytes);
    shown_ = true;
}

void GraphicsMode::waitForKey() {
    tui::Event key;
    while (!program_.backend().waitKey(key))
        show(); // the terminal's size changed
}

void DeferredUi::message(MessageKind kind, std::string_view text) {
    kept_.emplace_back(kind, std::string(text));
}

Answer DeferredUi::ask(MessageKind kind, std::string_view text) {
    // Nobody can answer while the picture stands, so the question is kept as a message and counts
    // as cancelled.
    message(kind, text);
    return Answer::Cancel;
}

void DeferredUi::replay(Ui& ui) {
    // The list is taken out before anything is shown, so a second replay does not repeat the
    // messages.
    auto kept = std::move(kept_);
    kept_.clear();
    for (const auto& [kind, text] : kept)
        ui.message(kind, text);
}

std::string PrinterNotReadyMessage(const std::string& target) {
    const char* configured = std::getenv("ZOR_LPT1");
    // A variable that is set but empty counts as not set.
    const bool set = configured && *configured;
    return std::string(kPrinterNotReady) + "\r" +
           (set ? "ZOR_LPT1 = " : "ZOR_LPT1 ist nicht gesetzt: ") + Utf8ToCp437(target);
}

void TellFontProblems(Ui& ui, const std::string& missingGlyphs) {
    // Static, so the missing font is told once per run of the program, by whichever of plot and
    // export comes first; missing glyphs are told every time.
    static bool fontTold = false;
    if (gfx::FontMetrics::Shared().fellBack() && !fontTold) {
        fontTold = true;
        ui.info(kFontMissing);
    }
    if (!missingGlyphs.empty()) ui.info(std::string(kGlyphsMissing) + Utf8ToCp437(missingGlyphs));
}

bool PlotReady(GraphContext& ctx) {
    if (!ctx.formatEntered) {
        ctx.ui.error(kNoGraphFormat);
        return false;
    }
    // After a failed fit the format may still stand, but its coefficients are gone.
    if (!ctx.fitResult.computed) {
        ctx.ui.error(kNoResult);
        return false;
    }
    return true;
}

void ShowGraph(GraphicsMode& mode, GraphContext& ctx) {
    if (!PlotReady(ctx)) return;
    GraphState& graph = ctx.graph;
    sys::PrinterPort port;
    // Tested before picture mode, while an error can still be shown at once. A printer that is not
    // ready does not stop the plot; it only goes to the screen instead.
    if (graph.outputTarget != OutputScreen && !sys::TestPrinter(port)) {
        ctx.ui.error(PrinterNotReadyMessage(port.target()));
        graph.outputTarget = OutputScreen;
    }
    if (!mode.enter()) {
        // The test may have started a print command, so the port is closed on this way out too.
        port.close();
        ctx.ui.error(std::string(gfx::GraphResultText(mode.lastResult())) + ".");
        return;
    }
    DeferredUi later;
    bool report = graph.plotStyle == PlotStyleReport;
    // Without the drawing library the plot falls back to the classic style, and the reason waits
    // in later until the picture is gone.
    if (const std::string problem = gfx::ReportBackendProblem(); report && !problem.empty()) {
        later.info(std::string(kNoReportStyle) + Utf8ToCp437(problem));
        report = false;
    }
    {
        // The block bounds the picture: the messages after it rely on the guard's scope having
        // ended.
        GraphicsGuard guard(mode);
        gfx::Canvas& canvas = *mode.canvas();
        // The report is drawn at the display's size; the classic canvas is what a printer
        // gets, so it is drawn for a printout only. Both draw the one model.
        const bool classic = !report || graph.outputTarget != OutputScreen;
        // A report for the screen asks for the report data only, a classic plot for the classic
        // data only, and a report that is also printed for both.
        PlotModel model = BuildPlotModel(ctx, {.classic = classic, .report = report});
        // The model is copied when the classic drawing below still reads it, and moved when
        // nothing else needs it.
        if (!report)
            mode.setReport(std::nullopt);
        else if (classic)
            mode.setReport(model);
        else
            mode.setReport(std::move(model));
        const PlotOutcome outcome =
            classic ? DrawClassicPlot(model, canvas, mode.keyboard(), ctx.variables)
                    : PlotOutcome{};
        if (outcome.kind != PlotOutcome::Kind::Completed) {
            // Picture mode ends before the outcome is told, since that message goes straight to
            // ctx.ui and not to later.
            mode.leave();
            port.close(); // a print command's job ends here, empty but for the test
            ShowPlotOutcome(ctx.ui, outcome);
            return;
        }
        // Shown before printing starts, so the plot can be seen while the printer is busy.
        mode.show();
        if (graph.outputTarget != OutputScreen) {
            // The dump is not interrupted; a printer that stops taking bytes ends it.
            const bool opened = port.open();
            const bool printed = opened && PrintCanvas(graph.outputTarget, canvas, port, later);
            // Closed before commandEnd() is asked, and even if opening failed. A failed close is
            // reported only after a successful dump; PrintCanvas has later for its own messages,
            // and a failed open is told separately below.
            const bool closed = port.close();
            if (port.commandEnd() == sys::PrinterPort::CommandEnd::RunsOn)
                later.info(kPrintCommandRunsOn);
            else if (port.commandEnd() == sys::PrinterPort::CommandEnd::Stopped)
                later.error(kPrintCommandStopped);
            else if (!closed && printed)
                later.error(kPrinterWriteFault);
            if (!opened) later.error(kPrinterWriteFault);
        }
        mode.waitForKey();
        mode.setReport(std::nullopt);
    }
    // A printer target holds for one plot; the next goes to the screen unless it is chosen again.
    graph.outputTarget = OutputScreen;
    if (report)
        TellFontProblems(ctx.ui, mode.missingGlyphs());
    else if (const Text missing = ClassicMissingGlyphs(graph.graphFormat); !missing.empty())
        ctx.ui.info(std::string(kGlyphsMissing) + missing);
    later.replay(ctx.ui);
}

void GraphFormatCommand(GraphicsMode& mode, GraphContext& ctx) {
    TuiGraphFormatDialog dialog(mode.program());
    // An accepted format leads straight to the plot; otherwise nothing is drawn.
    if (EditGraphFormat(ctx, dialog)) ShowGraph(mode, ctx);
}

} // namespace zor
