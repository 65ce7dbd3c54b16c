#pragma once
// Where a window's texts put their ink, in window pixels: every shown
// caption's glyphs as its prepare pass placed them, every shown text view's
// whole layout (also the lines and glyphs its view cuts away) placed as the
// view's prepare pass places them, the pixels of the hairlines (the shown
// rulers' and the knobs' ticks) and the pixels the knobs paint (dial,
// ring, pointer, ticks; their drop shadows where more than a quarter
// opaque). A glyph's ink, like a knob layer's paint, is the part of its
// rendition whose coverage is at least a third; fainter edge pixels do not
// count.
//
// Renditions are taken from the glyphs' layers again: the prepare jobs a
// paint leaves are recycled by the next one.
//
// For test_product_editor: main thread, after the window's first paint.

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/Font.h"
#include "Sources/Other/Raster/ImageLayer.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/UI/Controls/Caption.h"
#include "Sources/UI/Controls/Knob.h"
#include "Sources/UI/Controls/Picture.h"
#include "Sources/UI/Controls/Ruler/Ruler.h"
#include "Sources/UI/Resources/FontObject.h"
#include "Sources/UI/Resources/ImageSetObject.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Text/TextWrapper.h"
#include "Sources/UI/Views/SectorMap.h"
#include "Sources/UI/Views/ViewColors.h"
#include "tests/core/ObjectTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace producteditortest {

struct CTextInk
{
  std::string path; // below the window's root view
  zan::CView* view = nullptr;
  std::string text;
  zan::CIntRect ink{0, 0, 0, 0};     // the glyphs' ink; empty without any
  zan::CIntRect visible{0, 0, 0, 0}; // the view's visible part (clip slot 0)
  bool isRulerLabel = false;         // a label a ruler made
  // Ink outside the visible part.
  bool isCut() const { return !ink.isEmpty() && ink.intersect(visible) != ink; }
};

// One glyph (or inline image) where its view draws it.
struct CGlyphInk
{
  int32_t code = 0; // the text's unit; 0 for an image
  zan::CImageLayer* rendition = nullptr;
  int32_t x = 0; // the draw position
  int32_t y = 0;
  zan::CIntRect ink{0, 0, 0, 0}; // in window pixels
};

inline bool overlap(const zan::CIntRect& a, const zan::CIntRect& b)
{
  return !a.intersect(b).isEmpty();
}

