/*
 * Keeps a text as lines without their breaks, with a parallel list of break kinds, so a file with
 * mixed endings is written back unchanged. Positions are a line and a byte offset, and inside the
 * buffer each break counts as one '\n'. insert() and erase() clamp their positions, change the
 * lines through rawInsert() and rawErase(), then pass the change to record(). undo() uses the raw
 * functions directly, so its own changes are not recorded. The encoding chosen in FromBytes()
 * decides how many bytes a character takes for movement, columns and search.
 */
#include "platform/tui/editor/edit_buffer.h"

#include "common/cp437.h"

#include <algorithm>
#include <cstring>

namespace zor {
namespace {

// Length of a valid UTF-8 sequence at s[i], else 1.
std::size_t Utf8Length(const std::string& s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
    // continuation byte matches none of these and counts as 1.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// Case folding that keeps byte lengths: ASCII, the CP437 umlauts, and Latin-1 letters in UTF-8.
std::string Fold(std::string_view s, TextEncoding enc) {
    // find() uses offsets from the folded copy in the original line, so no replacement may change
    // the length.
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        } else if (enc == TextEncoding::Cp437) {
            switch (c) {
            case 0x8E:
                out[i] = static_cast<char>(0x84);
                break; // Ä
            case 0x99:
                out[i] = static_cast<char>(0x94);
                break; // Ö
            case 0x9A:
                out[i] = static_cast<char>(0x81);
                break; // Ü
            case 0x80:
                out[i] = static_cast<char>(0x87);
                break; // Ç
            case 0x90:
                out[i] = static_cast<char>(0x82);
                break; // É
            case 0x8F:
                out[i] = static_cast<char>(0x86);
                break; // Å
            case 0x92:
                out[i] = static_cast<char>(0x91);
                break; // Æ
            case 0xA5:
                out[i] = static_cast<char>(0xA4);
                break; // Ñ
            default:
                break;
            }
        } else if (c == 0xC3 && i + 1 < out.size()) {
            unsigned char d = static_cast<unsigned char>(out[i + 1]);
            // Upper and lower case lie 0x20 apart in the second byte: 0x84 (Ä) becomes 0xA4 (ä).
            // 0x97 is the multiplication sign and has no lower case.
            if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return out;
}

// Bytes from 0x80 up count as word bytes, which keeps the bytes of a UTF-8 character together; in
// CP437 this takes in graphic characters too.
bool IsWordByte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           c >= 0x80;
}

} // namespace

// Even an empty text has one line, and ends_ has one entry for each line; clamp() and the raw
// functions rely on both.
EditBuffer::EditBuffer() : lines_(1), ends_(1, LineEnd::Lf) {}

EditBuffer EditBuffer::FromBytes(std::string_view bytes) {
    EditBuffer b;
    b.encoding = IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Cp437;
    b.lines_.clear();
    b.ends_.clear();
    bool styleSeen = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        b.lines_.emplace_back(bytes.substr(start, i - start));
        LineEnd style = c == '\n' ? LineEnd::Lf : LineEnd::Cr;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            style = LineEnd::CrLf;
            ++i;
        }
        b.ends_.push_back(style);
        if (!styleSeen) {
            b.lineEnd = style;
            styleSeen = true;
        }
        start = i + 1;
    }
    // What follows the last break is a line too, even if empty: "a\n" gives "a" and "". Its entry
    // in ends_ only keeps the two lists equally long; toBytes() does not write it.
    b.lines_.emplace_back(bytes.substr(start));
    b.ends_.push_back(b.lineEnd);
    return b;
}

std::string EditBuffer::toBytes() const {
    auto sep = [](LineEnd e) -> std::string_view {
        return e == LineEnd::CrLf ? "\r\n" : e == LineEnd::Cr ? "\r" : "\n";
    };
    std::size_t total = 0;
    for (const auto& l : lines_)
        total += l.size() + 2;
    std::string out;
    out.reserve(total);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += sep(ends_[i - 1]);
        out += lines_[i];
    }
    return out;
}

TextPos EditBuffer::clamp(TextPos p) const {
    if (p.line >= lines_.size()) return end();
    p.offset = std::min(p.offset, lines_[p.line].size());
    return p;
}

