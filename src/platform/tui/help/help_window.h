#pragma once
// The help window: one topic of the help file at a time, with its cross references.
#include "platform/tui/frame/window.h"
#include "platform/tui/help/help_file.h"
#include "platform/tui/widgets/list_viewer.h"

#include <vector>

namespace zor::tui {

// Tab and Shift+Tab choose a reference, Enter or a click follows it, Backspace returns to
// the topic before.
class HelpViewer : public Scroller {
  public:
    HelpViewer(const Rect& bounds, ScrollBar* hScrollBar, ScrollBar* vScrollBar,
               const zor::HelpFile& file, std::uint16_t context);

    void draw() override;
    void handleEvent(Event& event) override;
    Palette getPalette() const override;

    void showTopic(std::uint16_t context);
    void follow(int reference);
    bool back();

    std::uint16_t context() const { return context_; }
    int selected() const { return selected_; }
    const zor::HelpTopic& topic() const { return *topic_; }

  private:
    void selectReference(int reference);
    int referenceAt(Point local) const;
    const zor::HelpFile& file_;
    const zor::HelpTopic* topic_ = nullptr;
    zor::HelpTopic missing_;
    std::uint16_t context_ = 0;
    int selected_ = -1;
    std::vector<std::uint16_t> history_;
};

class HelpWindow : public Window {
  public:
    HelpWindow(const Rect& bounds, zor::HelpFile file, std::uint16_t context);

    void handleEvent(Event& event) override;
    Palette getPalette() const override;

    HelpViewer* viewer = nullptr;

  private:
    zor::HelpFile file_;
};

} // namespace zor::tui
