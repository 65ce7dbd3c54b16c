// Area updates, content size, scrolling, highlight areas, prepare and draw
// of the text view. Prepare (main thread) turns the visible lines into
// prepared layers at integer positions; draw (tile workers) only blits them.

#include "Sources/UI/Text/TextView.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/ViewColors.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

// Narrows the 64-bit result of roundHalfAwayToInt64 to int32; prepare uses it for the dynamic-list
// arrow's position.
int32_t textRoundToInt(double v)
{
  return int32_t(roundHalfAwayToInt64(v));
}

// Pixel size of a layer: (size + extra size) * scale * inverseScale, truncated toward zero. For
// example, width 10, extra 2, scale 2 and inverseScale 0.5 give 12.
void layerPixelSize(const CImageLayer& layer, double scale, int32_t& w, int32_t& h)
{
  w = int32_t(std::trunc((layer.width + layer.extraWidth) * scale * layer.inverseScale));
  h = int32_t(std::trunc((layer.height + layer.extraHeight) * scale * layer.inverseScale));
}

// Trims from the end or appends new elements until the count equals n. Kept elements hold their
// old contents, so callers must reset every field they read. Any n of zero or less empties the
// array.
template <class R>
void resizeOwned(COwnedArray<R>& array, int32_t n)
{
  while (array.count() > n)
    array.removeAt(array.count() - 1);
  while (array.count() < n)
    array.addNew();
}

} // namespace

// Area update ------------------------------------------------------------------------