TextPos EditBuffer::endOf(TextPos from, std::string_view text) const {
    std::size_t nl = std::count(text.begin(), text.end(), '\n');
    if (nl == 0) return {from.line, from.offset + text.size()};
    return {from.line + nl, text.size() - text.rfind('\n') - 1};
}

// Returns the position after the inserted text. ends gives the kinds of the new breaks in order;
// where it runs short, lineEnd is used.
TextPos EditBuffer::rawInsert(TextPos at, std::string_view text, const std::vector<LineEnd>& ends) {
    at = clamp(at);
    if (text.find('\n') == std::string_view::npos) {
        lines_[at.line].insert(at.offset, text);
        return {at.line, at.offset + text.size()};
    }
    std::string tail = lines_[at.line].substr(at.offset);
    lines_[at.line].resize(at.offset);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        pieces.emplace_back(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    lines_[at.line] += pieces.front();
    // Taken before the tail is joined on, so the offset is the end of the inserted text and not of
    // the line.
    TextPos stop{at.line + pieces.size() - 1, pieces.back().size()};
    pieces.back() += tail;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at.line + 1),
                  std::make_move_iterator(pieces.begin() + 1),
                  std::make_move_iterator(pieces.end()));
    // The split line's own end moves to the last piece; the new breaks come before it.
    std::vector<LineEnd> added(pieces.size() - 1, lineEnd);
    std::copy_n(ends.begin(), std::min(ends.size(), added.size()), added.begin());
    ends_.insert(ends_.begin() + static_cast<std::ptrdiff_t>(at.line), added.begin(), added.end());
    return stop;
}

std::string EditBuffer::rawErase(TextPos from, TextPos to, std::vector<LineEnd>* ends) {
    from = clamp(from);
    to = clamp(to);
    if (to < from) std::swap(from, to);
    std::string removed = text(from, to);
    if (from.line == to.line) {
        lines_[from.line].erase(from.offset, to.offset - from.offset);
    } else {
        lines_[from.line].resize(from.offset);
        lines_[from.line] += lines_[to.line].substr(to.offset);
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(from.line + 1),
                     lines_.begin() + static_cast<std::ptrdiff_t>(to.line + 1));
        auto first = ends_.begin() + static_cast<std::ptrdiff_t>(from.line);
        auto last = ends_.begin() + static_cast<std::ptrdiff_t>(to.line);
        if (ends) ends->assign(first, last);
        ends_.erase(first, last);
    }
    return removed;
}

std::string EditBuffer::text(TextPos from, TextPos to) const {
    from = clamp(from);
    to = clamp(to);
    if (to < from) std::swap(from, to);
    if (from.line == to.line) return lines_[from.line].substr(from.offset, to.offset - from.offset);
    std::string out = lines_[from.line].substr(from.offset);
    for (std::size_t l = from.line + 1; l < to.line; ++l) {
        out += '\n';
        out += lines_[l];
    }
    out += '\n';
    out += lines_[to.line].substr(0, to.offset);
    return out;
}

// Adds a change to the undo list, or merges it into the newest step if both have the same group
// and kind and touch each other. Text and ends of a merged step stay in text order, as undo() puts
// them back in one piece.
void EditBuffer::record(bool inserted, TextPos from, std::string_view text,
                        std::vector<LineEnd> ends) {
    modified = true;
    if (!undo_.empty()) {
        UndoStep& last = undo_.back();
        // Typing and deleting character by character make one step each.
        if (last.group == group_ && last.inserted == inserted) {
            if (inserted && endOf(last.from, last.text) == from) {
                last.text += text;
                return;
            }
            if (!inserted && from == last.from) {
                last.text += text;
                last.ends.insert(last.ends.end(), ends.begin(), ends.end());
                return;
            }
            // Deleting backward: the new piece ends where the last one began, so it goes in front
            // and the step's start moves back.
            if (!inserted && endOf(from, text) == last.from) {
                last.text.insert(0, text);
                last.ends.insert(last.ends.begin(), ends.begin(), ends.end());
                last.from = from;
                return;
            }
        }
    }
    undo_.push_back({inserted, from, std::string(text), group_, std::move(ends)});
    if (undo_.size() > kUndoLimit) undo_.erase(undo_.begin());
}

