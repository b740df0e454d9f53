// The help file parser must take any bytes, and every reference it reports must lie inside
// its topic's text.
#include "platform/tui/help/help_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

// Parses the bytes, then checks the index, the topics and their references against one another;
// inconsistency aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    zor::HelpFile file = zor::HelpFile::Parse(bytes);
    for (const auto& [context, index] : file.index()) {
        // Has to come before the lookup below, which uses index as a subscript.
        if (index >= file.topics().size()) std::abort();
        if (file.find(context) != &file.topics()[index]) std::abort();
    }
    for (const zor::HelpTopic& topic : file.topics()) {
        for (const std::string& line : topic.lines)
            if (line.size() > zor::HelpFile::kMaxLine) std::abort();
        for (const zor::HelpReference& ref : topic.references) {
            if (ref.line >= topic.lines.size()) std::abort();
            // The end may touch the line's end: column 3 with length 5 needs at least 8
            // characters.
            if (ref.length == 0 || ref.column + ref.length > topic.lines[ref.line].size())
                std::abort();
            (void)file.find(ref.target);
        }
    }
    return 0;
}
