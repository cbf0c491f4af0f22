#pragma once
// Plain identifiers and geometry shared by the desktop facilities. Ids are
// opaque numbers; 0 always means "none".

#include <cstdint>

namespace zuvo::os {

using WindowId = std::uint64_t;   // a top-level or child window handle
using ProcessId = std::uint32_t;
using ElementId = std::uint64_t;  // a UI Automation element

inline constexpr WindowId kNoWindow = 0;

// Screen coordinates in pixels, as UI Automation reports them.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace zuvo::os