CError* CTextView::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  // The base view updates its area first, and its error is passed on with this view's name.
  if (CError* e = CView::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  CViewArea* a = area();
  // Inner borders in the order left, right, top, bottom, matching the layout's Border fields
  // below.
  const double borders[4] = {a->value(CViewArea::kInnerLeft), a->value(CViewArea::kInnerRight),
                             a->value(CViewArea::kInnerTop), a->value(CViewArea::kInnerBottom)};
  if (layoutValueDiffers(borders[0], mLayout->BorderLeft) || layoutValueDiffers(borders[1], mLayout->BorderRight) ||
      layoutValueDiffers(borders[2], mLayout->BorderTop) || layoutValueDiffers(borders[3], mLayout->BorderBottom)) {
    mLayout->BorderLeft = borders[0];
    mLayout->BorderRight = borders[1];
    mLayout->BorderTop = borders[2];
    mLayout->BorderBottom = borders[3];
    // The whole layout is invalidated only when at least one border actually changed.
    mLayout->invalidateAll();
  }
  double textWidth = 0.0;
  double textHeight = 0.0;
  mLayout->getTextSize(textWidth, textHeight);
  // A mMaxTextHeight above 1 makes the view's height follow its text, re-set only when the text
  // height changed. For example, text height 60 at scale 2 gives h 30; with a maximum of 40, 30 <
  // 48, so the height becomes 30.3. An h of 50 yields the maximum, 40.
  if (mMaxTextHeight > 1.0 && layoutValueDiffers(textHeight, mLastTextHeight)) {
    mLastTextHeight = textHeight;
    const double h = textHeight / windowScale();
    if (CError* e = setAttrDouble("height", h < mMaxTextHeight + 8.0 ? h + 0.3 : mMaxTextHeight, true))
      return ZAN_ERROR_PASS(e, getFullName());
    markContentChanged();
  }
  const CLayoutRect& r = a->totalRect();
  // The wrap width and the available height follow the total rect, and each change marks the
  // content as changed.
  if (layoutValueDiffers(r.width, mLayout->WrapWidth)) {
    mLayout->setWrapWidth(r.width);
    markContentChanged();
  }
  if (layoutValueDiffers(r.height, mLayout->AvailableHeight)) {
    mLayout->setAvailableHeight(r.height);
    markContentChanged();
  }
  // Clip areas for hover, selection and caret are refreshed on every area update.
  updateHighlightAreas();
  // Edit box and keyboard requests are deferred to here. Each flag is cleared before its open
  // call, so a failing open is not retried on the next update.
  if (mIsEditBoxRequested) {
    mIsEditBoxRequested = false;
    if (CError* e = openEditBox())
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (mIsVirtualKeyboardRequested) {
    mIsVirtualKeyboardRequested = false;
    if (CError* e = openVirtualKeyboard())
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

// Content size and scrolling ---------------------------------------------------------

CError* CTextView::updateCompactSize()
{
  double textWidth = 0.0;
  double textHeight = 0.0;
  mLayout->getTextSize(textWidth, textHeight);
  const double scale = windowScale();
  // Width is reported only for unwrapped text. Editable text gets 2 extra pixels, the width of the
  // caret clip set in updateHighlightAreas.
  if (!mIsTextWrapped) {
    const double width = textWidth + (mLayout->IsReadOnly ? 0.0 : 2.0);
    if (CError* e = setAttrDouble("compact-width", width / scale, true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  // Height is rounded up in pixels before scaling: 20.2 at scale 2 gives 21 / 2 = 10.5.
  if (CError* e = setAttrDouble("compact-height", std::ceil(textHeight) / scale, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateScrollRatios())
    return ZAN_ERROR_PASS(e, getFullName());
  // A height that follows the text is set by the area update, which a
  // fixed height alone would not bring on again.
  if (mMaxTextHeight > 1.0 && layoutValueDiffers(textHeight, mLastTextHeight))
    requestAreaRedraw();
  // When the caret's line exists, highlights and caret are invalidated both before and after
  // refreshCaret, so the old and the new caret positions are repainted.
  if (mLayout->findLine(mLayout->Caret.LineY, true)) {
    updateHighlightAreas();
    mLayout->invalidateCaretAt(mLayout->Caret);
    mLayout->refreshCaret();
    updateHighlightAreas();
    mLayout->invalidateCaretAt(mLayout->Caret);
  }
  // Until mScrollToSelectionUntil passes, each size update re-centres mScrollParagraph, leaving
  // alone any paragraph that starts in the top pixel.
  if (mScrollToSelectionUntil > getTime())
    if (CError* e = scrollToParagraph(1.0))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTextView::updateScrollRatios()
{
  CViewArea* a = area();
  // Nothing happens without an area, without scrolling, or while the visible height is below one
  // pixel.
  if (!a || !isScrollable() || a->clipRect().height < 1.0)
    return nullptr;
  const CLayoutRect& visible = a->clipRect();
  // Content size is the text plus the inner borders, rounded half away.
  const double cw = roundHalfAway(mLayout->TextWidth + a->value(CViewArea::kInnerLeft) + a->value(CViewArea::kInnerRight));
  const double ch = roundHalfAway(mLayout->TextHeight + a->value(CViewArea::kInnerTop) + a->value(CViewArea::kInnerBottom));
  struct Axis
  {
    double visible;
    double content;
    const char* offset;
    const char* ratio;
  };
  const Axis axes[2] = {{visible.width, cw, "offset-x", "ratio-x"}, {visible.height, ch, "offset-y", "ratio-y"}};
  for (const Axis& axis : axes) {
    // The ratio is the visible size over the content size, clamped to [0, 1]; above 0.99 it snaps
    // to 1, and content of 1 pixel or less gives 1. For example, 300 visible over 1200 content
    // gives 0.25, so any offset above 0.75 is pulled back to 0.75.
    double ratio = axis.content > 1.0 ? axis.visible / axis.content : 1.0;
    ratio = std::max(0.0, std::min(1.0, ratio));
    if (ratio > 0.99)
      ratio = 1.0;
    // The offset is clamped before the new ratio is written, so offset + ratio never exceeds 1.
    if (getAttrDouble(axis.offset) > 1.0 - ratio)
      if (CError* e = setAttrDouble(axis.offset, 1.0 - ratio, true))
        return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = setAttrDouble(axis.ratio, ratio, true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (CView* bar = findScrollerBar()) {
    const double scale = windowScale();
    // Step is one line pitch as a fraction of the visible height. For example, modifier 3 at scale
    // 2 gives round(3) * 2 = 6; ascent plus descent 17.4 rounds up to 18; the sum 24 over 300
    // visible gives 0.08.
    const double step = (2.0 * roundHalfAway(mLayout->LineHeightModifier * 0.5 * scale) +
                         std::ceil(mLayout->FontAscent + mLayout->FontDescent)) /
                        visible.height;
    if (CError* e = bar->setAttrDouble("scroll-step-size", step, true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  // The scroller is refreshed only after both axes' attributes are written.
  if (CError* e = updateScroller())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTextView::revealSelectedParagraph()
{
  // Scrolls to the selected paragraph with no top-pixel exemption.
  mScrollParagraph = mLayout->SelectedParagraph;
  return scrollToParagraph(0.0);
}

CError* CTextView::scrollToParagraph(double onlyBelowTop)
{
  CViewArea* a = area();
  // A negative mScrollParagraph, a missing area or a total height under one pixel does nothing.
  if (mScrollParagraph < 0 || !a || a->totalRect().height < 1.0)
    return nullptr;
  // Without scroll support the ratio counts as 1, so every offset clamps to 0.
  const double r = a->hasScrollSupport() ? a->value(CViewArea::kRatioY) : 1.0;
  double offset;
  // An index at or past the paragraph count scrolls to the very bottom, 1 - ratio.
  if (mScrollParagraph >= mLayout->paragraphCount()) {
    offset = 1.0 - r;
  } else {
    const TextParagraph& p = mLayout->paragraphAt(mScrollParagraph);
    const TextParagraph& next = mLayout->paragraphAt(mScrollParagraph + 1);
    // A nonzero onlyBelowTop leaves a paragraph that starts within the first pixel unscrolled.
    if (onlyBelowTop != 0.0 && p.StartY <= 1.0)
      return nullptr;
    const double top = p.StartY;
    // When the following paragraph reports a StartY below 1, the paragraph is treated as having
    // zero height at its top.
    const double bottom = next.StartY < 1.0 ? top : next.StartY;
    const double textHeight = mLayout->TextHeight;
    // The paragraph's midpoint is centred in the clip. For example, top 400, bottom 440, clip 200
    // and text height 1000 give (420 - 100) / 1000 = 0.32, which is then clamped to [0, 1 -
    // ratio].
    offset = textHeight > 0.0 ? ((top + bottom) * 0.5 - a->clipRect().height * 0.5) / textHeight : 0.0;
    offset = std::max(0.0, std::min(offset, 1.0 - r));
  }
  if (CError* e = setAttrDouble("offset-y", offset, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateScroller())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Highlight areas ---------------------------------------------------------------------

void CTextView::setClipFromText(uint32_t slot, double x, double y, double w, double h)
{
  setClipArea(int32_t(slot), CLayoutRect{x, y, w, h});
}

void CTextView::updateHighlightAreas()
{
  // Needs a layout, an area, and more clip slots than the third selection slot's index.
  if (!mLayout || !area() || clipSlotCount() <= int32_t(mSelectionClips[2]))
    return;
  const int32_t count = mLayout->paragraphCount();
  // A hover index at or past the paragraph count is reset to -1.
  if (mLayout->HoverParagraph >= count)
    mLayout->HoverParagraph = -1;
  const double width = area()->totalRect().width;
  const int32_t hov = mLayout->HoverParagraph;
  const int32_t sel = mLayout->SelectedParagraph;
  const TextParagraph& hovered = mLayout->paragraphAt(hov);
  // The hover row is emptied while it is the selected row, so only the selection fill shows there.
  if (hov == sel)
    setClipFromText(mHoverClip, 0.0, 0.0, 0.0, 0.0);
  else
    setClipFromText(mHoverClip, 0.0, hovered.StartY, width, hovered.Height);
  const TextParagraph& selected = mLayout->paragraphAt(sel);
  setClipFromText(mSelectClip, 0.0, selected.StartY, width, selected.Height);
  // shown only latches: once any selection rect or the caret has size, mHighlightShown stays true,
  // since nothing here clears it.
  bool shown = false;
  for (int32_t i = 0; i < 3; ++i) {
    const TextRect& t = mLayout->SelectionRects[i];
    setClipFromText(mSelectionClips[i], t.x, t.y, t.w, t.h);
    shown = shown || (t.w >= 1e-5 && t.h >= 1e-5);
  }
  // The caret clip is 2 pixels wide and spans the caret's line. It is emptied when the caret is
  // hidden or its line is not found.
  const TextLine* line = mLayout->IsCaretVisible ? mLayout->findLine(mLayout->Caret.LineY, true) : nullptr;
  if (line) {
    setClipFromText(mCaretClip, mLayout->Caret.X, line->StartY, 2.0, line->Height);
    shown = shown || line->Height >= 1e-5;
  } else {
    setClipFromText(mCaretClip, 0.0, 0.0, 0.0, 0.0);
  }
  if (shown)
    mHighlightShown = true;
}

// Remove glyph ---------------------------------------------------------------------------

void CTextView::placeRemoveGlyph(bool alsoPrepare)
{
  // The same stale-hover reset as in updateHighlightAreas.
  if (mLayout->HoverParagraph >= mLayout->paragraphCount())
    mLayout->HoverParagraph = -1;
  // With no glyph, no layer or no hover, the rect is zeroed; draw and hit testing then treat a
  // zero width as absent.
  if (!mRemoveGlyph || mRemoveGlyph->layers.count() == 0 || mLayout->HoverParagraph == -1) {
    mRemoveGlyphRect[0] = mRemoveGlyphRect[1] = mRemoveGlyphRect[2] = mRemoveGlyphRect[3] = 0;
    return;
  }
  const int32_t hov = mLayout->HoverParagraph;
  const bool onSelected = hov == mLayout->SelectedParagraph;
  // The row comes from the clips set by updateHighlightAreas, so that must have run for the
  // current hover and selection.
  const CIntRect& row = clipSlot(int32_t(onSelected ? mSelectClip : mHoverClip)).base;
  const double scale = windowScale();
  CImageLayer& layer = mRemoveGlyph->layers[0];
  int32_t w = 0;
  int32_t h = 0;
  layerPixelSize(layer, scale, w, h);
  const TextParagraph& p = mLayout->paragraphAt(hov);
  // Right-aligned in the row with a 4-scaled-pixel margin: row x 0, width 300, glyph width 20 and
  // scale 2 give 272.
  mRemoveGlyphRect[0] = int32_t(std::trunc(row.x + row.width - w - 4.0 * scale));
  // Vertically centred in the hovered paragraph, offset by the pixel-rounded top of the view.
  mRemoveGlyphRect[1] =
      roundToPixel(std::trunc(p.StartY + roundToPixel(area()->totalRect().y)) + (std::trunc(p.Height) - h) * 0.5);
  mRemoveGlyphRect[2] = w;
  mRemoveGlyphRect[3] = h;
  // Color slot 2 over the selected row, otherwise 3. Only prepare passes alsoPrepare; pointer
  // handling just moves the rect.
  if (alsoPrepare && colors())
    prepareImageLayer(mRemoveGlyphLayer, &layer, colors()->getColorBySlot(onSelected ? 2 : 3), false, false, 1.0);
}

// Prepare ------------------------------------------------------------------------------------

const CColor* CTextView::ownSlotColor(int32_t slot)
{
  // Colors are stored one row per state: index = currentState * slotCount + slot. For example, 4
  // slots, state 2 and slot 1 give index 9.
  CViewColors* record = colors();
  if (!record)
    return nullptr;
  record->resolve();
  // A missing record, an unnamed slot or an index outside the color table gives null.
  if (slot >= record->slotNames.count() || record->slotNames[slot].isEmpty())
    return nullptr;
  const int64_t index = int64_t(record->currentState) * record->slotNames.count() + slot;
  if (index < 0 || index >= record->slotColors.count())
    return nullptr;
  return record->slotColors[int32_t(index)];
}

const CColor* CTextView::layerColor(const TextLine& line, const TextChar& c, int32_t layer, const CColor*& lineColor)
{
  // In the selected paragraph, glyphs and stateless chars take the select-text color, which also
  // becomes the line color.
  if (line.ParagraphIndex == mLayout->SelectedParagraph && (c.IsGlyph || c.HasNoState)) {
    lineColor = mSelectTextColor;
    return mSelectTextColor;
  }
  CViewColors* record = colors();
  // Stateless chars use slot ColorIndex + 3, past the three view slots read in prepare. A
  // ColorIndex of 0 also sets lineColor, which the arrow uses.
  if (c.StateIndex == -1) {
    const CColor* color = record ? record->getColorBySlot(int32_t(c.ColorIndex) + 3) : nullptr;
    if (c.ColorIndex == 0)
      lineColor = color;
    return color;
  }
  if (!record || !record->palette)
    return nullptr;
  // Stateful chars look up the paragraph's state name in the palette, suffixed "[n]" when the
  // layer's colorSlot n is nonzero. A state index out of range gives an empty name.
  const CStringArray& states = mLayout->paragraphAt(line.ParagraphIndex).StateNames;
  CString name = c.StateIndex < states.count() ? states[c.StateIndex] : CString();
  const int32_t number = c.Image->layers[layer].colorSlot;
  if (number != 0) {
    name.append("[");
    name.append(CString::fromInt(number));
    name.append("]");
  }
  return record->palette->getColor(name, 0.0);
}

bool CTextView::prepare()
{
  CViewArea* a = area();
  if (!mLayout || !a)
    return true;
  // A hover point stored by removeParagraphAt in window coordinates is tracked here in view-local
  // coordinates; (0, 0) means nothing is pending.
  if (mPendingHoverPoint[0] != 0.0 || mPendingHoverPoint[1] != 0.0) {
    mLayout->trackPointer(false, mPendingHoverPoint[0] - a->totalRect().x, mPendingHoverPoint[1] - a->totalRect().y);
    mPendingHoverPoint[0] = mPendingHoverPoint[1] = 0.0;
  }
  // Slots 0, 1 and 2 are hover, selection and selected text, re-read on each prepare so state
  // changes apply.
  mHoverColor = ownSlotColor(0);
  mSelectColor = ownSlotColor(1);
  mSelectTextColor = ownSlotColor(2);

  // The layout must be up to date before line positions are read.
  mLayout->updateLayout();
  const CLayoutRect& total = a->totalRect();
  const CLayoutRect& visible = a->clipRect();
  // Vertical bounds are relative to the view's top, as line StartY is, while horizontal bounds
  // stay in window x, because char x starts at total.x + line->X.
  const double top = visible.y - total.y;
  const double bottom = top + visible.height;
  const double left = visible.x;
  const double right = visible.x + visible.width;
  // The line starting at the visible top, else the last one above it, else the first.
  auto* node = mLayout->LineByY.root();
  // Tree search keyed by StartY for the greatest key at or below the visible top.
  decltype(node) start = nullptr;
  while (node) {
    if (node->key <= top) {
      start = node;
      node = node->right;
    } else {
      node = node->left;
    }
  }
  if (!start)
    start = mLayout->LineByY.first();
  TextLine* first = start ? start->value : nullptr;
  int32_t n = 0;
  // Counts lines from the start until one begins at or below the visible bottom.
  for (TextLine* line = first; line && line->StartY < bottom; line = line->Next)
    ++n;
  // Line records are reused, so every field read by draw is rewritten below.
  resizeOwned(mLineDrawList, n);
  const double originY = roundHalfAway(total.y);
  const double scale = windowScale();
  // Arrows need both an arrow image and a source list.
  CDynList* list = mDynListArrowImage ? textSourceList() : nullptr;

  TextLine* line = first;
  for (int32_t i = 0; i < n; ++i, line = line->Next) {
    CTextLineDraw& record = mLineDrawList[i];
    record.StartY = line->StartY;
    record.HasRule = 0;
    const TextParagraph& paragraph = mLayout->paragraphAt(line->ParagraphIndex);
    const double opacity = paragraph.IsUnavailable ? mDisabledParagraphOpacity : 1.0;
    // Same sub-list test as openPopupList: any flags but -1 mean the item opens a list.
    record.HasArrow = list && list->getListItemFlags(mDynListId, line->ParagraphIndex) != -1;

    double x = total.x + line->X;
    int32_t firstChar = -1;
    int32_t m = 0;
    double firstX = 0.0;
    for (int32_t k = 0; k < line->Chars.count(); ++k) {
      const TextChar& c = line->Chars[k];
      if (c.IsRule)
        record.HasRule = 1;
      // The first kept char is the first whose right edge reaches the left bound, or any rule.
      // Every char after it is kept until x passes the right bound, and spaces add the line's
      // JustifyExtra.
      if (firstChar < 0 && (x + c.Width >= left || c.IsRule)) {
        firstChar = k;
        firstX = x;
      }
      if (firstChar >= 0)
        ++m;
      x += c.Width + (c.IsSpace ? line->JustifyExtra : 0.0);
      // The break comes after counting, so a char crossing the right bound is still drawn.
      if (x >= right)
        break;
    }
    resizeOwned(record.Chars, m);
    x = firstX;
    const CColor* lineColor = nullptr;
    for (int32_t k = 0; k < m; ++k) {
      const TextChar& c = line->Chars[firstChar + k];
      CTextCharDraw& d = record.Chars[k];
      d.X0 = x;
      d.X1 = x + c.Width;
      // At most 8 layers per char are prepared.
      d.LayerCount = c.Image ? std::min(c.Image->layers.count(), 8) : 0;
      d.PixelX = roundToPixel(x);
      // The pixel row adds the char's shift, the line start, the rounded view top and the line's
      // base shift.
      d.PixelY = roundToPixel(c.ShiftY + line->StartY + originY + line->BaseShift);
      for (int32_t l = 0; l < d.LayerCount; ++l)
        prepareImageLayer(d.Layers[l], &c.Image->layers[l], layerColor(*line, c, l, lineColor), true, false,
                          opacity);
      x += c.Width + (c.IsSpace ? line->JustifyExtra : 0.0);
    }
    if (record.HasArrow) {
      int32_t w = 0;
      int32_t h = 0;
      layerPixelSize(*mDynListArrowImage, scale, w, h);
      // The arrow is right-aligned to the view and centred on the line.
      record.ArrowX = textRoundToInt(total.x + total.width - w);
      record.ArrowY = textRoundToInt(line->StartY + originY + (line->Height - h) * 0.5 + line->BaseShift);
      // Without a line color, the arrow takes the hover color.
      prepareImageLayer(record.ArrowLayer, mDynListArrowImage, lineColor ? lineColor : mHoverColor, false, false,
                        1.0);
    }
  }
  // The remove glyph is placed last, because it reads clips and sets the rect that draw uses to
  // hide text.
  placeRemoveGlyph(true);
  return true;
}

// Draw ---------------------------------------------------------------------------------------

void CTextView::draw(CSector* context)
{
  CIntRect clip;
  // Nothing is drawn when the draw clip misses this sector.
  if (!clipSlotToContext(clipSlot(int32_t(mDrawClip)), context, clip))
    return;
  bool disabled = false;
  // Any disabled ancestor, or this view, suppresses the selection fill.
  for (CViewBasePlacement* v = this; v && !disabled; v = v->parentView())
    disabled = v->isDisabled();
  if (mLayout->SelectedParagraph != -1 && mSelectColor && !disabled)
    fillRect(context, int32_t(mSelectClip), mSelectColor, 255);
  // The hover fill is always drawn; its clip is empty when hover equals selection.
  if (mHoverColor)
    fillRect(context, int32_t(mHoverClip), mHoverColor, 255);

  const int32_t ox = context->originX;
  const int32_t oy = context->originY;
  const double left = ox + context->clip.x;
  const double right = left + context->clip.width;
  // Vertical bounds are relative to the view's top, as in prepare; horizontal bounds stay in
  // window coordinates.
  const double top = oy + context->clip.y - area()->totalRect().y;
  const double bottom = top + context->clip.height;
  const double scale = windowScale();
  const int32_t* g = mRemoveGlyphRect;
  // Skips jobs without a layer or with zero opacity, and places images relative to the sector's
  // origin.
  auto blit = [&](const CPrepareJob* job, int32_t x, int32_t y) {
    if (job && job->info.layer && job->info.opacity != 0)
      context->target->drawImage(job->info, x - ox, y - oy, clip);
  };
  const int32_t lines = mLineDrawList.count();
  int32_t i = 0;
  // Skips records whose successor starts at or above the top, relying on records sorted by StartY.
  while (i + 1 < lines && mLineDrawList[i + 1].StartY <= top)
    ++i;
  for (; i < lines; ++i) {
    const CTextLineDraw& record = mLineDrawList[i];
    if (record.StartY >= bottom)
      break;
    for (int32_t k = 0; k < record.Chars.count(); ++k) {
      const CTextCharDraw& d = record.Chars[k];
      // Chars ending left of the clip are skipped, unless the line holds a rule.
      if (d.X1 < left && !record.HasRule)
        continue;
      if (d.X0 >= right)
        break;
      // The glyph keeps a free strip of 16 scaled pixels.
      if (g[2] > 0 && d.PixelY > g[1] && d.PixelY < g[1] + g[3] && d.PixelX > g[0] - 16.0 * scale)
        continue;
      // Only chars outside the glyph's strip get here. For example, a glyph at x 272 at scale 2
      // hides chars in its rows with PixelX above 240.
      for (int32_t l = 0; l < d.LayerCount; ++l)
        blit(d.Layers[l], d.PixelX, d.PixelY);
    }
    if (record.HasArrow)
      blit(record.ArrowLayer, record.ArrowX, record.ArrowY);
  }
  // Selection and caret are XORed after the text, and only once mHighlightShown has latched.
  if (mHighlightShown) {
    for (uint32_t slot : mSelectionClips)
      xorClipArea(context, int32_t(slot));
    xorClipArea(context, int32_t(mCaretClip));
  }
  // The glyph is drawn last, above the text and highlights.
  if (g[2] > 0)
    blit(mRemoveGlyphLayer, g[0], g[1]);
}

} // namespace zan
