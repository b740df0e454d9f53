#pragma once
// The status line: key entries chosen by help-context range.
#include "platform/tui/core/view.h"

#include <string>
#include <vector>

namespace zor::tui {

// An entry without text has a key only.
struct StatusItem {
    std::string text; // CP437, ~x~ highlighted
    KeyCode keyCode = kbNoKey;
    Command command = 0;
};

// The entries used while the help context is within [min, max].
struct StatusDef {
    std::uint16_t min = 0;
    std::uint16_t max = 0xFFFF;
    std::vector<StatusItem> items;
};

class StatusLine : public View {
  public:
    StatusLine(const Rect& bounds, std::vector<StatusDef> defs);

    void draw() override;
    void handleEvent(Event& event) override;
    Palette getPalette() const override;
    // Picks the definition for the current help context; redraws when it changed.
    void update();
    // The command of the first entry of the current definition whose key is key and whose
    // command is enabled, or 0.
    Command commandForKey(KeyCode key) const;
    // The entry shown at a screen column, or null.
    const StatusItem* itemAt(Point global) const;
    virtual std::string hint(std::uint16_t helpCtx);

    std::vector<StatusDef> defs;
    const StatusDef* currentDef = nullptr;

  private:
    std::uint16_t ctx_ = 0xFFFF;
    const StatusItem* pressed_ = nullptr;
};

} // namespace zor::tui
