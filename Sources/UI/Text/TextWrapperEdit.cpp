// The editing half of the wrapper: caret, selection, key commands,
// clipboard and history.

#include "Sources/UI/Text/TextWrapper.h"

#include "Sources/Core/Runtime/Clipboard.h"

#include <algorithm>

namespace zan {

namespace {

// A target x far to the right, so placeCaretOnLine passes every record of a line narrower than it
// and puts the caret after the last one.
constexpr double kSelectAllX = 9999.0;

// Takes a 64-bit index so a uint32_t caret index above the int32_t range clamps instead of turning
// negative; index 7 with length 5 gives 5, and -3 gives 0.
int32_t clampIndex(int64_t index, int32_t length)
{
  return int32_t(std::max<int64_t>(0, std::min<int64_t>(index, length)));
}

} // namespace

// Redraw requests --------------------------------------------------------------------

void CTextWrapper::invalidateRect(double x, double y, double w, double h)
{
  // Without an owner, redraw requests are dropped; with one, the highlight areas are refreshed
  // before each partial redraw, as the owner's contract asks.
  if (!Owner)
    return;
  Owner->updateHighlightAreas();
  Owner->invalidateTextRect(x, y, w, h);
}

void CTextWrapper::invalidateWholeView()
{
  if (Owner)
    Owner->invalidateText();
}

// A two-pixel column at the position's X, as tall as its line; a position whose LineY finds no
// line asks for no redraw.
void CTextWrapper::invalidateCaretAt(const TextPosition& position)
{
  TextLine* line = findLine(position.LineY, false);
  if (line)
    invalidateRect(position.X, line->StartY, 2, line->Height);
}

// Widened by 4 pixels on each side and 1 below the paragraph's box. Index -1 (no hover or no
// selected paragraph) gets EmptyParagraph from paragraphAt, so callers pass it without a check.
void CTextWrapper::invalidateParagraph(int32_t index)
{
  const TextParagraph& p = paragraphAt(index);
  invalidateRect(-4, p.StartY, WrapWidth + 8, p.Height + 1);
}

void CTextWrapper::invalidateSelectionRects()
{
  for (const TextRect& r : SelectionRects)
    invalidateRect(r.x, r.y, r.w, r.h);
}

// Positions ------------------------------------------------------------------------------

int32_t CTextWrapper::paragraphLength(int32_t paragraph) const
{
  // Zero outside the list, so the position arithmetic below can probe past either end.
  return paragraph >= 0 && paragraph < Paragraphs.count() ? Paragraphs[paragraph].Text.length() : 0;
}

int32_t CTextWrapper::paragraphOf(const TextPosition& position)
{
  TextLine* line = findLine(position.LineY, false);
  return line ? line->ParagraphIndex : -1;
}

// Carries an out-of-range index across paragraph boundaries, counting each boundary as one unit.
// With lengths 3 and 5, (1, -1) becomes (0, 3) and (0, 6) becomes (1, 2); before the start it
// clamps to (0, 0), past the end to the last paragraph's length.
void CTextWrapper::normalizePosition(int32_t& paragraph, int32_t& index)
{
  while (index < 0) {
    if (paragraph < 1) {
      paragraph = 0;
      index = 0;
      return;
    }
    --paragraph;
    index += paragraphLength(paragraph) + 1;
  }
  while (index > paragraphLength(paragraph)) {
    if (paragraph >= Paragraphs.count() - 1) {
      // A paragraph beyond the list is pulled back to the last one, but only when any paragraph
      // exists.
      if (paragraph > Paragraphs.count() - 1 && Paragraphs.count() > 0)
        paragraph = Paragraphs.count() - 1;
      index = paragraphLength(paragraph);
      return;
    }
    index -= paragraphLength(paragraph) + 1;
    ++paragraph;
  }
}

// Turns (paragraph, index) into a caret or selection end: LineY of the line that holds the index
// and X as the summed record widths plus justification extra for spaces. With invalidate, the old
// and the new caret columns are both redrawn.
void CTextWrapper::setPosition(int32_t paragraph, int32_t index, TextPosition& position, bool invalidate,
                               bool setDesired, bool snapBack)
{
  if (invalidate)
    invalidateCaretAt(position);
  normalizePosition(paragraph, index);
  const TextParagraph& p = paragraphAt(paragraph);
  const TextLine* visited = nullptr;
  double x = 0.0;
  for (const TextLine* line : p.Lines) {
    // An index equal to the next line's StartIndex does not end the walk, so an index at a wrap
    // point lands at the start of the next line.
    if (line->StartIndex > index && visited)
      break;
    visited = line;
    x = line->X;
    bool stopped = false;
    const int32_t count = line->Chars.count();
    for (int32_t k = 0; k < count; ++k) {
      const TextChar& c = line->Chars[k];
      // Normally the first record at or past the index; with snapBack, the record whose successor
      // starts past the index, so an index with no record of its own lands on the record before
      // it.
      const bool stop = snapBack ? (k == count - 1 || line->Chars[k + 1].TextIndex > index) : c.TextIndex >= index;
      if (stop) {
        // The stored index becomes that record's TextIndex; if no record stops the walk, it stays
        // as given and X is the right end of the last line walked.
        index = c.TextIndex;
        stopped = true;
        break;
      }
      x += c.Width;
      if (c.IsSpace)
        x += line->JustifyExtra;
    }
    if (stopped)
      break;
  }
  position.LineY = visited ? visited->StartY : TextPosition::kNoLine;
  position.Index = uint32_t(std::max(0, index));
  position.X = x;
  if (setDesired)
    position.DesiredX = x;
  if (invalidate)
    invalidateCaretAt(position);
}

// Puts the caret at the record boundary nearest to x = target on the given line. Widths 10 and 10
// from X 0: target 14 stops before the second record at x 10; target 16 passes its middle (15) and
// lands after it at x 20, index last TextIndex + 1.
void CTextWrapper::placeCaretOnLine(TextLine* line, TextPosition& position, bool invalidate, bool setDesired,
                                    double target)
{
  if (invalidate)
    invalidateCaretAt(position);
  // A null line leaves the position with no line; Index, X and DesiredX keep their old values.
  if (!line) {
    position.LineY = TextPosition::kNoLine;
    return;
  }
  double x = line->X;
  int32_t index = line->StartIndex;
  const int32_t count = line->Chars.count();
  int32_t k = 0;
  for (; k < count; ++k) {
    const TextChar& c = line->Chars[k];
    if (x + c.Width * 0.5 > target)
      break;
    x += c.Width;
    if (x > target) {
      ++k;
      break;
    }
    if (c.IsSpace)
      x += line->JustifyExtra;
  }
  // An empty line keeps StartIndex and the line's X.
  if (count > 0)
    index = k < count ? line->Chars[k].TextIndex : line->Chars[count - 1].TextIndex + 1;
  position.Index = uint32_t(std::max(0, index));
  position.X = std::max(0.0, x);
  position.LineY = line->StartY;
  if (setDesired)
    position.DesiredX = position.X;
  if (invalidate)
    invalidateCaretAt(position);
}

// The line whose box (from its LineByY key, Height high) holds y: a line's
// StartY may lie a fraction of a pixel below the top of its box.
TextLine* CTextWrapper::lineBoxAt(double y)
{
  updateLayout();
  // Walks the keys in order and stops at the first one above y, so only boxes starting at or
  // before y are tested.
  for (auto* node = LineByY.first(); node; node = CMap<double, TextLine*>::next(node)) {
    if (node->key > y)
      break;
    if (y < node->key + node->value->Height)
      return node->value;
  }
  return nullptr;
}

// Stops at the first or last line of the whole text, so ten lines up from the third line lands on
// the first.
TextLine* CTextWrapper::moveLines(TextLine* line, int32_t n)
{
  while (n < 0 && line->Prev) {
    line = line->Prev;
    ++n;
  }
  while (n > 0 && line->Next) {
    line = line->Next;
    --n;
  }
  return line;
}

// Skips paragraphs without lines.
TextLine* CTextWrapper::firstLine()
{
  updateLayout();
  for (TextParagraph* p : Paragraphs)
    if (!p->Lines.isEmpty())
      return p->Lines.data()[0];
  return nullptr;
}

TextLine* CTextWrapper::lastLine()
{
  updateLayout();
  for (int32_t i = Paragraphs.count() - 1; i >= 0; --i)
    if (!Paragraphs[i].Lines.isEmpty())
      return Paragraphs[i].Lines.data()[Paragraphs[i].Lines.count() - 1];
  return nullptr;
}

// Signed count of units a word move or word delete passes. In "ab cd" leftwards from 5 it stops at
// the space, returning -2 (caret to 3); from 3 it runs to the start, returning -3. Rightwards from
// 0 it returns 2, stopping before the space.
int32_t CTextWrapper::wordDistance(const TextPosition& position, int32_t direction)
{
  int32_t paragraph = paragraphOf(position);
  if (paragraph < 0)
    return 0;
  int32_t index = int32_t(position.Index) - (direction < 0 ? 1 : 0);
  int32_t count = 0;
  // Bounded by the text: each step moves one unit or stops at an end.
  for (;;) {
    index += direction;
    normalizePosition(paragraph, index);
    count += direction;
    // Reaching a paragraph's first or last unit counts one more step, so the move ends at the very
    // edge instead of one unit inside it.
    if (direction < 0 && index < 1) {
      count += direction;
      break;
    }
    if (direction > 0 && index >= paragraphLength(paragraph) - 1) {
      count += direction;
      break;
    }
    if (index < paragraphLength(paragraph) && Paragraphs[paragraph].Text.unitAt(index) == ' ')
      break;
  }
  return count;
}

bool CTextWrapper::orderPositions(const TextPosition& p, const TextPosition& q, int32_t& pa, int32_t& ia,
                                  int32_t& pb, int32_t& ib)
{
  pa = paragraphOf(p);
  pb = paragraphOf(q);
  if (pa < 0 || pb < 0)
    return false;
  // Indices above the int32_t range are clamped rather than wrapped negative before normalising.
  ia = int32_t(std::min<uint32_t>(p.Index, 0x7FFFFFFF));
  ib = int32_t(std::min<uint32_t>(q.Index, 0x7FFFFFFF));
  normalizePosition(pa, ia);
  normalizePosition(pb, ib);
  if (pb < pa || (pb == pa && ib < ia)) {
    std::swap(pa, pb);
    std::swap(ia, ib);
  }
  return true;
}

// Selection ----------------------------------------------------------------------------------

void CTextWrapper::updateSelectionRects()
{
  // Up to three rectangles: the first line from the start X to the right edge, a full-width band
  // for the lines between, the last line from 0 to the end X. All stay empty when read-only or
  // without a selection.
  for (TextRect& r : SelectionRects)
    r = TextRect();
  if (IsReadOnly || !hasSelection())
    return;
  TextLine* ls = findLine(SelStart.LineY, false);
  TextLine* le = findLine(SelEnd.LineY, false);
  if (!ls || !le)
    return;
  const TextPosition* a = &SelStart;
  const TextPosition* b = &SelEnd;
  TextLine* la = ls;
  TextLine* lb = le;
  // Ends are ordered by paragraph, then index, not by line.
  if (le->ParagraphIndex < ls->ParagraphIndex || (le->ParagraphIndex == ls->ParagraphIndex && SelEnd.Index < SelStart.Index)) {
    std::swap(a, b);
    std::swap(la, lb);
  }
  if (la == lb) {
    // One pixel is added to the width so the end column is covered; start X 10 and end X 30 give
    // width 21.
    SelectionRects[0] = TextRect{a->X, la->StartY, b->X - a->X + 1, la->Height};
    return;
  }
  SelectionRects[0] = TextRect{a->X, la->StartY, WrapWidth - a->X, la->Height};
  SelectionRects[2] = TextRect{0, lb->StartY, b->X + 1, lb->Height};
  const double top = la->StartY + la->Height;
  if (lb->StartY - top >= 0)
    SelectionRects[1] = TextRect{0, top, WrapWidth, lb->StartY - top};
}

// The old rectangles are redrawn only when asked; the new ones always.
void CTextWrapper::collapseSelection(bool invalidate)
{
  if (invalidate)
    invalidateSelectionRects();
  SelStart = Caret;
  SelEnd = Caret;
  updateSelectionRects();
  invalidateSelectionRects();
}

// Only SelEnd moves; SelStart stays as the anchor.
void CTextWrapper::extendSelection(const TextPosition& position)
{
  invalidateSelectionRects();
  SelEnd = position;
  updateSelectionRects();
  invalidateSelectionRects();
}

// With moveCaret, the caret goes to the end of the line at y 0 and the selection first collapses
// onto it; then SelStart becomes the text's start and SelEnd the end of the last paragraph.
void CTextWrapper::selectAll(bool moveCaret)
{
  if (moveCaret) {
    TextPosition caret = Caret;
    placeCaretOnLine(lineBoxAt(0), caret, false, false, kSelectAllX);
    if (!caret.equals(Caret)) {
      invalidateCaretAt(Caret);
      Caret = caret;
      invalidateCaretAt(Caret);
      Caret.DesiredX = Caret.X;
      collapseSelection(true);
    }
  }
  const int32_t last = std::max(0, Paragraphs.count() - 1);
  setPosition(0, 0, SelStart, false, false, false);
  setPosition(last, paragraphLength(last), SelEnd, false, false, false);
  updateSelectionRects();
  invalidateSelectionRects();
}

// Focus and blinking ----------------------------------------------------------------------

void CTextWrapper::beginEditing(bool selectAllNow, bool selectAllOnFocus)
{
  // SkipBlink keeps the caret shown through the next blink tick.
  IsCaretVisible = 1;
  SkipBlink = 1;
  IsCancelled = 0;
  invalidateCaretAt(Caret);
  if (selectAllNow && !IsReadOnly) {
    // Remembered so later presses select everything again and drags are ignored while it is set.
    IsSelectAllPending = selectAllOnFocus;
    selectAll(true);
  }
}

void CTextWrapper::endEditing()
{
  IsCaretVisible = 0;
  SkipBlink = 0;
  invalidateCaretAt(Caret);
  // The caret is reset to a default position before the selection collapses onto it.
  Caret = TextPosition();
  collapseSelection(true);
}

void CTextWrapper::blinkCaret()
{
  if (SkipBlink) {
    SkipBlink = 0;
    return;
  }
  IsCaretVisible = !IsCaretVisible;
  invalidateCaretAt(Caret);
}

// The selection ends are placed again too: after a new scale the line at
// a stored height may belong to another, shorter paragraph.
void CTextWrapper::refreshCaret()
{
  TextLine* line = findLine(Caret.LineY, false);
  if (line)
    setPosition(line->ParagraphIndex, int32_t(std::min<uint32_t>(Caret.Index, 0x7FFFFFFF)), Caret, true, false,
                false);
  // The caret's index is not clamped because setPosition normalises it; the selection ends are
  // clamped to their paragraph's length so they stay in it.
  for (TextPosition* end : {&SelStart, &SelEnd})
    if (TextLine* l = findLine(end->LineY, false))
      setPosition(l->ParagraphIndex, std::min(int32_t(std::min<uint32_t>(end->Index, 0x7FFFFFFF)),
                                              paragraphLength(l->ParagraphIndex)),
                  *end, false, false, false);
  updateSelectionRects();
}

// Accepted characters ---------------------------------------------------------------------

void CTextWrapper::setAcceptChars(const CString& text)
{
  AcceptChars.clear();
  for (int32_t i = 0; i < text.length(); ++i) {
    const int32_t u = text.unitAt(i);
    // Only units 1 to 0xDFFF are stored, so the private key codes from 0xE000 can never be
    // filtered out of commands.
    if (u >= 1 && u <= 0xDFFF)
      AcceptChars.findOrAdd(u);
  }
}

bool CTextWrapper::isCharAccepted(int32_t code) const
{
  if (code < 1 || code >= 0xE000)
    return false;
  // An empty set accepts every ordinary unit.
  return AcceptChars.isEmpty() || AcceptChars.find(code) != nullptr;
}

// Text changes -----------------------------------------------------------------------------

void CTextWrapper::insertChar(int32_t code, bool advance)
{
  const int32_t p = paragraphOf(Caret);
  if (p < 0)
    return;
  const CString& text = Paragraphs[p].Text;
  // A MaxParagraphLength below 1 means no limit; a full paragraph ignores the key.
  if (MaxParagraphLength >= 1 && text.length() >= MaxParagraphLength)
    return;
  const int32_t at = clampIndex(Caret.Index, text.length());
  CString changed = text.substr(0, uint32_t(at));
  changed.appendUnit(code);
  changed.append(text.substr(at));
  // The paragraph is redrawn at its old size, laid out again, then redrawn at its new size, which
  // may be taller or shorter. The layout runs before setPosition so the caret finds the new lines.
  invalidateParagraph(p);
  setParagraphText(p, changed);
  updateLayout();
  invalidateParagraph(p);
  setPosition(p, at + (advance ? 1 : 0), Caret, true, true, false);
}

void CTextWrapper::insertText(const CString& inserted, bool advance)
{
  const int32_t p = paragraphOf(Caret);
  if (p < 0)
    return;
  const CString& text = Paragraphs[p].Text;
  const int32_t limit = MaxParagraphLength < 1 ? 999999999 : MaxParagraphLength;
  if (text.length() >= limit)
    return;
  // Inserted text is cut to the room left: limit 10, length 8 and five units inserted keep two.
  const int32_t n = std::min(inserted.length(), limit - text.length());
  const int32_t at = clampIndex(Caret.Index, text.length());
  CString changed = text.substr(0, uint32_t(at));
  changed.append(inserted.substr(0, uint32_t(n)));
  changed.append(text.substr(at));
  invalidateParagraph(p);
  setParagraphText(p, changed);
  updateLayout();
  invalidateParagraph(p);
  setPosition(p, at + (advance ? n : 0), Caret, true, true, false);
}

void CTextWrapper::splitParagraph()
{
  const int32_t p = paragraphOf(Caret);
  if (p < 0)
    return;
  // Copied, because the insertion before it shifts the paragraph array and the text is needed
  // afterwards.
  const CString text = Paragraphs[p].Text;
  const int32_t at = clampIndex(Caret.Index, text.length());
  invalidateParagraph(p);
  // An empty paragraph goes in before p and takes the head; the old paragraph, now at p + 1, keeps
  // the tail and its other fields. The caret goes to the start of the tail.
  insertParagraph(p, CString());
  setParagraphText(p, text.substr(0, uint32_t(at)));
  setParagraphText(p + 1, text.substr(at));
  invalidateParagraph(p);
  invalidateParagraph(p + 1);
  setPosition(p + 1, 0, Caret, true, true, false);
}

// Joins the head of the first paragraph with the tail of the second and drops every paragraph
// after the first up to the second. Normalising first lets a range reach over boundaries: a
// Backspace at index 0 of paragraph 2 asks for (2, -1), which becomes the end of paragraph 1, so
// the two paragraphs merge.
void CTextWrapper::deleteRange(int32_t pa, int32_t ia, int32_t pb, int32_t ib, int32_t& p, int32_t& i)
{
  normalizePosition(pa, ia);
  normalizePosition(pb, ib);
  if (pb < pa || (pb == pa && ib < ia)) {
    std::swap(pa, pb);
    std::swap(ia, ib);
  }
  const CString& first = paragraphAt(pa).Text;
  const CString& second = paragraphAt(pb).Text;
  CString changed = first.substr(0, uint32_t(clampIndex(ia, first.length())));
  changed.append(second.substr(clampIndex(ib, second.length())));
  invalidateCaretAt(Caret);
  invalidateParagraph(pa);
  // Removed from the back so lower indices stay valid while the loop runs.
  for (int32_t q = pb; q > pa; --q) {
    invalidateParagraph(q);
    removeParagraph(q);
  }
  setParagraphText(pa, changed);
  invalidateParagraph(pa);
  p = pa;
  i = ia;
}

void CTextWrapper::deleteChars(const TextPosition& position, int32_t n)
{
  const int32_t paragraph = paragraphOf(position);
  if (n == 0 || paragraph < 0)
    return;
  // Clamped so index + n cannot overflow.
  const int32_t index = int32_t(std::min<uint32_t>(position.Index, 0x3FFFFFFF));
  int32_t p, i;
  deleteRange(paragraph, index, paragraph, index + n, p, i);
  setPosition(p, i, Caret, true, true, false);
  collapseSelection(true);
}

void CTextWrapper::deleteSelection(bool pushHistoryFirst)
{
  if (pushHistoryFirst)
    pushHistory();
  invalidateSelectionRects();
  int32_t pa, ia, pb, ib;
  if (hasSelection() && orderPositions(SelStart, SelEnd, pa, ia, pb, ib)) {
    int32_t p, i;
    deleteRange(pa, ia, pb, ib, p, i);
    setPosition(p, i, Caret, true, true, false);
  }
  // The selection collapses onto the caret whether or not anything was deleted.
  SelStart = Caret;
  SelEnd = Caret;
  updateSelectionRects();
  invalidateSelectionRects();
}

// Clipboard ---------------------------------------------------------------------------------

void CTextWrapper::copySelection()
{
  int32_t pa, ia, pb, ib;
  if (!hasSelection() || !orderPositions(SelStart, SelEnd, pa, ia, pb, ib))
    return;
  updateLayout();
  if (pa == pb) {
    const CString& text = Paragraphs[pa].Text;
    const int32_t a = clampIndex(ia, text.length());
    CClipboard::setText(text.substr(a, uint32_t(clampIndex(ib, text.length()) - a)));
    return;
  }
  CString out;
  for (int32_t q = pa; q <= pb; ++q) {
    const CString& text = Paragraphs[q].Text;
    const int32_t from = q == pa ? clampIndex(ia, text.length()) : 0;
    const int32_t to = q == pb ? clampIndex(ib, text.length()) : text.length();
    const CString piece = text.substr(from, uint32_t(std::max(0, to - from)));
    // Line breaks inside a paragraph are written as [BR] and paragraphs are joined with CRLF, a
    // form pasteText reads back.
    out.append(piece.replaceAll("\n", "[BR]"));
    if (q < pb)
      out.append("\r\n");
  }
  CClipboard::setText(out);
}

void CTextWrapper::pasteText()
{
  CString text;
  CClipboard::getText(text);
  if (!AcceptChars.isEmpty()) {
    CString kept;
    for (int32_t i = 0; i < text.length(); ++i) {
      const int32_t u = text.unitAt(i);
      // Zero and private key codes are dropped along with every unit not in the accept set.
      if (u != 0 && u <= 0xDFFF && AcceptChars.find(u))
        kept.appendUnit(u);
    }
    text = kept;
  }
  CStringArray pieces;
  text.split(pieces, '\n', true, true);
  for (int32_t k = 0; k < pieces.count(); ++k) {
    // Each piece after the first starts a new paragraph: "ab\r\ncd" inserts "ab", splits, then
    // inserts "cd"; [BR] turns back into a line break inside the paragraph.
    const CString piece = pieces[k].replaceAll("\r", "").replaceAll("[BR]", "\n");
    insertText(piece, true);
    if (k + 1 < pieces.count())
      splitParagraph();
  }
  collapseSelection(true);
}

// History --------------------------------------------------------------------------------------

void CTextWrapper::pushHistory()
{
  EditSnapshot* snapshot = nullptr;
  // Any snapshots past the new index are dropped; an existing one at that index is reused,
  // otherwise one is added.
  ++HistoryIndex;
  cutRedoTail();
  while (History.count() < HistoryIndex + 1)
    History.addNew();
  snapshot = History.data()[HistoryIndex];
  snapshot->Caret = Caret;
  snapshot->LineNumber = 0;
  // The caret's line is stored as a count of lines from the first line of the text, since LineY
  // changes with the layout and the scale.
  for (TextLine* line = findLine(Caret.LineY, false); line && line->Prev; line = line->Prev)
    ++snapshot->LineNumber;
  snapshot->Texts.clear();
  for (TextParagraph* p : Paragraphs)
    snapshot->Texts.add(p->Text);
}

void CTextWrapper::cutRedoTail()
{
  while (History.count() > HistoryIndex + 1)
    History.removeAt(History.count() - 1);
}

bool CTextWrapper::snapshotMatchesText(const EditSnapshot& snapshot) const
{
  if (snapshot.Texts.count() != Paragraphs.count())
    return false;
  for (int32_t i = 0; i < Paragraphs.count(); ++i)
    if (!(snapshot.Texts[i] == Paragraphs[i].Text))
      return false;
  return true;
}

void CTextWrapper::restoreHistory(const EditSnapshot& snapshot)
{
  // The paragraphs are rebuilt from the snapshot's texts; the caret is then placed on the line
  // found by counting lines from the first one.
  clearParagraphs();
  for (int32_t i = 0; i < snapshot.Texts.count(); ++i)
    addParagraph(snapshot.Texts[i]);
  updateLayout();
  Caret = snapshot.Caret;
  TextLine* line = firstLine();
  for (int32_t n = 0; line && n < snapshot.LineNumber; ++n)
    line = line->Next;
  Caret.LineY = line ? line->StartY : TextPosition::kNoLine;
  // At another scale the line number may land in a shorter paragraph.
  if (line && Caret.Index > uint32_t(paragraphLength(line->ParagraphIndex)))
    Caret.Index = uint32_t(paragraphLength(line->ParagraphIndex));
  SelStart = Caret;
  SelEnd = Caret;
  updateSelectionRects();
  invalidateSelectionRects();
  invalidateWholeView();
}

// Undo first keeps the state it leaves when it starts from the newest one,
// so that state can be redone; both steps pass over snapshots that equal
// the text shown.
void CTextWrapper::undo()
{
  if (HistoryIndex < 0)
    return;
  // History [A] at index 0 with the text now B: B is pushed, giving [A, B] at index 1; A then
  // becomes the text at index 0, and Redo brings back B.
  if (HistoryIndex == History.count() - 1 && !snapshotMatchesText(History[HistoryIndex]))
    pushHistory();
  int32_t i = HistoryIndex - 1;
  while (i >= 0 && snapshotMatchesText(History[i]))
    --i;
  if (i < 0)
    return;
  HistoryIndex = i;
  restoreHistory(History[i]);
}

void CTextWrapper::redo()
{
  int32_t i = HistoryIndex + 1;
  while (i < History.count() && snapshotMatchesText(History[i]))
    ++i;
  if (i >= History.count())
    return;
  HistoryIndex = i;
  restoreHistory(History[i]);
}

// Key commands ---------------------------------------------------------------------------------

void CTextWrapper::moveVertically(TextLine* line, int32_t n)
{
  // At the first line an upward move goes to the line's start, and at the last line a downward
  // move goes to its end, each resetting DesiredX.
  if (n < 0 && !line->Prev) {
    placeCaretOnLine(line, Caret, true, true, 0.0);
  } else if (n > 0 && !line->Next) {
    placeCaretOnLine(line, Caret, true, true, WrapWidth);
  } else {
    // Other moves keep DesiredX, so the column survives short lines: DesiredX 120 over a 40-pixel
    // line puts the caret at 40, then back at 120 on the next long line.
    placeCaretOnLine(moveLines(line, n), Caret, true, false, Caret.DesiredX);
  }
}

void CTextWrapper::runEditCommand(int32_t code, bool isCommand, bool isShift, bool& finished)
{
  IsCaretVisible = 1;
  SkipBlink = 1;
  // Only Escape sets finished.
  finished = false;
  // Read-only views take no command at all, Undo included.
  if (code < 1 || IsReadOnly)
    return;
  if (code < 0xE000 && !AcceptChars.isEmpty() && !AcceptChars.find(code))
    return;
  TextLine* line = findLine(Caret.LineY, false);
  if (!line)
    return;
  if (code == kKeyUndo) {
    undo();
    return;
  }
  if (code == kKeyRedo) {
    redo();
    return;
  }
  // Collapsing onto the caret makes SelStart the anchor that a shifted move then extends from.
  if (!hasSelection())
    collapseSelection(true);

  bool moved = false;
  switch (code) {
  case kKeyEscape:
    IsCancelled = 1;
    finished = true;
    collapseSelection(true);
    break;
  case kKeyForwardDelete:
  case kKeyBackspace: {
    // A snapshot comes before every deletion, so each Backspace or Delete is its own undo step.
    pushHistory();
    if (!hasSelection()) {
      const int32_t direction = code == kKeyForwardDelete ? 1 : -1;
      deleteChars(Caret, isCommand ? wordDistance(Caret, direction) : direction);
    } else {
      deleteSelection(false);
    }
    break;
  }
  case kKeyTab:
    deleteSelection(true);
    insertText("    ", true);
    collapseSelection(true);
    break;
  case kKeyReturn:
    deleteSelection(true);
    // With the command modifier, Return inserts a line break (unit 10) inside the paragraph
    // instead of splitting it.
    if (isCommand)
      insertChar(10, true);
    else
      splitParagraph();
    collapseSelection(true);
    break;
  case kKeyHome:
  case kKeyEnd: {
    TextLine* target = line;
    // With the command modifier, Home and End go to the first or last line of the whole text.
    if (isCommand)
      target = code == kKeyHome ? firstLine() : lastLine();
    placeCaretOnLine(target, Caret, true, true, code == kKeyHome ? 0.0 : WrapWidth);
    moved = true;
    break;
  }
  case kKeyPageUp:
    moveVertically(line, -10);
    moved = true;
    break;
  case kKeyPageDown:
    moveVertically(line, 10);
    moved = true;
    break;
  case kKeyUp:
    moveVertically(line, -1);
    moved = true;
    break;
  case kKeyDown:
    moveVertically(line, 1);
    moved = true;
    break;
  case kKeyLeft:
  case kKeyRight: {
    const int32_t direction = code == kKeyLeft ? -1 : 1;
    const int32_t n = isCommand ? wordDistance(Caret, direction) : direction;
    const int64_t target = int64_t(Caret.Index) + n;
    // The target is clamped to ±0x3FFFFFFF and normalised by setPosition, so it can move the caret
    // into the neighbouring paragraph; leftward moves snap back.
    setPosition(line->ParagraphIndex, int32_t(std::max<int64_t>(-0x3FFFFFFF, std::min<int64_t>(target, 0x3FFFFFFF))),
                Caret, true, true, n < 0);
    IsCaretVisible = 1;
    moved = true;
    break;
  }
  case kKeySelectAll:
    selectAll(true);
    break;
  case kKeyCut:
    copySelection();
    deleteSelection(true);
    break;
  case kKeyCopy:
    copySelection();
    break;
  case kKeyPaste:
    deleteSelection(true);
    pasteText();
    invalidateWholeView();
    break;
  default:
    if (code <= 0xDFFF) {
      // Typing makes the states an Undo left behind unreachable, as a
      // snapshot does: Redo would bring back what was typed over.
      if (code == ' ')
        pushHistory();
      else
        cutRedoTail();
      deleteSelection(false);
      insertChar(code, true);
      collapseSelection(true);
    }
    break;
  }
  // Moves extend the selection with Shift and collapse it otherwise.
  if (moved) {
    if (isShift)
      extendSelection(Caret);
    else
      collapseSelection(true);
  }
}

// Pointer ---------------------------------------------------------------------------------------

void CTextWrapper::pressAt(bool isDoubleClick, double x, double y)
{
  TextLine* line = findLine(y, false);
  // Presses outside any line or on an unavailable paragraph are ignored.
  if (!line || paragraphAt(line->ParagraphIndex).IsUnavailable)
    return;
  if (!IsReadOnly) {
    if (isDoubleClick) {
      selectAll(true);
    } else {
      invalidateCaretAt(Caret);
      placeCaretOnLine(line, Caret, false, true, x);
      invalidateCaretAt(Caret);
      collapseSelection(true);
    }
  }
  // A pending select-all stays in effect, so even a single press selects everything again.
  if (IsSelectAllPending)
    selectAll(true);
}

void CTextWrapper::trackPointer(bool isDragging, double x, double y)
{
  if (IsParagraphHoverable) {
    // Hover counts only inside the wrap width; unavailable paragraphs count as no hover.
    TextLine* line = x >= 0 && x <= WrapWidth ? findLine(y, false) : nullptr;
    int32_t hover = line ? line->ParagraphIndex : -1;
    if (hover >= 0 && paragraphAt(hover).IsUnavailable)
      hover = -1;
    if (hover != HoverParagraph) {
      invalidateParagraph(HoverParagraph);
      HoverParagraph = hover;
      invalidateParagraph(HoverParagraph);
    }
  }
  // A drag moves only SelEnd, starting from its old value; the caret stays put.
  if (isDragging && !IsSelectAllPending) {
    TextLine* line = findLine(y, false);
    if (line) {
      TextPosition position = SelEnd;
      placeCaretOnLine(line, position, false, false, x);
      extendSelection(position);
    }
  }
}

void CTextWrapper::pressParagraphAt(double y)
{
  TextLine* line = findLine(y, false);
  if (!line || paragraphAt(line->ParagraphIndex).IsUnavailable)
    return;
  // A rule paragraph is never selected, but a pending select-all is still applied and, unlike in
  // pressAt, cleared.
  if (!(Paragraphs[line->ParagraphIndex].Text == kRuleParagraphText))
    selectParagraph(line->ParagraphIndex);
  if (IsSelectAllPending) {
    IsSelectAllPending = 0;
    selectAll(true);
  }
}

bool CTextWrapper::isUnavailableAt(double y)
{
  TextLine* line = findLine(y, false);
  // A height with no line counts as unavailable.
  return !line || paragraphAt(line->ParagraphIndex).IsUnavailable;
}

bool CTextWrapper::selectParagraph(int32_t index)
{
  int32_t target = index;
  // Asking for an unavailable paragraph keeps the current selection, or clears it when that is
  // unavailable too; an index outside the list clears it.
  if (index >= 0 && index < Paragraphs.count() && Paragraphs[index].IsUnavailable) {
    const bool currentUnavailable = SelectedParagraph >= 0 && SelectedParagraph < Paragraphs.count() &&
                                    Paragraphs[SelectedParagraph].IsUnavailable;
    target = currentUnavailable ? -1 : SelectedParagraph;
  }
  if (!IsParagraphSelectable || target == SelectedParagraph)
    return false;
  invalidateParagraph(SelectedParagraph);
  SelectedParagraph = target;
  invalidateParagraph(SelectedParagraph);
  return true;
}

} // namespace zan
