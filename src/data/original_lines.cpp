/*
 * Finds a line of a data file by its number in the raw bytes and turns only that line into UTF-8.
 * A cursor remembers the last line reached, so rising numbers cost one pass. A file named for
 * later is loaded by the first request, which changes bytes, encoding and cursor inside a const
 * method: threads sharing an object need a lock. Reasons for refusals are kept apart, by line
 * number.
 */
#include "data/original_lines.h"

#include "common/cp437.h"
#include "data/reader.h"

#include "platform/sys/editor_files.h"

#include <array>
#include <new>

namespace zor {

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the code page has none.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

std::string ToUtf8(std::string_view bytes, SourceEncoding encoding) {
    switch (encoding) {
    case SourceEncoding::Utf8:
        return std::string(bytes);
    case SourceEncoding::Cp437:
        return Cp437ToUtf8(bytes);
    case SourceEncoding::Windows1252:
        break;
    }
    std::string out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        char32_t cp = u;
        // Only 0x80..0x9F need the table: 0x80 becomes U+20AC, 0x81 has no entry and becomes "?".
        // From 0xA0 on, byte and code point are equal.
        if (u >= 0x80 && u < 0xA0) cp = kWindows1252[u - 0x80] ? kWindows1252[u - 0x80] : U'?';
        AppendUtf8(out, cp);
    }
    return out;
}

OriginalLines::OriginalLines(std::string bytes, SourceEncoding encoding)
    : bytes_(std::move(bytes)), encoding_(encoding) {}

OriginalLines OriginalLines::AsRead(std::string bytes) {
    // Cut before the check below, so that bytes after the Ctrl-Z have no say in the encoding.
    if (const std::size_t end = bytes.find('\x1A'); end != std::string::npos) bytes.resize(end);
    const SourceEncoding encoding =
        IsValidUtf8(bytes) ? SourceEncoding::Utf8 : SourceEncoding::Cp437;
    return OriginalLines(std::move(bytes), encoding);
}

OriginalLines OriginalLines::AsReadLater(std::string path, std::size_t limit) {
    OriginalLines lines;
    lines.later_ = std::move(path);
    lines.limit_ = limit;
    return lines;
}

std::optional<std::string> OriginalLines::line(int n) const {
    if (n < 1) return std::nullopt;
    if (!later_.empty()) {
        std::string bytes;
        try {
            if (ReadWholeFile(later_, bytes, limit_) == ReadResult::Ok) {
                OriginalLines read = AsRead(std::move(bytes));
                bytes_ = std::move(read.bytes_);
                encoding_ = read.encoding_;
            }
        } catch (const std::bad_alloc&) {
            // Named as the reader read them, then.
        }
        // Cleared after a failed read too: the file is tried once, and with no bytes every line is
        // then nothing.
        later_.clear();
    }
    if (n < cursorLine_) {
        cursorLine_ = 1;
        cursorAt_ = 0;
    }
    const auto endOf = [this](std::size_t from) {
        const std::size_t end = bytes_.find_first_of("\r\n", from);
        return end == std::string::npos ? bytes_.size() : end;
    };
    while (cursorLine_ < n && cursorAt_ < bytes_.size()) {
        std::size_t end = endOf(cursorAt_);
        if (end + 1 < bytes_.size() && bytes_[end] == '\r' && bytes_[end + 1] == '\n') ++end;
        cursorAt_ = end + 1;
        ++cursorLine_;
    }
    // A line end that closes the file starts no further line.
    if (cursorLine_ != n || cursorAt_ >= bytes_.size()) return std::nullopt;
    return ToUtf8(std::string_view(bytes_).substr(cursorAt_, endOf(cursorAt_) - cursorAt_),
                  encoding_);
}

void OriginalLines::refuse(int n, std::string why) {
    // Lets in one more than the limit, as the reader also names the line that exceeds it.
    if (refused_.size() > std::size_t(MaxRejectedLines)) return;
    refused_.emplace(n, std::move(why));
}

std::string OriginalLines::refusal(int n) const {
    const auto found = refused_.find(n);
    return found == refused_.end() ? std::string() : found->second;
}

} // namespace zor
