#pragma once
// "ui:color-swatch": numbers for palette colour names, so that a control
// picks its colour by an index (a band, a knob's colour choice) instead of
// by name. Filled once from the children that carry "is-color" ("index",
// "color") while the tree loads, and only read afterwards. Main thread.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Map.h"

#include <cstdint>

namespace zan {

class CColorSwatch : public CObject
{
public:
  CColorSwatch() = default;
  ~CColorSwatch() override = default;

  static CObject* createObject();

  // Enters every child with "is-color" in child order; a later child with
  // the same index replaces the earlier name.
  [[nodiscard]] CError* initChilds() override;

  // The name of index, or the empty name, which the palette answers with
  // its fallback colour.
  const CString& nameAt(int32_t index) const;
  const CMap<int32_t, CString>& entries() const { return mEntries; }

private:
  CMap<int32_t, CString> mEntries;
};

} // namespace zan
