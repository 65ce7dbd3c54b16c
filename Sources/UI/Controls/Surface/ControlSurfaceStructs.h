#pragma once
// The control surface's records (points, layers, pending moves, band states
// and band colours) and the small rules they follow, as free functions so
// they can be checked alone: the layer's even spread, the display order,
// the "add-band-auto-types" rules and integer values of UI parameters.
// Plain data owned by the surface; main thread only, except that painting
// threads read band colours that prepare built.

#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceExtern.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zan {

class CColorSwatch;
class CMinMax;

// The relative tolerance the surface compares positions and colours with.
constexpr double kSurfaceTolerance = 2.2204461e-16;

// |a - b| > (|a| + |b|) x tolerance.
bool surfaceValuesDiffer(double a, double b);
// An integer value read from a UI parameter: rounded half away from zero.
int32_t surfaceRound(double v);

// Where the points of a layer of n start and how far apart they are: one
// point (or none) in the middle, else 0 to 1 in n - 1 steps.
void layerSpread(int32_t n, double& start, double& step);

// One "add-band-auto-types" rule: a new band whose x, as a plain value
// rounded half away from zero, lies in low..high takes filterMode.
struct CAutoType
{
  int32_t filterMode = 0;
  int32_t low = 0;
  int32_t high = 0;
};
// The text in triples "low,high,mode" (pieces trimmed, empty ones skipped);
// an incomplete last triple is ignored. Appends to rules.
void parseAutoTypes(const CString& text, std::vector<CAutoType>& rules);
// The mode of the first rule holding value, 0 when none does.
int32_t autoTypeFor(const std::vector<CAutoType>& rules, double plainValue);

// Indices 0 .. keys.size() - 1 in ascending key order, equal keys in index
// order.
void sortedOrder(const std::vector<double>& keys, std::vector<int32_t>& order);

class CControlSurfaceStructs : public CControlSurfaceExtern
{
public:
  // A point: layer index and point index, -1 for none.
  struct CPointRef
  {
    int32_t layer = -1;
    int32_t point = -1;
    bool isValid() const { return layer >= 0 && point >= 0; }
    bool operator==(const CPointRef& o) const { return layer == o.layer && point == o.point; }
    bool operator!=(const CPointRef& o) const { return !(*this == o); }
  };

  // One point (band).
  struct CPointData
  {
    double bw = 0.0;
    uint32_t labelBase = '1';
    int32_t colorIndex = 0;
    int32_t dragIndex = 0;
    int32_t filterMode = -1;
    double dyn = 0.0;
    // (1 + s^2)^(-1/4) for the graph's slope s at the point, glued mode.
    double slopeFactor = 1.0;
    // The graph's response at x (normalised y), glued mode.
    double curveValue = 0.0;
    int32_t kind = 0; // 0 point, 3 anchor
    uint8_t isFixedX = 0;
    uint8_t isFixedY = 0;
    uint8_t isCursorPending = 0;
    // Clamped to 0..1: drawn, hit and coloured here.
    double baseX = 0.0;
    double baseY = 0.0;
    // Unclamped: written to the parameters from here.
    double liveX = 0.0;
    double liveY = 0.0;
  };

  enum Slot : int32_t
  {
    kParamCount,
    kParamXY,
    kParamX,
    kParamY,
    kParamBW,
    kParamDyn,
    kParamFilterMode,
    kParamPrevFilterMode,
    kParamSel,
    kParamHover,
    kParamReset,
    kParamFreeformDrawing,
    kParamHidePoints,
    kParamSlotCount
  };
  // The names of the layer's UI-parameter children, in slot order.
  static const char* const kParamSlotNames[kParamSlotCount];
  // The slot of a child name, -1 for any other.
  static int32_t paramSlotOf(const CString& name);

  // The surface's record of one layer.
  struct CLayerData
  {
    CString name;
    CTarget<CColorSwatch*> colorSwatch;
    uint8_t isColorSwatchSet = 0;
    CPointData defaultPoint;
    CString filterModeValueList;
    double freeformDistanceThreshold = 0.05;
    int32_t freeformPointCount = 60;
    bool isInactive = false;
    bool isDragSegments = false;
    bool isEditable = false;
    bool isFreeformDrawing = false;
    bool isPointsHidden = false;
    bool isSorted = false;
    bool isVertical = false;
    bool isVisible = true;
    CString linkedLayer;
    double minDistance = -1.0;
    CTarget<CMinMax*> rangeX;
    CTarget<CMinMax*> rangeY;
    CTarget<CMinMax*> rangeYAlt;
    int32_t pointCount = 0;
    // Grown on demand (from defaultPoint); may hold records past pointCount.
    std::vector<std::unique_ptr<CPointData>> points;
    // Point indices in display order.
    std::vector<int32_t> sortedOrder;
    CUIParam* params[kParamSlotCount] = {};

    CUIParam* param(int32_t slot) const { return params[slot]; }
  };

  // A pending relative move of a point (normalised parameter values).
  struct CPointMove
  {
    double dx = 0.0;
    double dy = 0.0;
    uint8_t moveX = 0;
    uint8_t moveY = 0;
    CPointRef ref;
  };

  // A slider's state when last drawn.
  struct CBandState
  {
    double x = 0.0;
    double y = 0.0;
    CPointRef ref;
    uint8_t isHovered = 0;
    uint8_t isSelected = 0;
  };

  // A band's colour and what it was made from.
  struct CBandColor
  {
    CColor color;
    const CColor* modifier = nullptr;
    uint32_t modifierChangeCount = 0;
    uint8_t normalise = 0;
    uint8_t isBuilt = 0;
    double input[3] = {0.0, 0.0, 0.0};
    // How many times the ramp was rebuilt.
    uint32_t builds = 0;

    // rgb 0..1; normalised to equal luminance when asked; with a modifier
    // the hue is rgb's plus the modifier's, saturation, value and opacity
    // the modifier's. Equal inputs keep the colour.
    void update(const double rgb[3], const CColor* modifierColor, bool normaliseLuminance);
  };

  // A displayed point: its position and hit rectangle (x, y, width,
  // height) in pixels from the surface's area origin; ix, iy where its
  // image is drawn (window pixels).
  struct CDisplayPoint
  {
    double x = 0.0;
    double y = 0.0;
    double rect[4] = {0.0, 0.0, 0.0, 0.0};
    CPointRef ref;
    CString colorName;
    int32_t ix = 0;
    int32_t iy = 0;
    int32_t imageBase = 0;
    uint8_t isAnchorLine = 0;
    uint8_t isEndPoint = 0;
    // The band is off: swatch colour 0 and no band colour.
    uint8_t isUncolored = 0;
    // The unclamped position lies inside the plane.
    uint8_t isInRange = 0;
  };

  // A segment between two neighbouring points of a layer dragging segments;
  // the polyline in window pixels.
  struct CDisplaySegment
  {
    CPointRef from;
    CPointRef to;
    // Colour slot 2 on an editable layer, else 3.
    int32_t colorSlot = 2;
    double line[4] = {0.0, 0.0, 0.0, 0.0};
  };

  // A slider's track: the rectangle redrawn when only that slider changed
  // (from the area origin), its ends and knob in window pixels.
  struct CSliderTrack
  {
    CLayoutRect trackRect;
    int32_t imageBase = 100;
    int32_t nearEnd[2] = {0, 0};
    int32_t farEnd[2] = {0, 0};
    int32_t knobPos[2] = {0, 0};
    int32_t clipSlot = -1;
    CPointRef ref;
  };
};

} // namespace zan
