#pragma once
// The layout and editing engine behind every text view: paragraphs written
// in the bracket markup, laid out into lines of glyph and image records with
// bitmap fonts, stacked with the view's spacing and indexed by height; and
// on top of them a caret, a text selection, the edit commands of the private
// key codes, the clipboard conventions and a snapshot history.
//
// Layout is lazy: setters only note what changed; every read of the layout
// runs updateLayout first. Editing re-wraps only the paragraphs it changes.
//
// Ownership: the text view owns exactly one wrapper; the wrapper owns its
// paragraphs, their lines and records, and the history. Fonts and images
// belong to their resource objects. Main thread only, no locks; the tile
// workers draw from the view's prepared records, never from the wrapper.
// Nothing reports an error but setFontObject; commands that cannot act do
// nothing.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/KeyCodes.h"

#include <cstdint>

namespace zan {

class CFont;
class CFontObject;
class CImage;

// What the wrapper needs of the view that shows it.
class CTextWrapperOwner
{
public:
  virtual ~CTextWrapperOwner() = default;
  // The UI scale of the window that shows the view.
  virtual double textScale() = 0;
  // Refreshes the view's highlight areas; runs before every redraw request.
  virtual void updateHighlightAreas() = 0;
  // Partial redraw of a rectangle in the view's pixels.
  virtual void invalidateTextRect(double x, double y, double width, double height) = 0;
  // Redraw of the whole view.
  virtual void invalidateText() = 0;
  // The view's layout area must be placed and drawn again.
  virtual void markTextAreaChanged() = 0;
};

// One glyph or inline image of a line.
struct TextChar
{
  uint32_t ColorIndex;
  CImage* Image;
  int32_t StateIndex;
  double Width;
  uint8_t HasNoState;
  uint8_t IsGlyph;
  uint8_t IsRule;
  uint8_t IsSpace;
  int32_t TextIndex;
  double ShiftY;
};

struct TextLine : public CZanMemAllocator
{
  CArray<TextChar, 1> Chars;
  double Height = 0.0;
  double NaturalHeight = 0.0;
  TextLine* Next = nullptr;
  int32_t StartIndex = 0;
  int32_t ParagraphIndex = 0;
  TextLine* Prev = nullptr;
  double X = 0.0;
  double StartY = 0.0;
  double BaseShift = 0.0;
  double Width = 0.0;
  double JustifyExtra = 0.0;
};

struct TextParagraph : public CZanMemAllocator
{
  CStringArray StateNames;
  double Height = 0.0;
  uint8_t IsUnavailable = 0;
  COwnedArray<TextLine> Lines;
  double StartY = 0.0;
  CString Text;
  CString RawText;
};

// A caret or selection end. Its paragraph is that of the line at LineY.
struct TextPosition
{
  static constexpr double kNoLine = -1000.0;

  double LineY = -1.0;
  uint32_t Index = 0;
  double X = 0.0;
  double DesiredX = 0.0;

  bool equals(const TextPosition& other) const;
};

struct EditSnapshot : public CZanMemAllocator
{
  TextPosition Caret;
  int32_t LineNumber = 0;
  CStringArray Texts;
};

struct TextRect
{
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;
};

// The paragraph text of a horizontal rule, and the prefix of an unavailable
// paragraph or list item.
extern const char* const kRuleParagraphText;
extern const char* const kUnavailablePrefix;

class CTextWrapper : public CZanMemAllocator
{
public:
  // Private key codes of the key events.
  enum KeyCode : int32_t {
    kKeyEscape = kEscapeKeyCode,
    kKeyForwardDelete = 0xE003,
    kKeyBackspace = 0xE004,
    kKeyTab = 0xE005,
    kKeyReturn = 0xE006,
    kKeyHome = 0xE007,
    kKeyEnd = 0xE008,
    kKeyPageUp = 0xE009,
    kKeyPageDown = 0xE00A,
    kKeyLeft = 0xE00B,
    kKeyRight = 0xE00C,
    kKeyUp = 0xE00D,
    kKeyDown = 0xE00E,
    kKeySelectAll = 0xE014,
    kKeyCut = 0xE015,
    kKeyCopy = 0xE016,
    kKeyPaste = 0xE017,
    kKeyUndo = 0xE018,
    kKeyRedo = 0xE019,
  };
  enum Alignment : uint32_t { kCentre = 0, kLeft = 1, kRight = 2, kJustify = 3 };

  explicit CTextWrapper(CTextWrapperOwner* owner);
  ~CTextWrapper();
  CTextWrapper(const CTextWrapper&) = delete;
  CTextWrapper& operator=(const CTextWrapper&) = delete;

  // Paragraph list -------------------------------------------------------------

  int32_t addParagraph(const CString& text);
  // Before index (at the end when index is the count); out of range: nothing.
  void insertParagraph(int32_t index, const CString& text);
  void removeParagraph(int32_t index);
  void clearParagraphs();
  // False outside the list or when text equals the stored Text.
  bool setParagraphText(int32_t index, const CString& text);
  // After updateLayout; EmptyParagraph outside the list.
  TextParagraph& paragraphAt(int32_t index);
  int32_t paragraphCount() const { return Paragraphs.count(); }
  void setActiveParagraph(int32_t index);
  void setActivePrefix(const CString& prefix);

  // Settings (each does nothing when the value is unchanged) ----------------------

  [[nodiscard]] CError* setFontObject(CFontObject* fontObject);
  // Puts the fonts in directly (tests and owners without a font object).
  void setFonts(CFont* const fonts[5]);
  void setTextWrapped(bool on);
  void setLineHeightModifier(double value);
  void setParagraphSpacing(double value);
  void setTextAlignment(uint32_t alignment);
  void setTopAligned(bool on);
  void setWrapWidth(double width);
  void setAvailableHeight(double height);
  void invalidateAll() { NeedsRewrapAll = 1; }

