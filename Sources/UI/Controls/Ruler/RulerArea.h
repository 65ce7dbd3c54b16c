#pragma once
// "ui:ruler-area": a view that shows the label captions of one or more
// rulers inside its own rectangle, so labels can stand outside a ruler's
// narrow strip. Each ruler that uses it keeps its own captions there
// (appends, fills and removes them on its layout) and hands over the box
// its labels take; the area takes the union of every ruler's box as its
// place and size, and owns, prepares and draws the captions, ruler by ruler
// in the order they first came. Colour slot 0 is named by "text-color".
// Class record: the view's own.
//
// Ownership: owns its captions (freed with the area); rulers are only
// compared, never followed, so each ruler calls release before it goes.
// Fonts and views the captions name are not owned.
// Threads: main thread, except draw, which tile workers run several at once;
// it only reads the entries prepare left.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/UI/Text/CaptionText.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>

namespace zan {

class CRuler;

// The smallest rectangle holding every box added, in window pixels. A box
// narrower or lower than 1e-5 is empty and changes nothing; an empty union
// lies at (0, 0).
struct CRulerLabelUnion
{
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;

  bool isEmpty() const { return isEmptyBox(width, height); }
  static bool isEmptyBox(double w, double h) { return w < 1e-5 || h < 1e-5; }
  void add(double bx, double by, double bw, double bh);
};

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

  // The captions of ruler, in its labels' order; an empty list the first
  // time. Another ruler's captions stay as they are.
  COwnedArray<CCaptionText>& captionsOf(const CRuler* ruler);
  // Keeps labels as the box of ruler's labels, then places the area on the
  // union of every ruler's box (fixed width and height, outer border left
  // and top) and redraws it whole.
  void fitLabels(const CRuler* ruler, const CRulerLabelUnion& labels);
  // Frees ruler's captions and forgets its box; the area fits the others'.
  void release(const CRuler* ruler);

  // Every caption, ruler by ruler; null beyond the last.
  int32_t captionCount() const;
  const CCaptionText* captionAt(int32_t index) const;

private:
  struct CRulerCaptions
  {
    const CRuler* ruler = nullptr;
    COwnedArray<CCaptionText> captions;
    CRulerLabelUnion labels;
  };

  CRulerCaptions* find(const CRuler* ruler);
  void fitAll();

  COwnedArray<CRulerCaptions> mRulers;
};

} // namespace zan
