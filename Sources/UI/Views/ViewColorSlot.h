#pragma once
// "ui:view-color-slot": a child of a view that names one colour slot of
// its parent's colour record ("color", "slot-index", "is-color-abs-path"),
// growing the slot list as needed. A parent sharing another view's record
// changes that record. Main thread only.

#include "Sources/Core/Objects/Object.h"

namespace zan {

class CView;

class CViewColorSlot : public CObject
{
public:
  CViewColorSlot();
  ~CViewColorSlot() override;

  [[nodiscard]] CError* init() override;

  static CObject* createObject();

private:
  CView* mParentView = nullptr;
};

} // namespace zan
