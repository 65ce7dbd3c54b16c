/*
 * Computes window placement values: alignmentOffsets turns an alignment name and three rectangles
 * into four offsets, parseStoredPosition and formatStoredPosition convert a position to and from a
 * two-integer string, and screenRectAt, mainScreenRect and wrapAroundPoint look up a visible frame
 * in the window system's screen list or move a point across one. The functions share no state, and
 * each screen query asks windowSystem() for the list again.
 */
#include "Sources/UI/Window/WindowPlacement.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zan {

namespace {

constexpr double kWrapBand = 70.0;

bool readWholeInt(const std::string& piece, int32_t& out)
{
  // Callers pass non-empty pieces, since parseStoredPosition never stores an empty one, so
  // piece[0] is in range; a lone sign leaves no digits and fails.
  size_t i = (piece[0] == '-' || piece[0] == '+') ? 1 : 0;
  if (i == piece.size())
    return false;
  for (size_t k = i; k < piece.size(); ++k)
    if (piece[k] < '0' || piece[k] > '9')
      return false;
  // strtoll reports overflow only through errno, so it is cleared first; the range check then
  // rejects, for example, "3000000000".
  errno = 0;
  const long long v = std::strtoll(piece.c_str(), nullptr, 10);
  if (errno != 0 || v < INT32_MIN || v > INT32_MAX)
    return false;
  out = int32_t(v);
  return true;
}

// A coordinate past the band at either end jumps by the extent less twice
// the band; a moved one lies outside the other band.
bool wrapAxis(double start, double extent, double& v)
{
  // Example with start 0 and extent 1000: v = 950 lies past 930 and becomes 950 - 1000 + 140 = 90;
  // v = 20 lies below 70 and becomes 20 + 860 = 880.
  if (v > start + extent - kWrapBand) {
    v = v - extent + 2 * kWrapBand;
    return true;
  }
  if (v < start + kWrapBand) {
    v = v + extent - 2 * kWrapBand;
    return true;
  }
  return false;
}

} // namespace

CError* alignmentOffsets(const CString& alignment, const CNativeRect& o, const CNativeRect& r, const CNativeRect& p,
                         CAlignmentOffsets& out)
{
  out = CAlignmentOffsets();
  if (alignment == "bottom" || alignment == "cursor")
    return nullptr;
  if (alignment == "bottom-center") {
    // Example: r.width 800, o.x 100 and p.width 300 give dx 300 and ex -150, so the new window's
    // middle sits at the opener root's middle.
    out.dx = r.width / 2 - o.x;
    out.ex = -p.width / 2;
  } else if (alignment == "bottom-local-center") {
    out.dx = o.width / 2;
    out.ex = -p.width / 2;
  } else if (alignment == "center") {
    out.dx = r.width / 2 - o.x;
    out.ex = -p.width / 2;
    out.dy = r.height / 2 - (o.y + o.height);
    out.ey = -p.height / 2;
  } else if (alignment == "center-overlay") {
    out.dx = o.width / 2;
    out.ex = -p.width / 2;
    out.dy = o.height / 2;
    out.ey = -p.height / 2;
  } else if (alignment == "left") {
    out.dx = -o.x;
    out.ex = -p.width;
    out.dy = -(o.y + o.height);
  } else if (alignment == "right") {
    out.dx = r.width - o.x;
    out.dy = -(o.y + o.height);
  } else {
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CWindow_createWindow_InvalidWinAlign Invalid window alignment '%1'",
                         alignment);
  }
  return nullptr;
}

bool parseStoredPosition(const std::string& value, int32_t& x, int32_t& y)
{
  std::vector<std::string> pieces;
  size_t i = 0;
  // Splits on single spaces, so leading, trailing and repeated spaces make no empty pieces: " 12
  // -4 " parses to 12 and -4.
  while (i < value.size()) {
    while (i < value.size() && value[i] == ' ')
      ++i;
    const size_t start = i;
    while (i < value.size() && value[i] != ' ')
      ++i;
    if (i > start)
      pieces.push_back(value.substr(start, i - start));
  }
  if (pieces.size() != 2)
    return false;
  int32_t px = 0;
  int32_t py = 0;
  if (!readWholeInt(pieces[0], px) || !readWholeInt(pieces[1], py))
    return false;
  x = px;
  y = py;
  return true;
}

std::string formatStoredPosition(double x, double y)
{
  return std::to_string(std::lround(x)) + " " + std::to_string(std::lround(y));
}

bool screenRectAt(double x, double y, CNativeRect& visible)
{
  for (const CNativeScreen& s : windowSystem().screens()) {
    const CNativeRect& f = s.frame;
    // Frames are half-open: a point on a frame's right or bottom edge does not belong to that
    // screen.
    if (x >= f.x && x < f.x + f.width && y >= f.y && y < f.y + f.height) {
      visible = s.visibleFrame;
      return true;
    }
  }
  return false;
}

CNativeRect mainScreenRect()
{
  const std::vector<CNativeScreen> screens = windowSystem().screens();
  return screens.empty() ? CNativeRect() : screens[0].visibleFrame;
}

bool wrapAroundPoint(const CNativeRect& visible, double& x, double& y)
{
  // Both axes are computed before they are combined, so y is still wrapped when x has already
  // moved; a direct || would skip it.
  const bool movedX = wrapAxis(visible.x, visible.width, x);
  const bool movedY = wrapAxis(visible.y, visible.height, y);
  return movedX || movedY;
}

} // namespace zan
