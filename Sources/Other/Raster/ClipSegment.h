#pragma once
// Cutting a line segment to a rectangle (Cohen-Sutherland), for the strokes
// and the one-pixel polylines.

namespace zan {

// Edges included; left <= right and top <= bottom.
struct CClipBounds
{
  double left;
  double top;
  double right;
  double bottom;
};

// True when nothing of the segment lies inside; otherwise the ends are moved
// onto the rectangle where they lay outside it. A segment with a coordinate
// that is not a finite number, or whose cut ends would not be, lies nowhere.
bool clipSegment(const CClipBounds& bounds, double& x1, double& y1, double& x2, double& y2);

} // namespace zan
