/*
 * Keeps paragraphs of bracket-tag markup, breaks each into lines of positioned glyph and image
 * records, then stacks the lines vertically and indexes them by y so a point can be mapped back to
 * a line. Edits and setters do no layout themselves: they queue paragraph indexes in RewrapQueue
 * or raise NeedsRewrapAll or NeedsPlacement. updateLayout acts on those flags and is run first by
 * paragraphAt, getTextSize, findLine and dumpLayout. wrapParagraph reads the scale and font
 * metrics that updateLayout sets, so it depends on being called from there.
 */
#include "Sources/UI/Text/TextWrapper.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Other/Raster/Font.h"
#include "Sources/UI/Resources/FontObject.h"
#include "Sources/UI/Resources/ImageSetObject.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace zan {

// A paragraph whose whole Text equals this image tag is a rule paragraph: its first line starts
// with zero natural height, and findLine skips it unless asked for rules.
const char* const kRuleParagraphText = "[IMG=is.button#HR:Action]";
// Text starting with this sets IsUnavailable, and its five units are cut off before wrapping.
const char* const kUnavailablePrefix = "[N/A]";

namespace {

// Relative comparison: values differ only when their gap exceeds the sum of their magnitudes times
// about the double machine epsilon, so 0 and 0 are equal while 1.0 and 1.0000001 differ.
bool doublesDiffer(double a, double b)
{
  return std::fabs(a - b) > (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

// The glyph of code c in font, or null: slot c when filled, else slot 164.
CImage* glyphOf(const CFont* font, int32_t c)
{
  // Codes below 32 never get a glyph, so control units give no record and add no width.
  if (!font || c < 32)
    return nullptr;
  if (c < font->getImageCount())
    if (CImage* image = font->getImage(c))
      return image;
  return font->getImageCount() >= 165 ? font->getImage(164) : nullptr;
}

// Records take their sizes from layers[0], so an image without layers cannot be placed.
bool hasLayer(const CImage* image)
{
  return image && !image->layers.isEmpty();
}

// Style flags of the markup, as one record so a break can rewind them.
struct Styles
{
  bool bold = false;
  bool italic = false;
  bool c1 = false;
  bool c2 = false;
  bool sup = false;

  // Superscript overrides bold and italic. Otherwise bold-italic maps to 1, bold to 0, italic to 2
  // and plain to 3. Slot 3 also supplies the metrics in updateLayout.
  int32_t fontSlot() const
  {
    if (sup)
      return 4;
    if (bold)
      return italic ? 1 : 0;
    return italic ? 2 : 3;
  }
  // C2 wins when both colour flags are set.
  uint32_t colorIndex() const { return c2 ? 2 : (c1 ? 1 : 0); }
};

bool isRuleText(const CString& text)
{
  return text == kRuleParagraphText;
}

} // namespace

// Positions match when both coordinates pass doublesDiffer and the indexes are exactly equal.
bool TextPosition::equals(const TextPosition& other) const
{
  return !doublesDiffer(LineY, other.LineY) && !doublesDiffer(X, other.X) && Index == other.Index;
}

CTextWrapper::CTextWrapper(CTextWrapperOwner* owner) : Owner(owner) {}

CTextWrapper::~CTextWrapper() = default;

// This is the owner scale captured by the last updateLayout, not a fresh query.
double CTextWrapper::scale() const
{
  return mWrapScale;
}

// Paragraph list --------------------------------------------------------------------

void CTextWrapper::assignText(TextParagraph& paragraph, int32_t index, const CString& text)
{
  // RawText keeps the unavailable prefix, while Text is stripped and truncated. The paragraph is
  // only queued here; its lines change at the next updateLayout.
  paragraph.RawText = text;
  paragraph.Text = text;
  paragraph.IsUnavailable = 0;
  if (text.startsWith(kUnavailablePrefix)) {
    paragraph.IsUnavailable = 1;
    paragraph.Text = text.substr(5);
  }
  // A MaxParagraphLength of zero or less means no limit. The cut is counted in text units and can
  // split a tag.
  if (MaxParagraphLength > 0 && paragraph.Text.length() > MaxParagraphLength)
    paragraph.Text = paragraph.Text.substr(0, uint32_t(MaxParagraphLength));
  RewrapQueue.add(index);
}

int32_t CTextWrapper::addParagraph(const CString& text)
{
  // addNew appends, so the new paragraph's index is the last one.
  TextParagraph* paragraph = Paragraphs.addNew();
  const int32_t index = Paragraphs.count() - 1;
  assignText(*paragraph, index, text);
  return index;
}

// Every line stores its paragraph's index, so any shift in the list must rewrite it for all later
// paragraphs.
void CTextWrapper::renumberLines(int32_t from)
{
  for (int32_t i = from; i < Paragraphs.count(); ++i)
    for (TextLine* line : Paragraphs[i].Lines)
      line->ParagraphIndex = i;
}

void CTextWrapper::insertParagraph(int32_t index, const CString& text)
{
  if (index < 0 || index > Paragraphs.count())
    return;
  // The list holds pointers. addNew appends one, and the shift moves the tail up a slot. With
  // three paragraphs and an insert at 1, count becomes 4, two pointers move from slots 1 and 2
  // into slots 2 and 3, and slot 1 gets the new one.
  TextParagraph* paragraph = Paragraphs.addNew();
  TextParagraph** slots = Paragraphs.data();
  std::memmove(slots + index + 1, slots + index, sizeof(TextParagraph*) * size_t(Paragraphs.count() - 1 - index));
  slots[index] = paragraph;
  assignText(*paragraph, index, text);
  // The new paragraph has no lines until it is wrapped, so renumbering starts after it.
  renumberLines(index + 1);
  // Every later paragraph moves down, so placement must rerun.
  NeedsPlacement = 1;
}

void CTextWrapper::removeParagraph(int32_t index)
{
  if (index < 0 || index >= Paragraphs.count())
    return;
  Paragraphs.removeAt(index);
  // Lines of the paragraphs after the removed one now carry a stale index.
  renumberLines(index);
  NeedsPlacement = 1;
  // The lines are gone: no lookup may reach them before the next placement.
  LineByY.clear();
}

// The next updateLayout adds one empty paragraph back unless AllowNoParagraphs is set.
void CTextWrapper::clearParagraphs()
{
  Paragraphs.clear();
  RewrapQueue.clear();
  LineByY.clear();
  NeedsPlacement = 1;
  NeedsRewrapAll = 1;
}

bool CTextWrapper::setParagraphText(int32_t index, const CString& text)
{
  // The comparison is with the stored Text, which is already stripped and truncated. A return of
  // false means nothing was queued.
  if (index < 0 || index >= Paragraphs.count() || Paragraphs[index].Text == text)
    return false;
  assignText(Paragraphs[index], index, text);
  return true;
}

// Layout runs first so the returned lines are current. An out-of-range index gets the one shared
// EmptyParagraph member.
TextParagraph& CTextWrapper::paragraphAt(int32_t index)
{
  updateLayout();
  return index >= 0 && index < Paragraphs.count() ? Paragraphs[index] : EmptyParagraph;
}

void CTextWrapper::setActiveParagraph(int32_t index)
{
  // Both the old and the new index are queued, without duplicates, because only the active
  // paragraph shows ActivePrefix. The old index may be -1, which wrapParagraph ignores.
  if (index == ActiveParagraph)
    return;
  if (RewrapQueue.indexOf(ActiveParagraph) < 0)
    RewrapQueue.add(ActiveParagraph);
  ActiveParagraph = index;
  if (RewrapQueue.indexOf(index) < 0)
    RewrapQueue.add(index);
  if (Owner)
    Owner->markTextAreaChanged();
}

// Only the active paragraph displays the prefix, so only it is rewrapped, and nothing is queued
// when no paragraph is active.
void CTextWrapper::setActivePrefix(const CString& prefix)
{
  ActivePrefix = prefix;
  if (ActiveParagraph >= 0)
    RewrapQueue.add(ActiveParagraph);
}

// Settings --------------------------------------------------------------------------

CError* CTextWrapper::setFontObject(CFontObject* fontObject)
{
  // The caller gets an error object on failure and null on success.
  if (!fontObject)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CTextWrapper_setFontObject_NoFontObject Font object is empty.");
  CFont* fonts[5];
  // Any of the five style slots the object lacks falls back to its regular font, so every slot is
  // filled when the regular font exists.
  for (int32_t i = 0; i < 5; ++i) {
    fonts[i] = fontObject->getFont(i);
    if (!fonts[i])
      fonts[i] = fontObject->getFont(CFontObject::kRegular);
  }
  setFonts(fonts);
  return nullptr;
}

// Slots are compared by pointer, and any change forces every paragraph to be rewrapped.
void CTextWrapper::setFonts(CFont* const fonts[5])
{
  for (int32_t i = 0; i < 5; ++i)
    if (Fonts[i] != fonts[i]) {
      Fonts[i] = fonts[i];
      NeedsRewrapAll = 1;
    }
}

void CTextWrapper::setTextWrapped(bool on)
{
  if (IsTextWrapped != uint8_t(on)) {
    IsTextWrapped = on;
    NeedsRewrapAll = 1;
  }
}

void CTextWrapper::setLineHeightModifier(double value)
{
  if (doublesDiffer(LineHeightModifier, value)) {
    LineHeightModifier = value;
    NeedsPlacement = 1;
  }
}

// Spacing only moves paragraphs vertically, so placement reruns without rewrapping.
void CTextWrapper::setParagraphSpacing(double value)
{
  if (doublesDiffer(ParagraphSpacing, value)) {
    ParagraphSpacing = value;
    NeedsPlacement = 1;
  }
}

// Line x positions and justify gaps are computed while wrapping, hence the full rewrap.
void CTextWrapper::setTextAlignment(uint32_t alignment)
{
  if (TextAlignment != alignment) {
    TextAlignment = alignment;
    NeedsRewrapAll = 1;
  }
}

void CTextWrapper::setTopAligned(bool on)
{
  if (IsTopAligned != uint32_t(on)) {
    IsTopAligned = on;
    NeedsRewrapAll = 1;
  }
}

void CTextWrapper::setWrapWidth(double width)
{
  if (doublesDiffer(WrapWidth, width)) {
    WrapWidth = width;
    NeedsRewrapAll = 1;
  }
}

// The height only feeds the centring offset. A top-aligned wrapper therefore ignores the change,
// while a centred one rewraps, which also sets NeedsPlacement.
void CTextWrapper::setAvailableHeight(double height)
{
  if (doublesDiffer(AvailableHeight, height)) {
    AvailableHeight = height;
    if (IsTopAligned == 0)
      NeedsRewrapAll = 1;
  }
}

// Wrapping --------------------------------------------------------------------------

CString CTextWrapper::displayText(int32_t i) const
{
  // The prefix goes only on the active paragraph and is never masked. In password mode each unit
  // of Text, tags included, becomes one '*'.
  if (i < 0 || i >= Paragraphs.count())
    return CString();
  const CString& text = Paragraphs[i].Text;
  CString shown;
  if (i == ActiveParagraph)
    shown = ActivePrefix;
  if (IsPassword) {
    for (int32_t k = 0; k < text.length(); ++k)
      shown.appendUnit('*');
  } else {
    shown.append(text);
  }
  return shown;
}

void CTextWrapper::wrapParagraph(int32_t index)
{
  if (index < 0 || index >= Paragraphs.count())
    return;
  TextParagraph& paragraph = Paragraphs[index];
  // Lines and state names are rebuilt from scratch, and placement is flagged even on the early
  // return below.
  paragraph.StateNames.clear();
  paragraph.Lines.clear();
  NeedsPlacement = 1;
  const double s = scale();
  // When wrapping is on and less than one unit of width remains inside the borders, the paragraph
  // gets no lines at all. For example, WrapWidth 10 with borders of 5 and 5 leaves 0.
  const double available = WrapWidth - BorderLeft - BorderRight;
  if (IsTextWrapped && available < 1.0)
    return;
  const CString text = displayText(index);
  const int32_t length = text.length();
  // fontLine is the default natural height of a line.
  const double fontLine = FontAscent + FontDescent;
  // m is half the line height modifier in scaled units, rounded half away from zero; for example,
  // modifier 3 at scale 1 gives 2. Placement adds it above and below each line, and records add it
  // to ShiftY.
  const double m = roundHalfAway(LineHeightModifier * 0.5 * s);

  // Left and justified lines start at BorderLeft. Right alignment also takes off 2*s. Centring
  // ignores the borders: WrapWidth 200 and width 50 give 75.
  auto alignedX = [&](double width) {
    switch (TextAlignment) {
    case kLeft:
    case kJustify:
      return BorderLeft;
    case kRight:
      return WrapWidth - width - 2 * s - BorderRight;
    default:
      return (WrapWidth - width) * 0.5;
    }
  };

  // An empty paragraph still gets one line of font height with no records, so it keeps a height
  // and a position.
  if (length == 0) {
    TextLine* line = paragraph.Lines.addNew();
    line->NaturalHeight = fontLine;
    line->ParagraphIndex = index;
    line->X = alignedX(0.0);
    return;
  }

  Styles styles;
  CArray<TextChar, 8> pending;
  double penX = 0.0;
  // A rule paragraph starts its first line at zero height, so the rule image alone sets that line.
  // Later lines reset to fontLine.
  double natural = isRuleText(text) ? 0.0 : fontLine;
  double baseShift = 0.0;
  int32_t spaceCount = 0;
  int32_t lineStart = 0;
  bool lineHasRule = false;
  // True when the previous unit produced a record. A break at a space then records a pen x one
  // unit larger.
  bool lastStepMadeRecord = false;
  // Snapshot taken at the last space scanned on the current line: the pen state and styles that an
  // overflow rewinds to.
  struct BreakPoint
  {
    bool valid = false;
    int32_t index = 0;
    double penX = 0.0;
    double natural = 0.0;
    double baseShift = 0.0;
    Styles styles;
  } breakPoint;

  // Copies the pending records into a new line. A line holding a rule sits at x 0 and is never
  // justified. A justify gap goes only to lines ended by an overflow break that contain spaces:
  // available 100, width 80 and four spaces give 5 per space.
  auto closeLine = [&](bool endedByBreak, double width) {
    TextLine* line = paragraph.Lines.addNew();
    line->Chars.reserve(pending.count());
    for (const TextChar& record : pending)
      line->Chars.add(record);
    line->NaturalHeight = natural;
    line->StartIndex = lineStart;
    line->ParagraphIndex = index;
    line->BaseShift = baseShift;
    line->Width = width;
    if (lineHasRule) {
      line->X = 0.0;
    } else {
      line->X = alignedX(width);
      if (TextAlignment == kJustify && endedByBreak && spaceCount > 0)
        line->JustifyExtra = (available - width) / spaceCount;
    }
    pending.clear();
    penX = 0.0;
    natural = fontLine;
    baseShift = 0.0;
    lineHasRule = false;
    spaceCount = 0;
    breakPoint.valid = false;
  };

  int32_t nextClose = -2; // not searched yet; -1: none left
  int32_t pos = 0;
  // Position length is read as a newline, so the last line closes through the same path as an
  // explicit one.
  while (pos <= length) {
    const int32_t c = pos == length ? 10 : text.unitAt(pos);
    // The break point is set before the space's own record is made, and the space still becomes a
    // record.
    if (c == ' ') {
      ++spaceCount;
      breakPoint.valid = true;
      breakPoint.index = pos;
      breakPoint.penX = penX + (lastStepMadeRecord ? 1.0 : 0.0);
      breakPoint.natural = natural;
      breakPoint.baseShift = baseShift;
      breakPoint.styles = styles;
    }
    if (c == 10) {
      // Explicit line ends are never justified, and the newline unit itself gets no record.
      closeLine(false, penX);
      lineStart = pos + 1;
      lastStepMadeRecord = false;
      ++pos;
      continue;
    }

    TextChar record{};
    bool haveRecord = false;
    int32_t next = pos + 1;
    bool consumed = false;
    if (c == '[') {
      // The first "]" after pos stays the same for every "[" before it, so
      // a run of brackets costs one search.
      if (nextClose != -1 && nextClose <= pos)
        nextClose = text.find("]", pos + 1);
      const int32_t close = nextClose;
      // Only image tags are longer than four units: others are not copied.
      const bool imageTag = close - pos - 1 > 4 && text.unitAt(pos + 1) == 'I' && text.unitAt(pos + 2) == 'M' &&
                            text.unitAt(pos + 3) == 'G' && text.unitAt(pos + 4) == '=';
      // A tag is consumed only when a "]" follows and the tag is either at most four units long,
      // like "B" or "/SUP", or is an image tag. Otherwise the "[" falls through and is drawn as a
      // glyph, and scanning goes on inside the tag.
      if (close > pos && (close - pos - 1 <= 4 || imageTag)) {
        const CString tag = text.substr(pos + 1, uint32_t(close - pos - 1));
        consumed = true;
        if (tag == "B")
          styles.bold = true;
        else if (tag == "/B")
          styles.bold = false;
        else if (tag == "I")
          styles.italic = true;
        else if (tag == "/I")
          styles.italic = false;
        else if (tag == "C1")
          styles.c1 = true;
        else if (tag == "/C1")
          styles.c1 = false;
        else if (tag == "C2")
          styles.c2 = true;
        else if (tag == "/C2")
          styles.c2 = false;
        else if (tag == "SUP")
          styles.sup = true;
        else if (tag == "/SUP")
          styles.sup = false;
        else if (tag == "BR") {
          // Acts like a newline, and the next line starts after the "]".
          closeLine(false, penX);
          lineStart = close + 1;
          lastStepMadeRecord = false;
          pos = close + 1;
          continue;
        } else if (tag.matchWildcard("IMG=*")) {
          CStringArray parts;
          tag.substr(4).split(parts, ':', true, true);
          CStringArray names;
          if (parts.count() > 0)
            parts[0].split(names, '#', true, true);
          CImage* image = nullptr;
          if (names.count() > 0)
            image = CImageSetObject::findImage(names[0], names.count() > 1 ? names[1] : CString(), true);
          // A missing image leaves the whole tag to be drawn as text. A found image without layers
          // is consumed but adds no record.
          if (!image) {
            consumed = false;
          } else if (hasLayer(image)) {
            const CImageLayer& layer = image->layers[0];
            const double k = layer.inverseScale;
            // A rule has zero width, so it never triggers a wrap. Its line is placed at x 0 and
            // gets no base shift from it.
            const bool isRule = names[0] == "is.button" && names.count() > 1 && names[1] == "HR";
            const double height = (layer.height + layer.extraHeight) * s * k;
            record.Image = image;
            record.Width = isRule ? 0.0 : std::trunc((layer.width + layer.extraWidth) * s * k);
            record.IsRule = isRule;
            record.StateIndex = -1;
            record.HasNoState = 1;
            // State names are kept per paragraph without duplicates, so equal names share one
            // StateIndex. The list is cleared at the start of each wrap.
            if (parts.count() > 1 && !parts[1].isEmpty()) {
              int32_t found = -1;
              for (int32_t k2 = 0; k2 < paragraph.StateNames.count(); ++k2)
                if (paragraph.StateNames[k2] == parts[1]) {
                  found = k2;
                  break;
                }
              if (found < 0) {
                paragraph.StateNames.add(parts[1]);
                found = paragraph.StateNames.count() - 1;
              }
              record.StateIndex = found;
              record.HasNoState = 0;
            }
            // Other images are centred on the font line. With fontLine 20, height 30 and m 0,
            // ShiftY is -5.
            record.ShiftY = isRule ? m : m + fontLine * 0.5 - height * 0.5;
            record.TextIndex = pos;
            record.ColorIndex = styles.colorIndex();
            haveRecord = true;
            if (isRule) {
              lineHasRule = true;
              baseShift = 0.0;
            }
            // A taller image raises the line's natural height. For non-rule images the base shift
            // becomes height/2 + FontHeight/2 - FontAscent, so height 30, FontHeight 20 and ascent
            // 16 give 9.
            if (height > natural) {
              natural = height;
              if (!isRule)
                baseShift = height / 2 + FontHeight / 2 - FontAscent;
            }
          }
        } else {
          consumed = false;
        }
        if (consumed)
          next = close + 1;
      }
    }
    if (!consumed) {
      // A unit whose style font has no usable glyph adds no record and no width.
      CImage* glyph = glyphOf(Fonts[styles.fontSlot()], c);
      if (hasLayer(glyph)) {
        const CImageLayer& layer = glyph->layers[0];
        const double a = layer.advance * s * layer.inverseScale;
        // The last unit before a line end rounds its advance half away from zero, and all others
        // floor it: an advance of 7.6 counts as 8 at the end and 7 elsewhere.
        const bool lastOfLine = pos + 1 >= length || text.unitAt(pos + 1) == 10;
        record.Image = glyph;
        record.Width = lastOfLine ? roundHalfAway(a) : std::floor(a);
        record.IsGlyph = 1;
        record.IsSpace = c == ' ';
        record.StateIndex = -1;
        record.HasNoState = 1;
        record.TextIndex = pos;
        record.ColorIndex = styles.colorIndex();
        // This places the glyph on the baseline. With fontLine 19.997 and descent 4, the shift is
        // m + 20 - 4. Superscript raises it by half FontHeight.
        record.ShiftY = m + std::ceil(fontLine) - std::ceil(FontDescent) - (styles.sup ? FontHeight * 0.5 : 0.0);
        haveRecord = true;
      }
    }

    // The overflow test runs only for units that made a record, and only when wrapping is on.
    if (haveRecord && IsTextWrapped && penX + record.Width > available) {
      // Where the line breaks: before an overflowing space, else at the
      // last space record after the first.
      int32_t keep = -1;
      // An overflowing space breaks before itself, unless the line is still empty. The break point
      // was set for this same space just above.
      if (c == ' ') {
        if (!pending.isEmpty())
          keep = pending.count();
      } else if (breakPoint.valid) {
        // The backward search stops at index 1, so a leading space never becomes the break.
        for (int32_t k = pending.count() - 1; k >= 1; --k)
          if (pending[k].IsSpace) {
            // Only the last space scanned has its pen state recorded.
            if (pending[k].TextIndex == breakPoint.index)
              keep = k;
            break;
          }
      }
      // The rewind drops the break space and everything after it, restores the height, shift and
      // styles saved at the space, and leaves the space out of the justify count. The units after
      // the space are then scanned again, tags included, on a new line.
      if (keep >= 0 && breakPoint.valid) {
        while (pending.count() > keep)
          pending.removeAt(pending.count() - 1);
        natural = breakPoint.natural;
        baseShift = breakPoint.baseShift;
        styles = breakPoint.styles;
        --spaceCount;
        const int32_t resume = breakPoint.index + 1;
        closeLine(true, breakPoint.penX);
        lineStart = resume;
        lastStepMadeRecord = false;
        pos = resume;
        nextClose = -2; // the scan went back
        continue;
      }
    }
    // When no break was possible, the record is still added, and the line overflows the available
    // width.
    if (haveRecord) {
      pending.add(record);
      penX += record.Width;
    }
    lastStepMadeRecord = haveRecord;
    pos = next;
  }
}

// Placement -------------------------------------------------------------------------

void CTextWrapper::updateLayout()
{
  // Layout always has at least one paragraph unless AllowNoParagraphs is set. addParagraph queues
  // the new one for wrapping.
  while (Paragraphs.isEmpty() && !AllowNoParagraphs)
    addParagraph(CString());
  const double s = Owner ? Owner->textScale() : 1.0;
  // Stored before wrapping, so wrapParagraph's scale() sees the current value.
  mWrapScale = s;
  const bool scaleChanged = doublesDiffer(s, LastScale);
  // Without a slot-3 font, NeedsRewrapAll stays set, and only queued paragraphs are rewrapped,
  // using the metrics last computed.
  if ((NeedsRewrapAll || scaleChanged) && Fonts[3]) {
    NeedsRewrapAll = 0;
    FontAscent = Fonts[3]->ascent * s * 0.9998;
    FontDescent = Fonts[3]->descent * s;
    FontHeight = Fonts[3]->fontHeight * s;
    for (int32_t i = 0; i < Paragraphs.count(); ++i)
      wrapParagraph(i);
  } else {
    for (int32_t i = 0; i < RewrapQueue.count(); ++i)
      wrapParagraph(RewrapQueue[i]);
  }
  RewrapQueue.clear();

  // Placement reruns only after a wrap or edit flagged it, or after the scale changed.
  if (!NeedsPlacement && !scaleChanged)
    return;
  NeedsPlacement = 0;
  LastScale = s;
  TextWidth = 0.0;
  double y = 0.0;
  const double m = roundHalfAway(LineHeightModifier * 0.5 * s);
  TextLine* previous = nullptr;
  bool anyLine = false;
  CArray<double, 64> tops;
  for (int32_t i = 0; i < Paragraphs.count(); ++i) {
    TextParagraph& paragraph = Paragraphs[i];
    // StartY is taken before the spacing is added, so each paragraph's span starts above its gap.
    // Height counts only its lines.
    paragraph.StartY = y;
    paragraph.Height = 0.0;
    if (i > 0)
      y += ParagraphSpacing * s;
    for (TextLine* line : paragraph.Lines) {
      // The box height is rounded up, and the fractional rest is split above and below. Natural
      // 19.5 with m 2 gives t 23.5, Height 24 and StartY y + 0.25.
      const double t = line->NaturalHeight + 2 * m;
      line->Height = std::ceil(t);
      line->StartY = y + (std::ceil(t) - t) * 0.5;
      // The unshifted box top becomes the index key, so each key is at or below its line's StartY.
      tops.add(y);
      // Prev and Next chain all lines in order across paragraph boundaries.
      line->Prev = previous;
      line->Next = nullptr;
      if (previous)
        previous->Next = line;
      previous = line;
      y += line->Height;
      paragraph.Height += line->Height;
      if (line->Width > TextWidth)
        TextWidth = line->Width;
      anyLine = true;
    }
  }
  TextHeight = anyLine ? y : FontAscent + FontDescent;
  // Centred text is offset by half the free height, so 100 available and 60 of text gives 20. The
  // offset is negative when the text is taller.
  const double offset = IsTopAligned == 0 && !Paragraphs.isEmpty() ? (AvailableHeight - TextHeight) * 0.5 : 0.0;
  // Keys are the line-box tops after the centring offset, so lookups by a
  // line's own StartY find it in centred text too.
  CArray<TextLine*, 64> lines;
  for (TextParagraph* paragraph : Paragraphs) {
    paragraph->StartY += offset;
    for (TextLine* line : paragraph->Lines) {
      line->StartY += offset;
      lines.add(line);
    }
  }
  indexLines(tops, lines, offset);
}

// Tops ascend with the lines, so when as many distinct tops as entries come
// back (the usual case after an edit), the nodes take the new keys in
// place and the tree stays ordered; otherwise it is built anew. A later
// line with an equal top replaces the earlier, as an insertion would.
void CTextWrapper::indexLines(const CArray<double, 64>& tops, const CArray<TextLine*, 64>& lines, double offset)
{
  // Tops never decrease, so equal tops are adjacent, and counting their runs counts the keys a map
  // would hold.
  int32_t distinct = 0;
  for (int32_t i = 0; i < tops.count(); ++i)
    if (i + 1 == tops.count() || tops[i + 1] != tops[i])
      ++distinct;
  if (uint32_t(distinct) == LineByY.count()) {
    auto* node = LineByY.first();
    for (int32_t i = 0; i < tops.count(); ++i) {
      // Only the last line of a run of equal tops keeps the key.
      if (i + 1 < tops.count() && tops[i + 1] == tops[i])
        continue;
      node->key = tops[i] + offset;
      node->value = lines[i];
      node = CMap<double, TextLine*>::next(node);
    }
    return;
  }
  LineByY.clear();
  for (int32_t i = 0; i < tops.count(); ++i)
    LineByY.findOrAdd(tops[i] + offset)->value = lines[i];
}

void CTextWrapper::getTextSize(double& width, double& height)
{
  updateLayout();
  width = TextWidth;
  height = TextHeight;
}

TextLine* CTextWrapper::findLine(double y, bool includeRules)
{
  updateLayout();
  // With a single line, any y above its bottom edge hits it, including negative values, and no
  // rule check is made.
  if (LineByY.count() == 1) {
    TextLine* line = LineByY.first()->value;
    return y < line->StartY + line->Height ? line : nullptr;
  }
  if (y < 0 || LineByY.isEmpty())
    return nullptr;
  // The entry with the greatest key not above y, else the first.
  auto* node = LineByY.root();
  decltype(node) best = nullptr;
  while (node) {
    if (node->key <= y) {
      best = node;
      node = node->right;
    } else {
      node = node->left;
    }
  }
  if (!best)
    best = LineByY.first();
  TextLine* line = best->value;
  // The y must also fall inside the chosen line's box, measured from its StartY.
  if (!(line->StartY <= y && y < line->StartY + line->Height))
    return nullptr;
  // Rule paragraphs are skipped unless includeRules is set. The index guard covers lines whose
  // paragraph was removed.
  if (!includeRules && line->ParagraphIndex < Paragraphs.count() && isRuleText(Paragraphs[line->ParagraphIndex].Text))
    return nullptr;
  return line;
}

void CTextWrapper::dumpLayout(CStringArray& out)
{
  // Nothing is written when there is no regular font.
  if (!Fonts[3])
    return;
  const double s = Owner ? Owner->textScale() : 1.0;
  // Values are rounded half away to two decimals before printing.
  auto number = [](double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", roundHalfAway(v * 100) / 100);
    return CString(text);
  };
  auto line = [&](const CString& name, double v) {
    CString text = name;
    text.append(number(v));
    out.add(text);
  };
  // The metrics are recomputed with the same formulas as updateLayout, before layout runs.
  line("FontAscent ", Fonts[3]->ascent * s * 0.9998);
  line("FontDescent ", Fonts[3]->descent * s);
  line("FontHeight ", Fonts[3]->fontHeight * s);
  {
    CString text = "LineHeightModifier ";
    // Shows the effective modifier 2*m next to its raw value and the scale.
    text.append(number(2 * roundHalfAway(LineHeightModifier * 0.5 * s)));
    text.append(" (original ");
    text.append(number(LineHeightModifier));
    text.append(", winscale ");
    text.append(number(s));
    text.append(")");
    out.add(text);
  }
  updateLayout();
  {
    CString text = "TextSize ";
    text.append(number(TextWidth));
    text.append(" x ");
    text.append(number(TextHeight));
    out.add(text);
  }
  line("AvailableHeight ", AvailableHeight);
  // Repeats the centring offset formula from updateLayout.
  line("AlignOffsetY ", IsTopAligned == 0 && !Paragraphs.isEmpty() ? (AvailableHeight - TextHeight) * 0.5 : 0.0);
  // Writes one entry per paragraph, line and record, such as "Paragraph[0].Line[1].Height 24.00".
  for (int32_t i = 0; i < Paragraphs.count(); ++i) {
    const CString p = CString("Paragraph[").append(CString::fromInt(i)).append("]");
    line(CString(p).append(".StartY "), Paragraphs[i].StartY);
    for (int32_t j = 0; j < Paragraphs[i].Lines.count(); ++j) {
      const TextLine& l = Paragraphs[i].Lines[j];
      const CString lj = CString(p).append(".Line[").append(CString::fromInt(j)).append("]");
      line(CString(lj).append(".StartY "), l.StartY);
      line(CString(lj).append(".Height "), l.Height);
      for (int32_t k = 0; k < l.Chars.count(); ++k)
        line(CString(lj).append(".Char[").append(CString::fromInt(k)).append("].ShiftY "), l.Chars[k].ShiftY);
    }
  }
}

} // namespace zan
