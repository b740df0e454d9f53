#pragma once
// Groups of choices: radio buttons and check boxes.
#include "platform/tui/core/view.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zor::tui {

// Items are laid out in columns of as many rows as the view is high. The arrows move
// between items, Space and a click press one, and an item's ~x~ letter (with Alt, or alone
// where no input line has the focus) selects the cluster and presses that item.
class Cluster : public View {
  public:
    Cluster(const Rect& bounds, std::vector<std::string> items); // CP437 with ~x~

    void handleEvent(Event& event) override;
    void setState(std::uint16_t flag, bool enable) override;
    Palette getPalette() const override;

    virtual bool mark(int item) const = 0;
    virtual void press(int item) = 0;
    // Arrow keys move the focused item; radio buttons also choose it.
    virtual void movedTo(int /*item*/) {}
    int itemCount() const { return static_cast<int>(items.size()); }
    // The item shown at a point in view coordinates, or -1.
    int itemAt(Point p) const;

    std::vector<std::string> items;
    std::uint32_t value = 0;
    int sel = 0; // the focused item

  protected:
    void drawBox(const char* icon, unsigned char marker);

  private:
    int column(int item) const;
    int row(int item) const { return size.y > 0 ? item % size.y : 0; }
    void select(int item);
};

// value is the number of the chosen item.
class RadioButtons : public Cluster {
  public:
    using Cluster::Cluster;
    void draw() override;
    void setState(std::uint16_t flag, bool enable) override;
    bool mark(int item) const override { return static_cast<int>(value) == item; }
    void press(int item) override;
    void movedTo(int item) override;
    void setValue(int item);
};

// value holds one bit per item, item 0 in bit 0.
class CheckBoxes : public Cluster {
  public:
    using Cluster::Cluster;
    void draw() override;
    bool mark(int item) const override { return item < 32 && ((value >> item) & 1U); }
    void press(int item) override;
};

} // namespace zor::tui
