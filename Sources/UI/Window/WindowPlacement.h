#pragma once
// Where windows go: the alignment offsets of a window opened from a view,
// the stored "winpos-" value, the screen under a point and the pointer's
// wrap-around at screen edges. Plain computations over the window system's
// screens (top-down points); the renderer applies them. Main thread only.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Platform/NativeWindow.h"

#include <cstdint>
#include <string>

namespace zan {

// Offsets of an alignment: dx, dy in the opener window's pixels, ex, ey in
// the new window's pixels (added to the anchor after scaling).
struct CAlignmentOffsets
{
  double dx = 0.0;
  double ex = 0.0;
  double dy = 0.0;
  double ey = 0.0;
};

// opener: the opener view's rectangle in its window; openerRoot and own: the
// widths and heights of the two root rectangles (pixels). "cursor" gives no
// offsets (the pointer decides); a name outside the eight fails.
[[nodiscard]] CError* alignmentOffsets(const CString& alignment, const CNativeRect& opener,
                                       const CNativeRect& openerRoot, const CNativeRect& own,
                                       CAlignmentOffsets& out);

// Exactly two blank-separated whole decimal integers; false otherwise.
bool parseStoredPosition(const std::string& value, int32_t& x, int32_t& y);
// The two coordinates to the nearest integers, halves away from zero.
std::string formatStoredPosition(double x, double y);

// The visible frame of the first screen whose frame holds the point.
bool screenRectAt(double x, double y, CNativeRect& visible);
// The visible frame of the main (first) screen; zero without screens.
CNativeRect mainScreenRect();

// The pointer moved to the opposite side when within 70 points of an edge
// of visible (by its extent less 140); false when it stays.
bool wrapAroundPoint(const CNativeRect& visible, double& x, double& y);

} // namespace zan
