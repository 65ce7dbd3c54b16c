#pragma once
// "ui:caption": one line of text ("title", with the caption markup) in a
// font of the shared data, aligned in the view's area in the colour named
// by "text-color", optionally with an outline and shadow in "shadow-color".
// It measures its text for "compact-width" and "compact-height" when its
// "width" or "height" is "compact", and raises "title-changed" to its
// listeners when the title changes (a frame follows it to fit its caption
// gap).
//
// Ownership: the view owns its caption text record (title, glyph entries);
// the font object belongs to the shared data.
// Threads: main thread, except draw, which tile workers run several at once
// for one view; it only reads the entries prepare left.
// Failures are reports with a location line and the view's full name; a
// failed "font-name" keeps the previous font.

#include "Sources/UI/Text/CaptionText.h"
#include "Sources/UI/Views/View.h"

namespace zan {

class CCaption : public CView
{
public:
  CCaption();
  ~CCaption() override;

  static CObject* createObject();
  // The view's names, then the five attributes in handler order.
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  // A fixed "width" or "height" becomes the compact one; the colour slots
  // of the text (0) and of the shadow (1, with "shadow-color").
  [[nodiscard]] CError* initChilds() override;

  // Copies the area into the record; a new window scale measures again.
  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;
  // False without a font: nothing is drawn.
  bool prepare() override;
  void draw(CSector* context) override;

  [[nodiscard]] virtual CError* attrFontName(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTextAlignment(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTextAlignmentV(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTextColor(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTitle(CAttrValue& value);
  // Measures the title and sets the compact size of a "compact" axis.
  [[nodiscard]] CError* updateCompactSize() override;

  // The title's size in device pixels at the record's scale; fine keeps the
  // last advance's fraction (the knob labels measure so).
  void getTextSize(double& width, double& height, bool fine);

  const CCaptionText& captionText() const { return mText; }

private:
  // far ("right" or "bottom") 1, "center" 0, any other text -1; a change
  // redraws.
  void setAlignment(int32_t& field, const CString& text, const char* far);

  CCaptionText mText;
};

} // namespace zan