  // Layout and queries ----------------------------------------------------------

  void updateLayout();
  void getTextSize(double& width, double& height);
  TextLine* findLine(double y, bool includeRules);
  void dumpLayout(CStringArray& out);
  // The display text of paragraph i: stars for passwords, the active prefix.
  CString displayText(int32_t i) const;

  // Editing ------------------------------------------------------------------------

  void beginEditing(bool selectAll, bool selectAllOnFocus);
  void endEditing();
  void blinkCaret();
  void runEditCommand(int32_t code, bool isCommand, bool isShift, bool& finished);
  void pressAt(bool isDoubleClick, double x, double y);
  void pressParagraphAt(double y);
  void trackPointer(bool isDragging, double x, double y);
  bool isUnavailableAt(double y);
  bool selectParagraph(int32_t index);
  void invalidateParagraph(int32_t index);
  void selectAll(bool moveCaret);
  void pasteText();
  void copySelection();
  void deleteSelection(bool pushHistoryFirst);
  void collapseSelection(bool invalidate);
  void refreshCaret();
  void setAcceptChars(const CString& text);
  bool isCharAccepted(int32_t code) const;
  void invalidateCaretAt(const TextPosition& position);
  void undo();
  void redo();
  void invalidateSelectionRects();
  // Normalised (paragraph, index) of both ends, a first; false when either
  // end has no line.
  bool orderPositions(const TextPosition& p, const TextPosition& q, int32_t& pa, int32_t& ia, int32_t& pb,
                      int32_t& ib);
  // Paragraph of a position's line, -1 without one.
  int32_t paragraphOf(const TextPosition& position);
  bool hasSelection() const { return !SelStart.equals(SelEnd); }

  // Layout fields ----------------------------------------------------------------------

  double BorderLeft = 0.0;
  double BorderRight = 0.0;
  double BorderTop = 0.0;
  double BorderBottom = 0.0;
  CMap<double, TextLine*> LineByY;
  int32_t MaxParagraphLength = 0;
  CTextWrapperOwner* Owner = nullptr;
  int32_t ActiveParagraph = -1;
  CString ActivePrefix;
  double AvailableHeight = 0.0;
  TextParagraph EmptyParagraph;
  CFont* Fonts[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  uint8_t NeedsPlacement = 0;
  uint8_t AllowNoParagraphs = 0;
  uint8_t IsPassword = 0;
  uint8_t IsTextWrapped = 0;
  double LastScale = 0.0;
  double LineHeightModifier = 0.0;
  double FontAscent = 0.0;
  double FontDescent = 0.0;
  double FontHeight = 0.0;
  uint8_t NeedsRewrapAll = 0;
  double ParagraphSpacing = 0.0;
  COwnedArray<TextParagraph> Paragraphs;
  uint32_t TextAlignment = kCentre;
  uint32_t IsTopAligned = 1;
  double TextHeight = 0.0;
  double TextWidth = 0.0;
  CArray<int32_t, 16> RewrapQueue;
  double WrapWidth = 0.0;

  // Editing fields -----------------------------------------------------------------------

  TextPosition Caret;
  uint8_t IsCaretVisible = 0;
  uint8_t SkipBlink = 0;
  COwnedArray<EditSnapshot> History;
  int32_t HistoryIndex = -1;
  int32_t HoverParagraph = -1;
  uint8_t IsCancelled = 0;
  CMap<int32_t, uint8_t> AcceptChars;
  uint8_t IsSelectAllPending = 0;
  uint8_t IsParagraphHoverable = 0;
  uint8_t IsParagraphSelectable = 0;
  uint8_t IsReadOnly = 0;
  TextRect SelectionRects[3];
  int32_t SelectedParagraph = -1;
  TextPosition SelStart;
  TextPosition SelEnd;

private:
  void assignText(TextParagraph& paragraph, int32_t index, const CString& text);
  void wrapParagraph(int32_t index);
  void renumberLines(int32_t from);
  void indexLines(const CArray<double, 64>& tops, const CArray<TextLine*, 64>& lines, double offset);
  double scale() const;

  // Editing internals.
  void invalidateRect(double x, double y, double w, double h);
  void invalidateWholeView();
  void normalizePosition(int32_t& paragraph, int32_t& index);
  void setPosition(int32_t paragraph, int32_t index, TextPosition& position, bool invalidate, bool setDesired,
                   bool snapBack);
  void placeCaretOnLine(TextLine* line, TextPosition& position, bool invalidate, bool setDesired, double x);
  TextLine* moveLines(TextLine* line, int32_t n);
  TextLine* lineBoxAt(double y);
  int32_t wordDistance(const TextPosition& position, int32_t direction);
  void extendSelection(const TextPosition& position);
  void updateSelectionRects();
  void insertChar(int32_t code, bool advance);
  void insertText(const CString& text, bool advance);
  void deleteChars(const TextPosition& position, int32_t n);
  void deleteRange(int32_t pa, int32_t ia, int32_t pb, int32_t ib, int32_t& p, int32_t& i);
  void splitParagraph();
  void pushHistory();
  // Drops the snapshots after HistoryIndex, which only Redo reaches.
  void cutRedoTail();
  void restoreHistory(const EditSnapshot& snapshot);
  bool snapshotMatchesText(const EditSnapshot& snapshot) const;
  void moveVertically(TextLine* line, int32_t n);
  int32_t paragraphLength(int32_t paragraph) const;
  TextLine* firstLine();
  TextLine* lastLine();

  double mWrapScale = 1.0;
};

} // namespace zan
