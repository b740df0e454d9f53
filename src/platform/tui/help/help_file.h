#pragma once
// The help file: a text file of topics, each reached through one or more help context
// numbers, with cross references between them.
//
//   ; a comment line
//   .topic 5,6 Optional title
//   Text lines, shown as written. A cross reference is written {shown text:12};
//   "{{" and "}}" stand for single braces.
//
// The file is UTF-8 (or CP437 when it is not valid UTF-8); topics are kept as CP437.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

using HelpContext = std::uint16_t;

struct HelpReference {
    std::size_t line = 0;   // line of the topic
    std::size_t column = 0; // first character of the shown text
    std::size_t length = 0; // characters of the shown text
    HelpContext target = 0;
};

struct HelpTopic {
    std::string title;                     // CP437
    std::vector<std::string> lines;        // CP437, references replaced by their shown text
    std::vector<HelpReference> references; // in reading order
};

class HelpFile {
  public:
    // Reads the text of a help file. Malformed lines are taken as plain text; nothing in
    // the input can make this fail.
    static HelpFile Parse(std::string_view bytes);

    // Reads a file; false when it cannot be opened or read, or is larger than a help file.
    static bool Load(const std::string& path, HelpFile& out);
    static constexpr std::uint64_t kMaxFileBytes = 16u << 20;

    // The topic of a context, or nullptr when the file has none for it.
    const HelpTopic* find(HelpContext context) const;

    const std::vector<HelpTopic>& topics() const { return topics_; }
    const std::map<HelpContext, std::size_t>& index() const { return index_; }

    // Longer lines are cut.
    static constexpr std::size_t kMaxLine = 255;

  private:
    std::vector<HelpTopic> topics_;
    std::map<HelpContext, std::size_t> index_;
};

} // namespace zor
