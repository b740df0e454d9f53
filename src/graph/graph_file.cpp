/*
 * Reads a graph format from a text file, one line per field, into CP437 texts cut to their field
 * lengths. A false return comes with a reason in problem; the fields may then be partly filled,
 * except that a file that cannot be opened leaves them untouched.
 */
#include "graph/graph_file.h"

#include "common/cp437.h"
#include "common/line_files.h"
#include "graph/graph_format.h"

#include <algorithm>

namespace zor {

bool ReadGraphFile(const std::string& path, std::vector<Text>& fields, std::string& problem,
                   std::string* unmapped) {
    LineReader reader;
    if (!reader.open(path)) {
        problem = "cannot read the graph file " + path;
        return false;
    }
    fields.clear();
    Text line;
    while (reader.readLine(line)) {
        if (int(fields.size()) == GraphFieldCount) {
            // Empty lines after the last field are tolerated; other text there is refused.
            if (!line.empty()) {
                problem = "the graph file has more than 44 lines";
                return false;
            }
            continue;
        }
        if (IsValidUtf8(line)) {
            if (unmapped)
                for (const char32_t cp : Utf8CodePoints(line)) {
                    std::string character;
                    AppendUtf8(character, cp);
                    // A '?' from the conversion marks a character without a CP437 code, unless it
                    // was '?' itself; each is listed once.
                    if (cp != U'?' && UnicodeToCp437(cp) == '?' &&
                        unmapped->find(character) == std::string::npos)
                        *unmapped += character;
                }
            // Converted before the cut below, so the limit counts characters: ä is two bytes in
            // UTF-8, one in CP437.
            line = Utf8ToCp437(line);
        }
        // The dialog's input line holds no more than its field's length.
        line.resize(
            std::min(line.size(), std::size_t(GraphFormat::FieldMaxLength(int(fields.size())))));
        fields.push_back(line);
    }
    // Tested before the count, so a read error is not reported as missing lines.
    if (reader.failed()) {
        problem = "cannot read the graph file " + path;
        return false;
    }
    if (int(fields.size()) != GraphFieldCount) {
        problem = "the graph file needs 44 lines, one for each field of the graph format";
        return false;
    }
    return true;
}

} // namespace zor
