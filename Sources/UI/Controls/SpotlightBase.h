#pragma once
// "ui:spotlight-base": an overlay that lightens what lies beneath it towards
// a palette colour ("color") with a Gaussian-like falloff around a centre, as
// if a lamp shone on the panel. The centre ("center-x", "center-y", shifted
// by "offset-x", "offset-y") and "radius" are percentages (of the window
// root's size with "use-window-size-center", of the spotlight's own position
// for the offsets, of its larger side for the radius) or layout units; the
// peak level L is the colour's opacity x "brightness", held within 0..1 of
// full strength. A 101-entry falloff table is rebuilt only when L changes.
// A spotlight without colour, or with a radius not above 0, draws nothing.
// init, the area update and prepare run on the main thread; draw on the tile
// workers, reading only the table, the geometry and the colour.

#include "Sources/UI/Views/View.h"

namespace zan {

class CColor;

class CSpotlightBase : public CView
{
public:
  static constexpr int32_t kTableSize = 101;
  // The strongest level: the colour itself.
  static constexpr double kFullLevel = 32768.0;

  CSpotlightBase() = default;
  ~CSpotlightBase() override = default;

  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;
  // The geometry after an area update, the table after a change of L.
  bool prepare() override;
  void draw(CSector* context) override;

  // Centre and radius from the attributes, afresh.
  void updateGeometry();

  // The colour it lights with (a palette colour, not owned); null for none.
  void setColor(const CColor* color) { mColor = color; }
  // Device pixels; the centre relative to the area's position.
  double centerX() const { return mCenterX; }
  double centerY() const { return mCenterY; }
  double radius() const { return mRadius; }
  // Entry i of the falloff table (100: the far level) and the L it was built for.
  double level(int32_t i) const { return mTable[i]; }
  double lastLevel() const { return mLastLevel; }

  static CObject* createObject();

private:
  // A percentage of reference, or layout units at the window scale; 0 for a
  // text that does not read as a number.
  double lengthOf(const char* name, double reference);

  double mTable[kTableSize] = {};
  double mBrightness = 0.0;
  double mCenterX = 0.0;
  double mCenterY = 0.0;
  double mAreaX = 0.0; // the area's position when prepared
  double mAreaY = 0.0;
  const CColor* mColor = nullptr;
  double mRadius = 0.0;
  double mLastLevel = -1.0;
  bool mGeometryDirty = true;
  bool mUseWindowSizeCenter = false;
  bool mLit = false; // prepare found something to draw
};

} // namespace zan