TextPos EditBuffer::insert(TextPos at, std::string_view text) {
    at = clamp(at);
    if (text.empty()) return at;
    TextPos stop = rawInsert(at, text);
    record(true, at, text);
    return stop;
}

std::string EditBuffer::erase(TextPos from, TextPos to) {
    from = clamp(from);
    to = clamp(to);
    if (to < from) std::swap(from, to);
    if (from == to) return {};
    std::vector<LineEnd> ends;
    std::string removed = rawErase(from, to, &ends);
    record(false, from, removed, std::move(ends));
    return removed;
}

// Takes back the whole newest group, last step first, so each step's position fits the text as it
// was right after that step. Returns false and leaves cursor alone when there is nothing to undo.
bool EditBuffer::undo(TextPos& cursor) {
    if (undo_.empty()) return false;
    std::uint64_t g = undo_.back().group;
    while (!undo_.empty() && undo_.back().group == g) {
        UndoStep step = std::move(undo_.back());
        undo_.pop_back();
        if (step.inserted) {
            rawErase(step.from, endOf(step.from, step.text));
            cursor = step.from;
        } else {
            cursor = rawInsert(step.from, step.text, step.ends);
        }
    }
    modified = true;
    ++group_;
    return true;
}

TextPos EditBuffer::next(TextPos p) const {
    p = clamp(p);
    const std::string& l = lines_[p.line];
    if (p.offset < l.size()) {
        p.offset += encoding == TextEncoding::Utf8 ? Utf8Length(l, p.offset) : 1;
        return p;
    }
    if (p.line + 1 < lines_.size()) return {p.line + 1, 0};
    return p;
}

TextPos EditBuffer::prev(TextPos p) const {
    p = clamp(p);
    if (p.offset == 0) {
        if (p.line == 0) return p;
        return {p.line - 1, lines_[p.line - 1].size()};
    }
    const std::string& l = lines_[p.line];
    std::size_t o = p.offset - 1;
    if (encoding == TextEncoding::Utf8) {
        std::size_t k = o;
        // Goes back over at most three continuation bytes to a possible first byte. It counts only
        // if its sequence ends exactly at p; otherwise the step is one byte. With E2 82 AC before
        // offset 3, k reaches 0 and 0 + 3 fits.
        while (k > 0 && p.offset - k < 4 && (static_cast<unsigned char>(l[k]) & 0xC0) == 0x80)
            --k;
        if (k + Utf8Length(l, k) == p.offset) o = k;
    }
    return {p.line, o};
}

// Skips the rest of the word, then the gap: in "foo  bar" offset 1 leads to 5. It stops at the end
// of the line and crosses to the next one only from there.
TextPos EditBuffer::wordRight(TextPos p) const {
    p = clamp(p);
    const std::string& l = lines_[p.line];
    if (p.offset >= l.size()) return next(p);
    std::size_t o = p.offset;
    while (o < l.size() && IsWordByte(static_cast<unsigned char>(l[o])))
        ++o;
    while (o < l.size() && !IsWordByte(static_cast<unsigned char>(l[o])))
        ++o;
    return {p.line, o};
}

// Skips the gap first, then the word, so it lands on a word's start or the line's; from offset 0
// it goes to the end of the line before.
TextPos EditBuffer::wordLeft(TextPos p) const {
    p = clamp(p);
    if (p.offset == 0) return prev(p);
    const std::string& l = lines_[p.line];
    std::size_t o = p.offset;
    while (o > 0 && !IsWordByte(static_cast<unsigned char>(l[o - 1])))
        --o;
    while (o > 0 && IsWordByte(static_cast<unsigned char>(l[o - 1])))
        --o;
    return {p.line, o};
}

// offset must lie inside l. length receives the number of bytes used; in UTF-8 a byte that starts
// no complete sequence yields U+FFFD with length 1.
char32_t EditBuffer::charAt(const std::string& l, std::size_t offset, std::size_t& length) const {
    unsigned char c = static_cast<unsigned char>(l[offset]);
    if (encoding == TextEncoding::Cp437 || c < 0x80) {
        length = 1;
        return encoding == TextEncoding::Cp437 ? Cp437ToUnicode(c) : c;
    }
    length = Utf8Length(l, offset);
    if (length == 1) return 0xFFFD;
    // The mask drops the length bits: C3 A4 gives 0xC3 & 0x1F = 3, then 3 * 64 + 0x24 = 0xE4,
    // which is ä.
    char32_t cp = c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(l[offset + k]) & 0x3F);
    return cp;
}

