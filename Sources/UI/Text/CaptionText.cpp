/*
 * Lays out and renders a caption as a sequence of glyphs. nextGlyph reads one plain unit or one
 * image tag at a time, and layout sums their advances into a size. draw runs drawPass once per
 * outline and shadow offset, then once for the text; each pass appends positioned entries with
 * queued renditions, and drawImages blits them. All passes share one entry array in pass order, so
 * shadows are blitted before the text that covers them.
 */
#include "Sources/UI/Text/CaptionText.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Other/Raster/Font.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Resources/FontObject.h"
#include "Sources/UI/Resources/ImageSetObject.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Views/ViewColors.h"
#include "Sources/UI/Views/ViewConsoleLine.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

constexpr int32_t kMissingGlyph = 164;

CFont* regularFont(const CFontObject* font)
{
  return font ? font->getFont(CFontObject::kRegular) : nullptr;
}

CImageLayer* firstLayer(CImage* image)
{
  return image && !image->layers.isEmpty() ? &image->layers[0] : nullptr;
}

// The text and shadow indexes name the view's colour slots (the names its
// colour attributes set), not the colour-name suffixes.
const CColor* slotColor(CViewColors* record, int32_t slot)
{
  return record ? record->getColorBySlot(slot) : nullptr;
}

} // namespace

void CCaptionText::nextGlyph(int32_t i, Glyph& glyph) const
{
  glyph = Glyph();
  glyph.last = i;
  const int32_t length = text.length();
  const int32_t c = text.unitAt(i);
  // A plain unit is an index into the regular font's images. A unit outside them, or one without
  // an image, takes the image at kMissingGlyph if the font has that many.
  if (c != '[') {
    const CFont* font = regularFont(this->font);
    if (c >= 0 && c < font->getImageCount())
      glyph.layer = firstLayer(font->getImage(c));
    if (!glyph.layer && font->getImageCount() > kMissingGlyph)
      glyph.layer = firstLayer(font->getImage(kMissingGlyph));
    return;
  }
  // Example: for "[IMG=is.button#HR:Action]" at 0, hash is 14, close 24 and colon 17. That gives
  // set "is.button", range "HR" and colour "Action", and the glyph consumes up to index 24.
  // Without a colon before close, the colour is "Text".
  const bool isImageTag = i + 4 < length && text.unitAt(i + 1) == 'I' && text.unitAt(i + 2) == 'M' &&
                          text.unitAt(i + 3) == 'G' && text.unitAt(i + 4) == '=';
  const int32_t hash = isImageTag ? text.find("#", i + 5) : -1;
  const int32_t close = hash >= 0 ? text.find("]", hash + 1) : -1;
  if (isImageTag && close > hash) {
    const int32_t colon = text.find(":", hash + 1);
    const bool hasColor = colon >= 0 && colon < close;
    const int32_t rangeEnd = hasColor ? colon : close;
    glyph.isImage = true;
    glyph.colorName = hasColor ? text.substr(colon + 1, uint32_t(close - colon - 1)) : CString("Text");
    glyph.layer = firstLayer(CImageSetObject::findImage(text.substr(i + 5, uint32_t(hash - i - 5)),
                                                       text.substr(hash + 1, uint32_t(rangeEnd - hash - 1)), true));
    glyph.last = close;
    return;
  }
  // A '[' that opens no complete image tag is logged and skipped up to the next ']' (or to the
  // end), and it draws nothing.
  writeViewConsoleLine(gEmptyString, "Errors in caption: %s", text.getNarrow().narrow());
  const int32_t next = text.find("]", i + 1);
  glyph.last = next >= 0 ? next : length - 1;
}

void CCaptionText::layout(double& outWidth, double& outHeight, bool precise)
{
  outWidth = 0.0;
  outHeight = 0.0;
  const CFont* regular = regularFont(font);
  if (!regular || text.isEmpty())
    return;
  // The height starts as one font line; images taller than that raise it.
  outHeight = scale * (regular->ascent + regular->descent);
  const int32_t length = text.length();
  const double f = precise ? 1000.0 : 1.0;
  Glyph glyph;
  for (int32_t i = 0; i < length; i = glyph.last + 1) {
    nextGlyph(i, glyph);
    if (!glyph.layer)
      continue;
    const CImageLayer& layer = *glyph.layer;
    if (glyph.isImage) {
      outWidth += roundHalfAway((layer.width + layer.extraWidth) * layer.inverseScale * scale);
      outHeight = std::max(outHeight, (layer.height + layer.extraHeight) * layer.inverseScale * scale);
      continue;
    }
    const double a = scale * layer.advance * layer.inverseScale;
    // Each plain glyph but the last is floored to whole pixels; the last is rounded, to 1/1000
    // pixel with precise. Example: scale 1.5, advance 7 and inverse scale 1 give 10.5. That
    // becomes 10 mid-text, 11 at the end, and 10.5 at the end with precise.
    outWidth += i == length - 1 ? roundHalfAway(a * f) / f : std::floor(a);
  }
}

