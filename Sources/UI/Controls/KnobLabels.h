#pragma once
// "ui:knob-labels": the value texts on an arc around a knob, over a
// background picture, while the knob shows them. It owns the value list
// ".scale" (its titles are the texts) and one caption per value, made from
// the run-time template "label-tag" and named "label", placed on a circle
// of "label-radius" units around the knob's centre: clockwise over 252
// degrees from the lower left, the gap centred at the bottom. With
// "use-small-circles" only every third value gets a caption and the
// background is not drawn.
//
// Ownership: the captions are children (the object tree owns them; the
// list only points at them). Threads: main thread, except draw.

#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Controls/Picture.h"

#include <cstdint>

namespace zan {

class CCaption;
class CValueList;

class CKnobLabels : public CPicture
{
public:
  CKnobLabels();
  ~CKnobLabels() override;

  static CObject* createObject();
  // The view's names, then "scale-values-change".
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  // Binds ".scale" and builds the captions.
  [[nodiscard]] CError* initChilds() override;
  // The picture's handler, then the captions are placed again.
  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;
  // No background with small circles.
  void draw(CSector* context) override;

  // The values changed: the captions are rebuilt and placed.
  [[nodiscard]] virtual CError* onScaleValuesChange();
  // Rebuilds the captions when the values changed, then places them.
  [[nodiscard]] CError* updateLabels();

  // One entry per value; null where no caption is shown.
  const CArray<CCaption*, 16>& labels() const { return mLabels; }

private:
  bool mDirty = false;
  double mCenterX = 0.0;
  double mCenterY = 0.0;
  CArray<CCaption*, 16> mLabels;
  double mRadius = 0.0;
  CTarget<CValueList*> mScale;
  bool mSmallCircles = false;
};

} // namespace zan
