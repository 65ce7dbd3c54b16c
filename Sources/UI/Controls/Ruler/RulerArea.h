#pragma once
// "ui:ruler-area": a view that shows the label captions of one or more
// rulers inside its own rectangle, so labels can stand outside a ruler's
// narrow strip. The rulers that use it append, fill and remove its captions
// on their layout; the area only owns, prepares and draws them. Colour
// slot 0 is named by "text-color". Class record: the view's own.
//
// Ownership: owns its captions (freed with the area); fonts and views they
// name are not owned.
// Threads: main thread, except draw, which tile workers run several at once;
// it only reads the entries prepare left.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/UI/Text/CaptionText.h"
#include "Sources/UI/Views/View.h"

namespace zan {

class CRulerArea : public CView
{
public:
  CRulerArea() = default;
  ~CRulerArea() override = default;

  static CObject* createObject();

  // The view's init, then colour slot 0 named by "text-color".
  [[nodiscard]] CError* init() override;
  // Each caption's glyph pass; false at the first caption without a font.
  bool prepare() override;
  void draw(CSector* context) override;

  // Written directly by the rulers that use the area.
  COwnedArray<CCaptionText> captions;
};

} // namespace zan