bool CCaptionText::draw()
{
  if (!regularFont(font))
    return false;
  entries.clear();
  if (text.isEmpty())
    return true;
  // Four one-pixel passes outline the text. Then round(scale) diagonal passes follow, spread
  // evenly up to 0.75 × scale: at scale 2 the offsets are 0.75 and 1.5. A scale under 0.5 gives no
  // diagonal pass.
  if (shadowSlot >= 0) {
    const CColor* c = slotColor(view ? view->colors() : nullptr, shadowSlot);
    static const double kOutline[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (const auto& offset : kOutline)
      drawPass(c, offset[0], offset[1]);
    const int64_t n = roundHalfAwayToInt64(scale);
    for (int64_t k = 1; k <= n; ++k) {
      const double d = scale * 0.75 * double(k) / double(n);
      drawPass(c, d, d);
    }
  }
  // The text pass has no colour of its own, so each glyph takes its tag's colour or the text
  // slot's colour.
  drawPass(nullptr, 0, 0);
  return true;
}

void CCaptionText::drawPass(const CColor* color, double dx, double dy)
{
  const CFont* regular = regularFont(font);
  double px = x;
  // Centring never starts left of x, so text wider than the box is clamped to its left edge. Right
  // alignment keeps the scaled right gap and the inset clear.
  if (alignH == 1)
    px += width - textWidth - rightGap * scale - rightInset;
  else if (alignH == 0)
    px += std::max(0.0, (width - textWidth) / 2);
  double py = y;
  if (alignV == 1)
    py += height - textHeight;
  else if (alignV == 0)
    py += (height - textHeight) / 2;
  const double ascent = regular->ascent * scale;
  const double descent = regular->descent * scale;
  // lead splits the spare line height evenly above and below ascent plus descent, so the baseline
  // sits centred in textHeight.
  const double lead = (textHeight - ascent - descent) / 2;
  px += dx;
  const int32_t baseline = roundToPixel(py + dy + ascent + lead);
  CViewColors* colors = view ? view->colors() : nullptr;
  const int32_t length = text.length();
  Glyph glyph;
  for (int32_t i = 0; i < length; i = glyph.last + 1) {
    nextGlyph(i, glyph);
    if (!glyph.layer)
      continue;
    CCaptionEntry* entry = entries.add(CCaptionEntry{0, 0, nullptr});
    const CColor* c = color;
    if (!c) {
      if (glyph.isImage && !(glyph.colorName == "Text"))
        c = colors && colors->palette ? colors->palette->getColor(glyph.colorName, 0) : nullptr;
      else
        c = slotColor(colors, textSlot);
    }
    entry->x = roundToPixel(px);
    const CImageLayer& layer = *glyph.layer;
    double advance;
    if (glyph.isImage) {
      // Images are centred on the whole rectangle's height rather than on the baseline, and they
      // advance by their rounded width, as layout counts them.
      entry->y = roundToPixel(y + height / 2 - (layer.height + layer.extraHeight) * layer.inverseScale * scale / 2);
      advance = roundHalfAway((layer.width + layer.extraWidth) * layer.inverseScale * scale);
    } else {
      entry->y = baseline;
      const double a = scale * layer.advance * layer.inverseScale;
      // Same rounding as layout without precise: floored mid-text, rounded for the last unit.
      advance = i == length - 1 ? roundHalfAway(a) : std::floor(a);
    }
    // Without a colour or a window there is nothing to prepare: the entry
    // keeps its place and draws nothing.
    if (c && view && view->sharedData())
      view->prepareImageLayer(entry->job, glyph.layer, c, false, false, 1.0);
    px += advance;
  }
}

void CCaptionText::drawImages(CSector* context) const
{
  for (const CCaptionEntry& entry : entries) {
    // Entries without a rendition, a layer or any opacity are skipped; positions are made relative
    // to the sector's origin.
    if (!entry.job || !entry.job->info.layer || entry.job->info.opacity == 0)
      continue;
    context->target->drawImage(entry.job->info, entry.x - context->originX, entry.y - context->originY,
                               context->clip);
  }
}

} // namespace zan
