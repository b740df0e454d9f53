#pragma once
// Earlier entries of input lines, kept per history number for the whole run.
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zor::tui {

class HistoryStore {
  public:
    static constexpr std::size_t kMaxEntries = 20;

    // Puts `text` at the front of list `id`; an equal older entry moves up instead of
    // doubling, blank texts are not kept.
    void add(int id, std::string_view text);
    // Newest first.
    std::vector<std::string> entries(int id) const;
    void clear() { lists_.clear(); }

    // The store every history list of the program shares.
    static HistoryStore& global();

  private:
    std::map<int, std::deque<std::string>> lists_;
};

} // namespace zor::tui
