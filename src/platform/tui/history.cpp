/*
 * Keeps up to kMaxEntries texts for each id in one map: add puts a text in front and drops an
 * equal older one, entries copies a list out, and global hands out the one shared store.
 */
#include "platform/tui/history.h"

#include <algorithm>

namespace zor::tui {

void HistoryStore::add(int id, std::string_view text) {
    if (text.find_first_not_of(' ') == std::string_view::npos) return;
    auto& list = lists_[id];
    auto same = std::find(list.begin(), list.end(), text);
    if (same != list.end()) list.erase(same);
    list.emplace_front(text);
    if (list.size() > kMaxEntries) list.pop_back();
}

std::vector<std::string> HistoryStore::entries(int id) const {
    auto it = lists_.find(id);
    if (it == lists_.end()) return {};
    return {it->second.begin(), it->second.end()};
}

HistoryStore& HistoryStore::global() {
    static HistoryStore store;
    return store;
}

} // namespace zor::tui
