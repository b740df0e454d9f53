/*
 * Value arithmetic on cell positions and areas, usable in constant expressions. Because the far
 * corner is exclusive, sizes are plain differences and rectangles sharing an edge do not overlap.
 */
#pragma once
// Points and rectangles in character cells. A rectangle holds a (inclusive) to b (exclusive).
#include <algorithm>

namespace zor::tui {

struct Point {
    int x = 0;
    int y = 0;
    constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    constexpr Point& operator+=(Point o) { return *this = *this + o; }
    constexpr Point& operator-=(Point o) { return *this = *this - o; }
    constexpr bool operator==(const Point&) const = default;
};

struct Rect {
    Point a;
    Point b;
    constexpr Rect() = default;
    constexpr Rect(int ax, int ay, int bx, int by) : a{ax, ay}, b{bx, by} {}
    constexpr Rect(Point pa, Point pb) : a(pa), b(pb) {}

    constexpr int width() const { return b.x - a.x; }
    constexpr int height() const { return b.y - a.y; }
    constexpr Point size() const { return {b.x - a.x, b.y - a.y}; }
    // Crossed corners count as empty too, so a negative width or height needs no separate test.
    constexpr bool empty() const { return a.x >= b.x || a.y >= b.y; }
    constexpr bool contains(Point p) const {
        // For (0, 0, 80, 25) the last cell inside is (79, 24).
        return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y;
    }
    constexpr Rect& move(int dx, int dy) {
        a += {dx, dy};
        b += {dx, dy};
        return *this;
    }
    constexpr Rect& grow(int dx, int dy) {
        // Both corners move, so the width changes by twice dx: 10 wide grown by 1 is 12, by -1 it
        // is 8.
        a -= {dx, dy};
        b += {dx, dy};
        return *this;
    }
    // This rectangle cut to the part it shares with r.
    constexpr Rect& intersect(const Rect& r) {
        // Without overlap the corners cross: columns 0 to 5 cut with 8 to 10 give a.x 8 and b.x 5,
        // which empty() reports.
        a.x = std::max(a.x, r.a.x);
        a.y = std::max(a.y, r.a.y);
        b.x = std::min(b.x, r.b.x);
        b.y = std::min(b.y, r.b.y);
        return *this;
    }
    // The smallest rectangle covering both.
    constexpr Rect& unite(const Rect& r) {
        a.x = std::min(a.x, r.a.x);
        a.y = std::min(a.y, r.a.y);
        b.x = std::max(b.x, r.b.x);
        b.y = std::max(b.y, r.b.y);
        return *this;
    }
    constexpr bool operator==(const Rect&) const = default;
};

} // namespace zor::tui
