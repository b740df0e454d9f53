// Any bytes as zor's settings file: a style of the two, or none.
#include "app/settings_file.h"
#include "graph/graph_format.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Names the scratch file after the process id, so fuzzing processes running side by side do not
// overwrite each other's input. The one instance is static: its destructor removes the file at a
// normal exit, not after an abort.
struct ScratchFile {
    std::string path = "/tmp/zor_fuzz_settings_" + std::to_string(::getpid());
    ~ScratchFile() { std::remove(path.c_str()); }
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile scratch;
    std::FILE* f = std::fopen(scratch.path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::optional<std::uint16_t> style = zor::app::ReadPlotStyle(scratch.path);
    if (style && *style != zor::PlotStyleClassic && *style != zor::PlotStyleReport) std::abort();
    return 0;
}
