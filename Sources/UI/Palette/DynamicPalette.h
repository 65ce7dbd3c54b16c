#pragma once
// "ui:dynamic-palette", the editor's one owner of named colours (at
// "ui.palette"). Views ask it for a colour by name and gradient position;
// it raises "dynamic-palette-updated" when its colours change.
//
// For now the registry holds plain colours of one ramp that their
// registrant owns; the palette's own colour objects, the palette blob and
// its cache replace them behind the same getColor. Main thread, except
// getColor, which tile workers call while the main thread changes nothing.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Other/Raster/Color.h"

namespace zan {

class CDynamicPalette : public CObject
{
public:
  CDynamicPalette();
  ~CDynamicPalette() override;

  // Fills the fallback colour.
  [[nodiscard]] CError* init() override;

  // The colour for name at position (0: first ramp, 1: last); never null.
  // An unknown name writes "Color not found: '<name>'" and gives the
  // fallback colour.
  const CColor* getColor(const CString& name, double position);
  // Enters color under name, and under hoverName when that is not empty; a
  // later registration of a name replaces the earlier. Not owned.
  void registerColor(const CColor* color, const CString& name, const CString& hoverName);
  // Raises "dynamic-palette-updated" to the listeners.
  [[nodiscard]] CError* notifyUpdated();

  const CColor& fallbackColor() const { return mFallback; }

  static CObject* createObject();

private:
  CMap<CString, const CColor*> mColors;
  CMap<CString, const CColor*> mHoverColors;
  CColor mFallback;
};

} // namespace zan