inline std::string describe(const zan::CIntRect& r)
{
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

inline void addBox(zan::CIntRect& into, const zan::CIntRect& box)
{
  if (box.isEmpty())
    return;
  if (into.isEmpty()) {
    into = box;
    return;
  }
  const int32_t x0 = std::min(into.x, box.x), y0 = std::min(into.y, box.y);
  const int64_t x1 = std::max(into.right(), box.right()), y1 = std::max(into.bottom(), box.bottom());
  into = zan::CIntRect{x0, y0, int32_t(x1 - x0), int32_t(y1 - y0)};
}

class CTextInkReader
{
public:
  // Coverage from which a pixel counts as ink.
  static constexpr uint8_t kInk = 85;

  CTextInkReader() { mWhite.setFlat(255, 255, 255); }

  // Every shown text below root (a window's root view) that has ink.
  std::vector<CTextInk> texts(zan::CView* root)
  {
    std::vector<CTextInk> out;
    collect(root, root, "", out);
    return out;
  }

  // A caption's or text view's own text.
  CTextInk inkOf(zan::CView* view)
  {
    CTextInk t;
    t.view = view;
    t.visible = view->clipSlot(0).base;
    for (const CGlyphInk& g : glyphs(view, t.text))
      addBox(t.ink, g.ink);
    return t;
  }

  // The glyphs of a caption (its own pass, not the outline and shadow
  // passes before it) or of a text view's whole layout, left to right and
  // line by line; text: the view's text, paragraphs on lines of their own.
  std::vector<CGlyphInk> glyphs(zan::CView* view, std::string& text)
  {
    std::vector<CGlyphInk> out;
    if (auto* caption = dynamic_cast<zan::CCaption*>(view))
      captionGlyphs(caption, text, out);
    else if (auto* textView = dynamic_cast<zan::CTextView*>(view))
      textViewGlyphs(textView, text, out);
    return out;
  }

  // The glyphs' coverage drawn into bitmap (white on transparent black)
  // over area, their ink boxes' union unless given.
  void drawCoverage(const std::vector<CGlyphInk>& list, zan::CLinearBitmap& bitmap, zan::CIntRect& area)
  {
    if (area.isEmpty())
      for (const CGlyphInk& g : list)
        addBox(area, g.ink);
    ASSERT_EQ(zantest::firstLine(bitmap.resize(uint32_t(area.width), uint32_t(area.height), true)), "");
    bitmap.clearRect(zan::CIntRect{0, 0, area.width, area.height});
    for (const CGlyphInk& g : list) {
      zan::CImageDrawInfo info{};
      zan::CLinearBitmap::prepareImageDraw(info, *g.rendition, mWhite, true, 1.0);
      bitmap.drawImage(info, g.x - area.x, g.y - area.y, zan::CIntRect{0, 0, area.width, area.height});
    }
  }

  // Draws every shown ruler's hairlines and knob's ticks below root into a
  // mask of the window's size, each clipped to its view's visible part.
  void hairlines(zan::CView* root, int32_t width, int32_t height)
  {
    ASSERT_EQ(zantest::firstLine(mMask.resize(uint32_t(width), uint32_t(height), true)), "");
    for (int32_t y = 0; y < height; ++y)
      std::fill(mMask.row(y), mMask.row(y) + width, kUnmarked);
    drawHairlines(root, root);
  }

  // Hairline pixels inside r.
  int32_t hairlinePixelsIn(const zan::CIntRect& r) const
  {
    const zan::CIntRect in = r.intersect(zan::CIntRect{0, 0, int32_t(mMask.getWidth()), int32_t(mMask.getHeight())});
    int32_t n = 0;
    for (int32_t y = in.y; y < in.bottom(); ++y)
      for (int32_t x = in.x; x < in.right(); ++x)
        n += mMask.getPixel(x, y) != kUnmarked ? 1 : 0;
    return n;
  }

  // Draws what every shown knob below root paints, each clipped to its
  // view's visible part: its layers as its prepare pass queued them and
  // its pictures (the drop shadow).
  void knobPaint(zan::CView* root, int32_t width, int32_t height)
  {
    for (zan::CLinearBitmap* b : {&mKnobLayers, &mKnobShadows}) {
      ASSERT_EQ(zantest::firstLine(b->resize(uint32_t(width), uint32_t(height), true)), "");
      b->clearRect(zan::CIntRect{0, 0, width, height});
    }
    drawKnobPaint(root, root);
  }

  // Knob pixels inside r: layer coverage of a third or more, or shadow
  // more than a quarter opaque.
  int32_t knobPixelsIn(const zan::CIntRect& r) const
  {
    const zan::CIntRect in =
        r.intersect(zan::CIntRect{0, 0, int32_t(mKnobLayers.getWidth()), int32_t(mKnobLayers.getHeight())});
    int32_t n = 0;
    for (int32_t y = in.y; y < in.bottom(); ++y)
      for (int32_t x = in.x; x < in.right(); ++x)
        n += mKnobLayers.getPixel(x, y).r >= kInk || mKnobShadows.getPixel(x, y).r > 255 / 4 ? 1 : 0;
    return n;
  }

private:
  static bool shown(zan::CView* view)
  {
    return view->area() && view->area()->isEffectivelyVisible() && view->effectiveOpacity() > 0.0;
  }

  void collect(zan::CView* root, zan::CObject* object, const std::string& path, std::vector<CTextInk>& out)
  {
    for (zan::CObject* child : object->children) {
      const std::string name = path.empty() ? zantest::text(child->getName())
                                            : path + "." + zantest::text(child->getName());
      auto* view = dynamic_cast<zan::CView*>(child);
      if (view && (view->rootViewObject() != root || !shown(view)))
        continue;
      if (view) {
        CTextInk t = inkOf(view);
        t.path = name;
        auto* ruler = dynamic_cast<zan::CRuler*>(object);
        t.isRulerLabel = ruler && std::find(ruler->labelViews().begin(), ruler->labelViews().end(), view) !=
                                      ruler->labelViews().end();
        if (!t.ink.isEmpty())
          out.push_back(t);
      }
      collect(root, child, name, out);
    }
  }

  // The ink box of a rendition drawn at (0, 0), cached by rendition.
  zan::CIntRect inkBox(const zan::CImageLayerData& rendition)
  {
    auto found = mBoxes.find(&rendition);
    if (found != mBoxes.end())
      return found->second;
    zan::CImageDrawInfo info{};
    zan::CLinearBitmap::prepareImageDraw(info, rendition, mWhite, true, 1.0);
    zan::CIntRect box{0, 0, 0, 0};
    if (info.width > 0 && info.height > 0 && info.layer) {
      zan::CLinearBitmap scratch;
      EXPECT_EQ(zantest::firstLine(scratch.resize(uint32_t(info.width), uint32_t(info.height), true)), "");
      scratch.clearRect(zan::CIntRect{0, 0, info.width, info.height});
      scratch.drawImage(info, -info.xOffset, -info.yOffset, zan::CIntRect{0, 0, info.width, info.height});
      for (int32_t y = 0; y < info.height; ++y)
        for (int32_t x = 0; x < info.width; ++x)
          if (scratch.getPixel(x, y).r >= kInk)
            addBox(box, zan::CIntRect{x + info.xOffset, y + info.yOffset, 1, 1});
    }
    mBoxes[&rendition] = box;
    return box;
  }

  void place(zan::CImageLayer* layer, double scale, int32_t code, int32_t x, int32_t y, std::vector<CGlyphInk>& out)
  {
    zan::CImageLayer* rendition = layer ? layer->getRendition(scale) : nullptr;
    if (!rendition)
      return;
    CGlyphInk g;
    g.code = code;
    g.rendition = rendition;
    g.x = x;
    g.y = y;
    g.ink = inkBox(*rendition);
    if (!g.ink.isEmpty()) {
      g.ink.x += x;
      g.ink.y += y;
    }
    out.push_back(g);
  }

  // The layers CCaptionText reads for the caption's text; its last entries
  // are the caption's own pass, one per layer.
  void captionGlyphs(zan::CCaption* caption, std::string& out, std::vector<CGlyphInk>& list)
  {
    const zan::CCaptionText& record = caption->captionText();
    out = zantest::text(record.text);
    const zan::CFont* font = record.font ? record.font->getFont(zan::CFontObject::kRegular) : nullptr;
    if (!font)
      return;
    std::vector<std::pair<zan::CImageLayer*, int32_t>> layers;
    const zan::CString& text = record.text;
    for (int32_t i = 0; i < text.length(); ++i) {
      const int32_t c = text.unitAt(i);
      if (c == '[') {
        const int32_t close = text.find("]", i + 1);
        const int32_t hash = text.find("#", i + 1);
        if (text.find("[IMG=", i) == i && hash > i && close > hash) {
          const int32_t colon = text.find(":", hash + 1);
          const int32_t rangeEnd = colon >= 0 && colon < close ? colon : close;
          zan::CImage* found = zan::CImageSetObject::findImage(
              text.substr(i + 5, uint32_t(hash - i - 5)), text.substr(hash + 1, uint32_t(rangeEnd - hash - 1)), true);
          if (found && !found->layers.isEmpty())
            layers.emplace_back(&found->layers[0], 0);
        }
        i = close >= 0 ? close : text.length();
        continue;
      }
      zan::CImage* glyph = c >= 0 && c < font->getImageCount() ? font->getImage(c) : nullptr;
      if ((!glyph || glyph->layers.isEmpty()) && font->getImageCount() > 164)
        glyph = font->getImage(164);
      if (glyph && !glyph->layers.isEmpty())
        layers.emplace_back(&glyph->layers[0], c);
    }
    const int32_t first = record.entries.count() - int32_t(layers.size());
    EXPECT_GE(first, 0) << zantest::text(caption->getFullName());
    const double scale = caption->drawingScale() * caption->imageFit();
    for (int32_t k = 0; first >= 0 && k < int32_t(layers.size()); ++k) {
      const zan::CCaptionEntry& entry = record.entries[first + k];
      place(layers[size_t(k)].first, scale, layers[size_t(k)].second, entry.x, entry.y, list);
    }
  }

  // Every line of every paragraph, placed as CTextView::prepare places the
  // visible ones.
  void textViewGlyphs(zan::CTextView* view, std::string& out, std::vector<CGlyphInk>& list)
  {
    zan::CTextWrapper* layout = view->layout();
    if (!layout)
      return;
    layout->updateLayout();
    const zan::CLayoutRect& total = view->area()->totalRect();
    const double originY = zan::roundHalfAway(total.y);
    const double scale = view->drawingScale();
    for (int32_t p = 0; p < layout->paragraphCount(); ++p) {
      const zan::TextParagraph& paragraph = layout->paragraphAt(p);
      if (p > 0)
        out += "\n";
      out += zantest::text(paragraph.Text);
      for (int32_t i = 0; i < paragraph.Lines.count(); ++i) {
        const zan::TextLine& line = paragraph.Lines[i];
        double x = total.x + line.X;
        for (int32_t k = 0; k < line.Chars.count(); ++k) {
          const zan::TextChar& c = line.Chars[k];
          const int32_t px = zan::roundToPixel(x);
          const int32_t py = zan::roundToPixel(c.ShiftY + line.StartY + originY + line.BaseShift);
          const int32_t code = c.IsGlyph ? paragraph.Text.unitAt(c.TextIndex) : 0;
          for (int32_t l = 0; c.Image && l < std::min(c.Image->layers.count(), 8); ++l)
            place(&c.Image->layers[l], scale, code, px, py, list);
          x += c.Width + (c.IsSpace ? line.JustifyExtra : 0.0);
        }
      }
    }
  }

  void drawHairlines(zan::CView* root, zan::CObject* object)
  {
    const zan::CIntRect window{0, 0, int32_t(mMask.getWidth()), int32_t(mMask.getHeight())};
    for (zan::CObject* child : object->children) {
      auto* view = dynamic_cast<zan::CView*>(child);
      if (view && (view->rootViewObject() != root || !shown(view)))
        continue;
      if (auto* knob = dynamic_cast<zan::CKnob*>(child))
        drawTicks(knob, knob->clipSlot(0).base.intersect(window));
      if (auto* ruler = dynamic_cast<zan::CRuler*>(child)) {
        zan::CSector sector;
        sector.target = &mMask;
        sector.clip = ruler->clipSlot(0).base.intersect(window);
        if (!sector.clip.isEmpty() && ruler->hairlineColor())
          ruler->draw(&sector);
      }
      drawHairlines(root, child);
    }
  }

  // The knob's "Hairlines" and "HairlineZero" layers where its prepare pass
  // put them.
  void drawTicks(zan::CKnob* knob, const zan::CIntRect& clip)
  {
    const zan::CImageSet* set = knob->imageSet();
    if (!set || knob->drawList().count() != knob->drawnLayers().count())
      return;
    std::vector<int32_t> ticks;
    for (const char* name : {"Hairlines", "HairlineZero"})
      if (const auto* range = set->getRanges().find(zan::CString(name)))
        ticks.push_back(int32_t(range->value.firstSlot));
    for (int32_t i = 0; i < knob->drawList().count(); ++i) {
      const zan::CKnob::CDrawnLayer& drawn = knob->drawnLayers()[i];
      zan::CImage* image = set->getImage(drawn.image);
      if (std::find(ticks.begin(), ticks.end(), drawn.image) == ticks.end() || !image ||
          drawn.layer >= image->layers.count())
        continue;
      zan::CImageLayer* rendition = image->layers[drawn.layer].getRendition(knob->drawingScale() * knob->imageFit());
      if (!rendition)
        continue;
      zan::CImageDrawInfo info{};
      zan::CLinearBitmap::prepareImageDraw(info, *rendition, mWhite, true, 1.0);
      mMask.drawImage(info, knob->drawList()[i].x, knob->drawList()[i].y, clip);
    }
  }

  void drawKnobPaint(zan::CView* root, zan::CObject* object)
  {
    const zan::CIntRect window{0, 0, int32_t(mKnobLayers.getWidth()), int32_t(mKnobLayers.getHeight())};
    for (zan::CObject* child : object->children) {
      auto* view = dynamic_cast<zan::CView*>(child);
      if (view && (view->rootViewObject() != root || !shown(view)))
        continue;
      if (auto* knob = dynamic_cast<zan::CKnob*>(child)) {
        drawKnobLayers(knob, knob->clipSlot(0).base.intersect(window));
        for (zan::CObject* part : knob->children)
          if (auto* picture = dynamic_cast<zan::CPicture*>(part))
            if (shown(picture))
              drawPicture(picture, picture->clipSlot(0).base.intersect(window));
      }
      drawKnobPaint(root, child);
    }
  }

  void drawKnobLayers(zan::CKnob* knob, const zan::CIntRect& clip)
  {
    const zan::CImageSet* set = knob->imageSet();
    if (!set || knob->drawList().count() != knob->drawnLayers().count())
      return;
    for (int32_t i = 0; i < knob->drawList().count(); ++i) {
      const zan::CKnob::CDrawnLayer& drawn = knob->drawnLayers()[i];
      zan::CImage* image = set->getImage(drawn.image);
      if (!image || drawn.layer >= image->layers.count())
        continue;
      zan::CImageLayer* rendition = image->layers[drawn.layer].getRendition(knob->drawingScale() * knob->imageFit());
      if (!rendition)
        continue;
      zan::CImageDrawInfo info{};
      zan::CLinearBitmap::prepareImageDraw(info, *rendition, mWhite, true, drawn.opacity * knob->effectiveDrawOpacity());
      mKnobLayers.drawImage(info, knob->drawList()[i].x, knob->drawList()[i].y, clip);
    }
  }

  // Each layer at its colour's opacity, so the mask holds how opaque the
  // picture lies on the window.
  void drawPicture(zan::CPicture* picture, const zan::CIntRect& clip)
  {
    zan::CImage* image = picture->findImage(0, true);
    for (int32_t l = 0; image && l < image->layers.count(); ++l) {
      zan::CImageLayer& layer = image->layers[l];
      zan::CImageLayer* rendition = layer.getRendition(picture->drawingScale() * picture->imageFit());
      const zan::CColor* color = picture->colors() ? picture->colors()->getColorBySlot(layer.colorSlot) : nullptr;
      if (!rendition || !color)
        continue;
      zan::CImageDrawInfo info{};
      zan::CLinearBitmap::prepareImageDraw(info, *rendition, mWhite, true,
                                           color->getOpacity() * picture->effectiveDrawOpacity());
      mKnobShadows.drawImage(info, picture->imageX(), picture->imageY(), clip);
    }
  }

  // A colour no hairline has.
  static constexpr zan::CPixel kUnmarked{255, 0, 255, 0};

  zan::CColor mWhite;
  zan::CLinearBitmap mMask;
  zan::CLinearBitmap mKnobLayers;
  zan::CLinearBitmap mKnobShadows;
  std::map<const zan::CImageLayerData*, zan::CIntRect> mBoxes;
};

} // namespace producteditortest
