// Any bytes as a spreadsheet export: the converter's promises, and what the reader then reads.
#include "data/csv_input.h"
#include "data/reader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The lines of a text by the converter's rule: CR LF, CR or LF ends one; a last line without
// an end counts.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1 + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n');
    }
    return lines;
}

class CheckingUi : public zor::Ui {
  public:
    explicit CheckingUi(const std::vector<std::string_view>& source) : source_(source) {}
    void message(zor::MessageKind, std::string_view) override {}
    zor::Answer ask(zor::MessageKind, std::string_view) override { return zor::Answer::No; }
    bool askBlockLength(std::string&) override { return false; }
    std::optional<std::string> askFileName(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    void dataLine(zor::DataLineEvent event, int line, int, std::string_view) override {
        // A line the export held whole is never cut, nor told to have other characters.
        if (line < 1 || std::size_t(line) > source_.size()) std::abort();
        if (event == zor::DataLineEvent::Cut && source_[std::size_t(line - 1)].size() <= 255)
            std::abort();
        if (event == zor::DataLineEvent::Replaced) std::abort();
    }

  private:
    const std::vector<std::string_view>& source_;
};

const std::string& FilePath() {
    static const std::string path = "/tmp/zor-fuzz-csv-" + std::to_string(::getpid());
    return path;
}

// The promises of one conversion, and that the reader then reads no NaN or infinity.
void Check(const zor::CsvTable& csv) {
    const std::vector<std::string_view> source = Lines(csv.original.bytes());
    const std::vector<std::string_view> table = Lines(csv.table);
    // One table line for each line of the export, LF ends only.
    if (table.size() != source.size()) std::abort();
    if (csv.table.find('\r') != std::string::npos) std::abort();
    if (!csv.table.empty() && csv.table.back() != '\n') std::abort();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Nothing longer than its line, but a refused line of a "?" for each of 20 cells.
        if (table[i].size() > std::max<std::size_t>(source[i].size(), 39)) std::abort();
        for (char c : table[i])
            if (c < ' ' || c > '~') std::abort();
    }
    if (csv.headerLine < 0 || std::size_t(csv.headerLine) > source.size()) std::abort();
    if (csv.headerLine > 0 && table[std::size_t(csv.headerLine - 1)] != "C") std::abort();

    const std::string& path = FilePath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(csv.table.data(), 1, csv.table.size(), f);
        std::fclose(f);
    } else {
        return;
    }
    zor::DataState state;
    state.dataFormat = zor::DataFormat::Table;
    CheckingUi ui(source);
    bool formatEntered = true;
    zor::ReadDataFile(state, formatEntered, ui, path);
    const zor::DataTable& t = state.dataTable;
    for (int r = 1; t.dataValid && r <= t.recordCount; ++r)
        for (int v = 1; v <= t.variableCount; ++v)
            if (!std::isfinite(t.value(r, v))) std::abort(); // never a NaN or an infinity
    ::unlink(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const bool skipEmpty : {false, true})
        Check(zor::ConvertCsv(bytes, skipEmpty));
    return 0;
}
