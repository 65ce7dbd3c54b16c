#pragma once
// "ui:global-settings": the user's preferences for how controls react
// (drag, wheel and fine-adjustment speeds, knob mode, tablet mode and a few
// switches). The editor has one, "ui.global-settings", whose attributes
// follow shared global attributes; controls read the fields through a
// CTarget. Each handler stores its attribute in the form the readers use,
// the three precisions as ready multipliers. Main thread only.

#include "Sources/Core/Objects/Object.h"

#include <cstdint>

namespace zan {

class CGlobalSettings : public CObject
{
public:
  CGlobalSettings() = default;
  ~CGlobalSettings() override = default;

  // The precisions map a slider value x in 0..1 (0 when not a number).
  static double dragPrecisionOf(double x);       // 0.05 * 0.02^x
  static double mouseWheelPrecisionOf(double x); // 0.2 * 0.025^x
  static double shiftKeyPrecisionOf(double x);   // 1 / (1.5 * (20/3)^x)

  // One handler per attribute; none fails.
  [[nodiscard]] virtual CError* attrDragPrecision(CAttrValue& value);
  [[nodiscard]] virtual CError* attrFramesPerSecond(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsCurveDragAddsPoints(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsEqAutoClick(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsMouseWheelOnLists(CAttrValue& value);
  [[nodiscard]] virtual CError* attrMouseWheelPrecision(CAttrValue& value);
  [[nodiscard]] virtual CError* attrRadialKnobMode(CAttrValue& value);
  [[nodiscard]] virtual CError* attrShiftKeyPrecision(CAttrValue& value);
  [[nodiscard]] virtual CError* attrShowKnobLabels(CAttrValue& value);
  [[nodiscard]] virtual CError* attrShowPresetSelector(CAttrValue& value);
  [[nodiscard]] virtual CError* attrShowVirtualKeyboard(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTabletMode(CAttrValue& value);

  static CObject* createObject();
  static void initObjectClass(CObjectClass* record);

  // The values before the definition data sets the attributes.
  double dragPrecision = 0.0;
  int32_t framesPerSecond = 0;
  bool isCurveDragAddsPoints = true;
  bool isEqAutoClick = false;
  bool isMouseWheelOnLists = false;
  bool radialKnobMode = false;
  bool showKnobLabels = true;
  bool showPresetSelector = false;
  bool showVirtualKeyboard = true;
  bool tabletMode = false;
  double mouseWheelPrecision = 0.0;
  double shiftKeyPrecision = 0.0;
};

} // namespace zan
