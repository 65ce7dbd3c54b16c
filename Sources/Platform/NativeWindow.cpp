/*
 * Builds window events as lists of named, typed parameters, merges one loop round's redraw
 * rectangles into a single "paint" event, and holds the installed window system. The add methods
 * append through addParam, and find reads parameters back. CRedrawRequests::add grows one bounding
 * box until take turns it into a paint and clears it. windowSystem falls back to the headless
 * system while no system is set.
 */
#include "Sources/Platform/NativeWindow.h"

#include "Sources/Platform/HeadlessWindows.h"

#include <algorithm>
#include <cstring>

namespace zan {

namespace {

CWindowSystem* gSystem = nullptr;

} // namespace

namespace {

// Appends a parameter and returns it so the caller fills in the value field its kind uses;
// repeated names are kept as separate entries.
CWindowEventParam& addParam(std::vector<CWindowEventParam>& params, const char* name, CWindowEventParam::CKind kind)
{
  params.emplace_back();
  params.back().name = name;
  params.back().kind = kind;
  return params.back();
}

} // namespace

void CWindowEvent::addInt(const char* param, int64_t value)
{
  addParam(params, param, CWindowEventParam::CKind::kInt).intValue = value;
}

void CWindowEvent::addDouble(const char* param, double value)
{
  addParam(params, param, CWindowEventParam::CKind::kDouble).doubleValue = value;
}

void CWindowEvent::addText(const char* param, const std::string& value)
{
  addParam(params, param, CWindowEventParam::CKind::kText).text = value;
}

// With duplicate names, the earliest added wins.
const CWindowEventParam* CWindowEvent::find(const char* param) const
{
  for (const CWindowEventParam& p : params)
    if (p.name == param)
      return &p;
  return nullptr;
}

bool CRedrawRequests::add(const CPresentRect& rect)
{
  // An empty or negative rect neither starts nor grows the pending area.
  if (rect.width <= 0 || rect.height <= 0)
    return false;
  if (mPending) {
    // Bounding box of both: pending {0,0,10,10} plus {5,5,10,10} gives x1=y1=15, so {0,0,15,15}.
    const int32_t x0 = std::min(mDirty.x, rect.x);
    const int32_t y0 = std::min(mDirty.y, rect.y);
    const int32_t x1 = std::max(mDirty.x + mDirty.width, rect.x + rect.width);
    const int32_t y1 = std::max(mDirty.y + mDirty.height, rect.y + rect.height);
    mDirty = {x0, y0, x1 - x0, y1 - y0};
  } else {
    mDirty = rect;
  }
  mPending = true;
  return true;
}

bool CRedrawRequests::take(CWindowEvent& paint)
{
  if (!mPending)
    return false;
  mPending = false;
  paint.name = "paint";
  // A reused event loses its old parameters, so it carries only the four coordinates.
  paint.params.clear();
  paint.addDouble("x", mDirty.x);
  paint.addDouble("y", mDirty.y);
  paint.addDouble("width", mDirty.width);
  paint.addDouble("height", mDirty.height);
  return true;
}

CWindowSystem& windowSystem()
{
  if (gSystem != nullptr)
    return *gSystem;
  return headlessWindows();
}

void setWindowSystem(CWindowSystem* system)
{
  gSystem = system;
}

} // namespace zan
