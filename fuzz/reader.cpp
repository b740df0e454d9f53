// Any bytes as a data file, in each format, with answers taken from the input.
#include "data/reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class ScriptUi : public zor::Ui {
  public:
    explicit ScriptUi(std::uint8_t script) : script_(script) {}
    void message(zor::MessageKind, std::string_view text) override {
        if (text.empty()) std::abort(); // every message has a text
    }
    zor::Answer ask(zor::MessageKind, std::string_view) override {
        // Mostly go on, sometimes stop, as a user might.
        return (script_ >> (asked_++ % 8)) & 1 ? zor::Answer::Yes : zor::Answer::No;
    }
    bool askBlockLength(std::string& blockLength) override {
        blockLength = std::to_string(script_ % 23);
        return script_ != 255;
    }
    std::optional<std::string> askFileName(std::string_view, std::string_view) override {
        return std::nullopt;
    }

  private:
    std::uint8_t script_;
    int asked_ = 0;
};

// The input as a file of its own for this process; removed after each run.
const std::string& FilePath() {
    static const std::string path = "/tmp/zor-fuzz-reader-" + std::to_string(::getpid());
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t script = data[0];
    const std::string& path = FilePath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    } else {
        return 0;
    }
    for (auto format :
         {zor::DataFormat::Automatic, zor::DataFormat::Table, zor::DataFormat::Lines}) {
        zor::DataState state;
        state.dataFormat = format;
        ScriptUi ui(script);
        bool formatEntered = true;
        zor::ReadDataFile(state, formatEntered, ui, path);
        const zor::DataTable& t = state.dataTable;
        // Opened once and read from its first bytes, the file reads the same.
        zor::DataState named;
        named.dataFormat = format;
        ScriptUi again(script);
        zor::OpenedFile opened;
        if (zor::OpenForReading(path, opened) != zor::FileAccess::Readable) std::abort();
        zor::ReadNamedDataFile(named, formatEntered, again, path, &opened);
        const zor::DataTable& u = named.dataTable;
        if (u.dataValid != t.dataValid || u.recordCount != t.recordCount ||
            u.variableCount != t.variableCount)
            std::abort();
        for (int r = 1; t.dataValid && r <= t.recordCount; ++r)
            for (int v = 1; v <= t.variableCount; ++v)
                if (!(u.value(r, v) == t.value(r, v))) std::abort();
        if (formatEntered) std::abort();
        if (t.variableCount < 0 || t.variableCount > zor::MaxValues) std::abort();
        if (t.recordCount < 0 || t.recordCount > zor::MaxRecords) std::abort();
        if (t.dataValid && (t.recordCount < 2 || t.variableCount < 2 ||
                            t.slotsAllocated() != t.recordCount || t.width() < t.variableCount))
            std::abort();
        for (int r = 1; t.dataValid && r <= t.recordCount; ++r)
            for (int v = 1; v <= t.variableCount; ++v)
                if (!(t.value(r, v) == t.value(r, v)) || t.value(r, v) - t.value(r, v) != 0)
                    std::abort(); // never a NaN or an infinity
    }
    ::unlink(path.c_str());
    return 0;
}
