/*
 * Finds, reads and writes the one setting kept between runs, the plot style. At start the
 * environment variable is asked first, then the file, and the classic style stands when neither
 * gives a known value. Reading treats a missing or unreadable file as no value, while writing
 * reports the failure through its error argument.
 */
#include "app/settings_file.h"

#include "graph/graph_format.h"
#include "platform/os/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zor::app {
namespace {

constexpr std::string_view kStyleKey = "Grafikstil=";

std::optional<std::uint16_t> StyleOf(std::string_view value) {
    if (value == "Klassisch") return PlotStyleClassic;
    if (value == "Bericht") return PlotStyleReport;
    return std::nullopt;
}

} // namespace

std::string SettingsPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/zor/einstellungen";
    // An empty HOME counts as unset. The empty path returned then makes ReadPlotStyle give no
    // value and WritePlotStyle fail.
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/zor/einstellungen";
    return {};
}

std::optional<std::uint16_t> ReadPlotStyle(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    bool tooLarge = false;
    const bool read = sys::ReadRegularFile(fd, bytes, 4096, &tooLarge);
    ::close(fd);
    if (!read) return std::nullopt;
    std::optional<std::uint16_t> style;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The last matching line counts, and an unknown value there cancels an earlier good one.
        // For Grafikstil=Bericht the key's 11 characters are cut off and Bericht gives
        // PlotStyleReport.
        if (line.starts_with(kStyleKey)) style = StyleOf(line.substr(kStyleKey.size()));
        at = end + 1;
    }
    return style;
}

std::optional<std::uint16_t> PlotStyleFromEnvironment(const char* value) {
    if (!value) return std::nullopt;
    const std::string_view v = value;
    if (v == "classic") return PlotStyleClassic;
    if (v == "report") return PlotStyleReport;
    return std::nullopt;
}

std::uint16_t StartPlotStyle() {
    if (auto style = PlotStyleFromEnvironment(std::getenv("ZOR_PLOT_STYLE"))) return *style;
    return ReadPlotStyle(SettingsPath()).value_or(PlotStyleClassic);
}

bool WritePlotStyle(const std::string& path, std::uint16_t style, sys::FileError& error) {
    if (path.empty()) {
        error = {sys::FileError::Create, ENOENT, path};
        return false;
    }
    // The folders up to the file, as far as they are missing.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            error = {sys::FileError::Create, errno, folder};
            return false;
        }
    }
    const std::string text =
        std::string(kStyleKey) + (style == PlotStyleReport ? "Bericht" : "Klassisch") + "\n";
    // The new text is the whole content, so other lines in the file do not survive.
    return sys::ReplaceFile(path, text, {}, &error);
}

} // namespace zor::app
