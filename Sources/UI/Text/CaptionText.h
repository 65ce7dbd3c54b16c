#pragma once
// One line of text in a bitmap font, with inline image tags
// ("[IMG=" set "#" range [":" colour] "]"), an optional outline-and-shadow
// effect and alignment in a rectangle. A plain structure that views embed
// and drive: they set the fields, run layout after every change of text,
// font or scale, draw in their prepare step (main thread) and drawImages in
// their draw step (tile workers, several at once; it only reads entries).
// Font and view are not owned.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

class CColor;
class CFontObject;
class CImageLayer;
class CView;
struct CPrepareJob;
class CSector;

struct CCaptionEntry
{
  int32_t x;
  int32_t y; // the baseline for a glyph
  CPrepareJob* job;
};

struct CCaptionText
{
  // Layout: sets width and height of the text in pixels; precise keeps the
  // last glyph's advance to 1/1000 pixel instead of whole pixels.
  void layout(double& width, double& height, bool precise);
  // Prepare step: builds the entries and queues their renditions. False
  // without a font.
  bool draw();
  // Draw step: blits every entry whose rendition was produced.
  void drawImages(CSector* context) const;

  // Colour slots of the view (the names of its colour attributes).
  int32_t textSlot = 0;
  int32_t shadowSlot = -1; // negative: no outline and shadow
  CFontObject* font = nullptr;
  double rightGap = 0.0; // points
  CString text;
  int32_t alignH = -1; // 1 right, 0 centre, else left
  int32_t alignV = -1; // 1 bottom, 0 centre, else top
  double textWidth = 0.0;
  double textHeight = 0.0;
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
  double rightInset = 0.0;
  double scale = 1.0;
  CArray<CCaptionEntry, 4> entries;
  CView* view = nullptr;

private:
  // What nextGlyph read: a layer or none, whether it is an image, its
  // colour name, and the index of the last unit it consumed.
  struct Glyph
  {
    CImageLayer* layer = nullptr;
    bool isImage = false;
    CString colorName;
    int32_t last = 0;
  };
  void nextGlyph(int32_t index, Glyph& glyph) const;
  void drawPass(const CColor* color, double dx, double dy);
};

} // namespace zan
