#pragma once
// "ui:style": a handful of switches turned into the drawing parameters the
// editor's views read through attribute references ("frame-spread",
// "is-shadow-hidden", "panel-color", ...). Three switches are visual-feature
// colours of the palette (FlatPanels, LargerPanelBorder, MeterInnerBorder:
// on while their brightness is above 0), three are the user's settings
// ("ui-shadows", "ui-spotlight", "ui-textures"). Whenever one changes the
// style sets its attributes again and redraws every open window. Main
// thread only.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/Target.h"

namespace zan {

class CDynamicColor;
class CDynamicPalette;
class CWindowSharedData;

class CStyle : public CObject
{
public:
  CStyle() = default;
  ~CStyle() override = default;

  static CObject* createObject();
  // CObject's names, then "ui-flat-panels", "ui-shadows", "ui-spotlight",
  // "ui-textures" and the event "palette-updated".
  static void initObjectClass(CObjectClass* record);

  // Binds the palette (its "dynamic-palette-updated" runs "palette-updated"),
  // the three feature colours and the window shared data.
  [[nodiscard]] CError* init() override;
  // Sets the derived attributes in their order, then asks every window of
  // the window list for a full redraw.
  [[nodiscard]] CError* update();

  // Each runs the update.
  [[nodiscard]] virtual CError* attrUiFlatPanels(CAttrValue& value);
  [[nodiscard]] virtual CError* attrUiShadows(CAttrValue& value);
  [[nodiscard]] virtual CError* attrUiSpotlight(CAttrValue& value);
  [[nodiscard]] virtual CError* attrUiTextures(CAttrValue& value);
  [[nodiscard]] virtual CError* onPaletteUpdated();

private:
  [[nodiscard]] CError* setDerived(bool flat, bool larger, bool meter, bool shadows, bool spotlight, bool textures);
  void redrawWindows();

  CTarget<CDynamicColor*> mFlatPanels;
  CTarget<CDynamicColor*> mLargerPanelBorder;
  CTarget<CDynamicColor*> mMeterInnerBorder;
  CTarget<CDynamicPalette*> mPalette;
  CTarget<CWindowSharedData*> mWindowSharedData;
};

} // namespace zan
