#pragma once
// "ui:dynamic-color": one named colour of the palette. A few settings (tone,
// up to two more tones for a gradient, brightness, contrast, opacity and a
// hover brightness) become shade ramps kept in a CDynamicColorData that the
// palette owns. A colour may instead copy its parent colour ("is-copy-parent-
// color"): it computes nothing and its name resolves to the parent's ramps.
//
// "editable-features" says which settings the colour editor offers: b
// (brightness), c (contrast), o (opacity), t (tone) and e (an on/off switch
// moving the brightness between "editable-brightness-min" and "-max"); "+"
// and "-" switch between setting and clearing the letters that follow.
//
// Main thread only: init and the attribute handlers run while the tree is
// built or edited. Until the palette's first blob apply sets the ready flag,
// attribute changes recompute nothing.

#include "Sources/Core/Objects/Object.h"

#include <cstdint>

namespace zan {

class CColor;
class CDynamicColorData;
class CDynamicPalette;

// A tone as six lower-case hexadecimal digits ("%02x%02x%02x" of the low 24
// bits); the empty text for -1.
CString formatTone(int32_t tone);

class CDynamicColor : public CObject
{
public:
  enum Feature : uint8_t
  {
    kFeatureBrightness = 1,
    kFeatureContrast = 2,
    kFeatureToggle = 4,
    kFeatureOpacity = 8,
    kFeatureTone = 16,
  };
  // The features that put a colour into the palette blob and the colour list.
  static constexpr uint8_t kBlobFeatures = kFeatureBrightness | kFeatureContrast | kFeatureOpacity | kFeatureTone;

  CDynamicColor() = default;
  ~CDynamicColor() override = default;

  static CObject* createObject();
  // CObject's names, then "brightness", "contrast", "opacity", "tone",
  // "tone2", "tone3" (one handler) and "hover-brightness".
  static void initObjectClass(CObjectClass* record);

  // Finds the palette, reads the defaults and features, takes the colour
  // data (not for a copy) and registers with the palette.
  [[nodiscard]] CError* init() override;
  // Reads the current attributes; when the data recomputed, tells the palette.
  [[nodiscard]] CError* update();

  // Run the update once the colour is ready; the hover brightness only for a
  // hoverable colour.
  [[nodiscard]] virtual CError* attrColorValue(CAttrValue& value);
  [[nodiscard]] virtual CError* attrHoverBrightness(CAttrValue& value);

  // The first colour up the copy chain that is not a copy: the one whose
  // data a copy shows (the palette resolves a copy's name to it once, when
  // the copy registers).
  const CDynamicColor* resolve() const;
  CDynamicPalette* palette() const { return mPalette; }
  CDynamicColorData* data() const { return mData; }
  const CString& ownName() const { return mOwnName; }
  const CString& hoverName() const { return mHoverName; }
  const CString& copyDefaultFrom() const { return mCopyDefaultFrom; }
  bool isCopy() const { return mCopyParent != nullptr; }
  uint8_t features() const { return mFeatures; }
  bool hasFeature(Feature f) const { return (mFeatures & f) != 0; }
  // Has any of b, c, o, t: written to the blob, reset and listed.
  bool isEditable() const { return (mFeatures & kBlobFeatures) != 0; }
  bool isPositiveBrightness() const { return mPositiveBrightness; }
  double editableBrightnessMin() const { return mEditableBrightnessMin; }
  double editableBrightnessMax() const { return mEditableBrightnessMax; }
  double defaultBrightness() const { return mDefaultBrightness; }
  double defaultContrast() const { return mDefaultContrast; }
  double defaultOpacity() const { return mDefaultOpacity; }
  int32_t defaultTone() const { return mDefaultTone; }

  // Set by the palette around a blob apply.
  bool isReady() const { return mReady; }
  void setReady(bool ready) { mReady = ready; }
  bool isFromBlob() const { return mFromBlob; }
  void setFromBlob(bool fromBlob) { mFromBlob = fromBlob; }
  // Moves on with every store of a setting the palette blob holds, ready or
  // not: the palette re-encodes a colour's blob entry only when it moved.
  uint64_t settingsSerial() const { return mSettingsSerial; }

private:
  [[nodiscard]] CError* parseFeatures(const CString& text);

  CDynamicPalette* mPalette = nullptr;
  CDynamicColor* mCopyParent = nullptr;
  CDynamicColorData* mData = nullptr;
  CString mOwnName;
  CString mHoverName;
  CString mCopyDefaultFrom;
  double mEditableBrightnessMin = 0.0;
  double mEditableBrightnessMax = 0.0;
  double mDefaultBrightness = 0.0;
  double mDefaultContrast = 0.0;
  double mDefaultOpacity = 0.0;
  int32_t mDefaultTone = -1;
  uint64_t mSettingsSerial = 1;
  uint8_t mFeatures = 0;
  bool mReady = false;
  bool mPositiveBrightness = false;
  bool mFromBlob = false;
};

} // namespace zan
