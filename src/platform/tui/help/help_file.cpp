#include "platform/tui/help/help_file.h"

#include "common/cp437.h"
#include "platform/sys/editor_files.h"

namespace zor {
namespace {

// CR, LF and CR LF each end one line. A last line without an ending still counts, while an ending
// at the very end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            // A moved-from string has no specified content, so it is emptied before reuse.
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

// Tab stops are eight columns apart. After "abc" a tab fills from 3 to 8; at a stop it adds eight
// blanks, hence the loop that tests last.
std::string ExpandTabs(const std::string& line) {
    if (line.find('\t') == std::string::npos) return line;
    std::string out;
    for (char c : line) {
        if (c == '\t') {
            do
                out += ' ';
            while (out.size() % 8 != 0);
        } else {
            out += c;
        }
    }
    return out;
}

// A decimal number 0..65535 made of the whole view.
bool ParseContext(std::string_view digits, HelpContext& out) {
    // Five digits keep the value below 100000, so it cannot overflow before the range test.
    if (digits.empty() || digits.size() > 5) return false;
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return false;
    out = static_cast<HelpContext>(value);
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// ".topic 5,6 Title": the contexts and the title; false when the line is no valid header.
bool ParseHeader(std::string_view line, std::vector<HelpContext>& contexts, std::string& title) {
    constexpr std::string_view kTag = ".topic";
    // The tag must start in the first column and be followed by a blank, so ".topics" is plain
    // text.
    if (line.substr(0, kTag.size()) != kTag) return false;
    std::string_view rest = line.substr(kTag.size());
    if (rest.empty() || rest.front() != ' ') return false;
    rest = Trim(rest);
    std::size_t end = rest.find(' ');
    std::string_view list = rest.substr(0, end);
    title = end == std::string_view::npos ? std::string() : std::string(Trim(rest.substr(end)));
    contexts.clear();
    while (true) {
        std::size_t comma = list.find(',');
        HelpContext c = 0;
        // An empty item fails too: ".topic 5, 6" splits at the blank, leaves nothing after the
        // comma and becomes plain text. The outputs may then be partly filled and must not be
        // used.
        if (!ParseContext(list.substr(0, comma), c)) return false;
        contexts.push_back(c);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return true;
}

// Replaces {text:N} by text and records the reference; anything malformed stays literal.
void ParseTextLine(const std::string& raw, std::size_t lineNo, HelpTopic& topic) {
    std::string out;
    std::size_t i = 0;
    while (i < raw.size()) {
        char c = raw[i];
        // Tested before single braces, so "{{a:5}}" becomes the literal text "{a:5}".
        if ((c == '{' || c == '}') && i + 1 < raw.size() && raw[i + 1] == c) {
            out += c;
            i += 2;
            continue;
        }
        if (c == '{') {
            std::size_t close = raw.find('}', i + 1);
            if (close != std::string::npos) {
                std::string_view inner(raw.data() + i + 1, close - i - 1);
                // The last colon separates the target, so the shown text may contain colons
                // itself: "{Note: keys:12}" shows "Note: keys".
                std::size_t colon = inner.rfind(':');
                HelpContext target = 0;
                if (colon != std::string_view::npos && colon > 0 &&
                    ParseContext(inner.substr(colon + 1), target)) {
                    HelpReference ref;
                    ref.line = lineNo;
                    // Counted in the output, not in the raw line: "See {Keys:12}" gives column 4
                    // and length 4.
                    ref.column = out.size();
                    ref.length = colon;
                    ref.target = target;
                    out.append(inner.substr(0, colon));
                    topic.references.push_back(ref);
                    i = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    if (out.size() > HelpFile::kMaxLine) {
        out.resize(HelpFile::kMaxLine);
        auto& refs = topic.references;
        // References starting past the cut are dropped, and one that crosses it is shortened:
        // column 250 with length 10 keeps 5.
        while (!refs.empty() && refs.back().line == lineNo && refs.back().column >= out.size())
            refs.pop_back();
        if (!refs.empty() && refs.back().line == lineNo &&
            refs.back().column + refs.back().length > out.size())
            refs.back().length = out.size() - refs.back().column;
    }
    topic.lines.push_back(std::move(out));
}

void DropTrailingEmptyLines(HelpTopic& topic) {
    while (!topic.lines.empty() && topic.lines.back().find_first_not_of(' ') == std::string::npos)
        topic.lines.pop_back();
    std::size_t n = topic.lines.size();
    // A reference showing only blanks can sit on a dropped line; its line number would then point
    // past the end.
    while (!topic.references.empty() && topic.references.back().line >= n)
        topic.references.pop_back();
}

} // namespace

HelpFile HelpFile::Parse(std::string_view bytes) {
    std::string text = IsValidUtf8(bytes) ? Utf8ToCp437(bytes) : std::string(bytes);
    HelpFile file;
    HelpTopic* current = nullptr;
    for (const std::string& rawLine : SplitLines(text)) {
        std::string line = ExpandTabs(rawLine);
        if (!line.empty() && line[0] == ';') continue;
        std::vector<HelpContext> contexts;
        std::string title;
        if (ParseHeader(line, contexts, title)) {
            // The old topic is finished first, because emplace_back may move the elements and
            // leave current dangling.
            if (current) DropTrailingEmptyLines(*current);
            file.topics_.emplace_back();
            current = &file.topics_.back();
            current->title = title.substr(0, kMaxLine);
            // emplace keeps an existing entry, so the first topic that names a context wins.
            // Positions stay right while the vector grows.
            for (HelpContext c : contexts)
                file.index_.emplace(c, file.topics_.size() - 1);
            continue;
        }
        if (!current) continue;
        ParseTextLine(line, current->lines.size(), *current);
    }
    if (current) DropTrailingEmptyLines(*current);
    return file;
}

bool HelpFile::Load(const std::string& path, HelpFile& out) {
    std::string bytes;
    // On failure out is left untouched.
    if (ReadWholeFile(path, bytes, kMaxFileBytes) != ReadResult::Ok) return false;
    out = Parse(bytes);
    return true;
}

// The result points into topics_, so it lasts only as long as this object's topics stay unchanged.
const HelpTopic* HelpFile::find(HelpContext context) const {
    auto it = index_.find(context);
    return it == index_.end() ? nullptr : &topics_[it->second];
}

} // namespace zor