std::string EditBuffer::encode(char32_t cp) const {
    std::string out;
    if (encoding == TextEncoding::Utf8) {
        AppendUtf8(out, cp);
    } else {
        unsigned char b = UnicodeToCp437(cp);
        // A '?' for any other character is taken to mean that CP437 lacks it, and the result is
        // empty.
        if (b != '?' || cp == '?') out += static_cast<char>(b);
    }
    return out;
}

std::size_t EditBuffer::column(TextPos p) const {
    p = clamp(p);
    const std::string& l = lines_[p.line];
    // Without tabs a column is a character count, which long lines need quickly.
    if (std::memchr(l.data(), '\t', p.offset) == nullptr) {
        if (encoding == TextEncoding::Cp437) return p.offset;
        std::size_t n = 0;
        for (std::size_t o = 0; o < p.offset; ++o)
            n += (static_cast<unsigned char>(l[o]) & 0xC0) != 0x80;
        return n;
    }
    std::size_t col = 0;
    for (std::size_t o = 0; o < p.offset;) {
        if (l[o] == '\t') {
            col = (col / kTabSize + 1) * kTabSize;
            ++o;
        } else {
            o += encoding == TextEncoding::Utf8 ? Utf8Length(l, o) : 1;
            ++col;
        }
    }
    return col;
}

// Counterpart of column(): gives the last offset whose column is not beyond wanted. A column
// inside a tab gives the tab itself, and one past a short line gives the line's end.
TextPos EditBuffer::atColumn(std::size_t lineNo, std::size_t wanted) const {
    if (lineNo >= lines_.size()) return end();
    const std::string& l = lines_[lineNo];
    std::size_t col = 0;
    std::size_t o = 0;
    while (o < l.size()) {
        std::size_t next = l[o] == '\t' ? (col / kTabSize + 1) * kTabSize : col + 1;
        if (next > wanted) break;
        col = next;
        o += l[o] == '\t' || encoding == TextEncoding::Cp437 ? 1 : Utf8Length(l, o);
    }
    return {lineNo, o};
}

// Searches line by line from a position to the end of the text, without wrapping round. A pattern
// with '\n' finds nothing, since lines hold no breaks. start and stop are set only on success.
bool EditBuffer::find(std::string_view what, TextPos from, SearchOptions options, TextPos& start,
                      TextPos& stop) const {
    if (what.empty()) return false;
    from = clamp(from);
    std::string pattern = options.caseSensitive ? std::string(what) : Fold(what, encoding);
    for (std::size_t ln = from.line; ln < lines_.size(); ++ln) {
        const std::string& raw = lines_[ln];
        if (raw.size() < pattern.size()) continue;
        std::string folded;
        const std::string* hay = &raw;
        if (!options.caseSensitive) {
            folded = Fold(raw, encoding);
            hay = &folded;
        }
        std::size_t pos = ln == from.line ? from.offset : 0;
        while ((pos = hay->find(pattern, pos)) != std::string::npos) {
            std::size_t after = pos + pattern.size();
            bool ok = true;
            if (options.wholeWords) {
                bool before = pos > 0 && IsWordByte(static_cast<unsigned char>(raw[pos - 1]));
                bool behind =
                    after < raw.size() && IsWordByte(static_cast<unsigned char>(raw[after]));
                ok = !before && !behind;
            }
            // A match must not start inside a UTF-8 sequence.
            if (ok && encoding == TextEncoding::Utf8 &&
                (static_cast<unsigned char>(raw[pos]) & 0xC0) == 0x80)
                ok = false;
            if (ok) {
                start = {ln, pos};
                stop = {ln, after};
                return true;
            }
            // Goes on one byte further, not past the whole candidate, so overlapping matches are
            // still tried.
            ++pos;
        }
    }
    return false;
}

} // namespace zor
