#pragma once
// "ui:color-picker": the colour editor's controller. It draws nothing; it
// finds the views it drives through paths in its attributes (the list of
// the palette's editable colours, the saturation/value square and the hue
// strip with their selectors and colour fill, the tone read-out, the
// brightness, contrast and opacity sliders and the enabled check box),
// shows the selected palette colour in them and writes the user's edits
// back into that colour's attributes.
//
// Sliders, the check box and pointer drags only set change flags; the
// update timer's tick writes the flagged properties, so a palette colour
// (which recomputes and rewrites the palette parameter) is written at most
// once per property per tick. A tone typed into the read-out is written at
// once. Main thread only.

#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Controls/ColorPickerMath.h"
#include "Sources/UI/Views/View.h"

namespace zan {

class CButton;
class CColorFill;
class CDynamicColor;
class CPicture;
class CReadOut;
class CTextView;
class CUIParam;
class CUpdateTimer;
class CValueList;

class CColorPicker : public CView
{
public:
  CColorPicker();
  ~CColorPicker() override;

  static CObject* createObject();
  // The view's names, then the picker's eight events.
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  // Resolves the references, places the selectors at s 0, v 1, h 1 (red),
  // subscribes and loads the selected colour.
  [[nodiscard]] CError* initChilds() override;

  [[nodiscard]] CError* onMouseMove(CAttrList& parameters) override;
  [[nodiscard]] CError* onMousePress(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseRelease(CAttrList& parameters) override;

  [[nodiscard]] virtual CError* onBrightnessUpdate();
  [[nodiscard]] virtual CError* onColorReadoutChanged();
  [[nodiscard]] virtual CError* onColorIndexUpdate();
  [[nodiscard]] virtual CError* onContrastUpdate();
  [[nodiscard]] virtual CError* onEnabledUpdate();
  [[nodiscard]] virtual CError* onOpacityUpdate();
  [[nodiscard]] virtual CError* onPaletteUpdatedFromParam();
  [[nodiscard]] virtual CError* onUpdateTimer();

  // A point in pixels relative to the square (the strip: only y counts).
  void setGradPosition(double x, double y);
  void setSpecPosition(double x, double y);
  // Shows the list's selected colour; a bad entry or none changes nothing.
  [[nodiscard]] CError* loadColor();
  // Moves the selectors to the read-out's tone (not while the tick writes it).
  void updateFromReadout();
  // The model's tone text into the read-out; clears the tone flag.
  [[nodiscard]] CError* updateReadout();

  // Readers for tests.
  double saturation() const { return mSaturation; }
  double value() const { return mValue; }
  const CRGB& hueColor() const { return mHueColor; }
  bool isSquareDrag() const { return mSquareDrag; }
  bool isStripDrag() const { return mStripDrag; }
  CDynamicColor* color() { return mColor.find(); }
  const CString& colorPath() const { return mColor.defaultPath; }

private:
  enum Flag { kBrightness, kContrast, kEnabled, kOpacity, kTone, kFlagCount };

  double uiScale() const { return drawingScale(); }
  bool toneEditable();
  // The pointer of an event relative to a view's outer area, in pixels;
  // true when it lies inside.
  bool pointerIn(CView* view, CAttrList& parameters, double& x, double& y);
  [[nodiscard]] CError* setShared(CUIParam* param, double value);
  // The colour, or null after the console line of an unresolved tick.
  CDynamicColor* tickColor();
  // The tick's writes in their fixed order; toneWritten tells whether the
  // tone was written.
  [[nodiscard]] CError* writeFlagged(bool& toneWritten);

  CTarget<CUIParam*> mBrightnessParam;
  CTarget<CColorFill*> mColorFill;
  CTarget<CValueList*> mColorList;
  CTarget<CTextView*> mColorListView;
  CTarget<CReadOut*> mReadout;
  CTarget<CUIParam*> mContrastParam;
  CTarget<CView*> mGroupBrightness;
  CTarget<CView*> mGroupContrast;
  CTarget<CView*> mGroupEnabled;
  CTarget<CView*> mGroupOpacity;
  CTarget<CView*> mGroupTone;
  CTarget<CButton*> mEnabledCheckbox;
  CTarget<CPicture*> mGrad;
  CTarget<CPicture*> mGradSelector;
  double mSaturation = 0.0;
  double mValue = 0.0;
  bool mToneWriteGuard = false;
  bool mSquareDrag = false;
  bool mStripDrag = false;
  CTarget<CUIParam*> mOpacityParam;
  bool mFlags[kFlagCount] = {};
  CTarget<CPicture*> mSpectrum;
  CRGB mHueColor;
  CTarget<CPicture*> mSpectrumSelector;
  CTarget<CDynamicColor*> mColor;
  CTarget<CUpdateTimer*> mUpdateTimer;
};

} // namespace zan
