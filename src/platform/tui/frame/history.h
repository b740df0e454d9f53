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

#include "platform/tui/frame/window.h"
#include "platform/tui/widgets/input_line.h"
#include "platform/tui/widgets/list_viewer.h"

namespace zor::tui {

// The small button right of an input line that opens the list of its earlier entries.
// A click on it, or Down in the input line, drops the list down below the line; Enter or a
// double click takes an entry, Escape leaves the line as it was. The line's text is recorded
// in list historyId when the dialog ends with any command but Cancel (cmRecordHistory).
class History : public View {
  public:
    History(const Rect& bounds, InputLine* link, int historyId);

    void draw() override;
    void handleEvent(Event& event) override;
    Palette getPalette() const override;
    // Opens the list; true when an entry was taken.
    bool open();
    void record();

    InputLine* link;
    int historyId;
    HistoryStore* store = &HistoryStore::global();
};

// The drop-down list (a window so it can take the focus, with a scroll bar).
class HistoryWindow : public Window {
  public:
    HistoryWindow(const Rect& bounds, std::vector<std::string> entries);
    Palette getPalette() const override;
    void handleEvent(Event& event) override;
    std::string selection() const;

    StringListViewer* viewer = nullptr;
};

} // namespace zor::tui
