#include "Sources/UI/Palette/DynamicColor.h"

#include "Sources/UI/Palette/DynamicColorData.h"
#include "Sources/UI/Palette/DynamicPalette.h"

#include <cstdio>

namespace zan {

namespace {

const CString kEditableMin("editable-brightness-min");
const CString kEditableMax("editable-brightness-max");
constexpr double kDefaultEditableMin = -25.0;
constexpr double kDefaultEditableMax = 25.0;
// Longest copy chain followed; definition data nests a few levels at most.
constexpr int32_t kMaxCopyDepth = 64;

template <CError* (CDynamicColor::*Handler)(CAttrValue&)>
[[nodiscard]] CError* colorBindHandler(CObject* object, CAttrValue& value)
{
  if (CError* e = (static_cast<CDynamicColor*>(object)->*Handler)(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

CString formatTone(int32_t tone)
{
  if (tone == -1)
    return CString();
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", unsigned(tone >> 16) & 255u, unsigned(tone >> 8) & 255u,
                unsigned(tone) & 255u);
  return CString(text);
}

CObject* CDynamicColor::createObject()
{
  return createInPool<CDynamicColor>();
}

void CDynamicColor::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  auto& h = record->attrHandlers;
  for (const char* name : {"brightness", "contrast", "opacity", "tone", "tone2", "tone3"})
    h.bind(name, &colorBindHandler<&CDynamicColor::attrColorValue>);
  h.bind("hover-brightness", &colorBindHandler<&CDynamicColor::attrHoverBrightness>);
}

CError* CDynamicColor::parseFeatures(const CString& text)
{
  mFeatures = 0;
  bool setting = true;
  for (int32_t i = 0; i < text.length(); ++i) {
    uint8_t flag = 0;
    switch (text.unitAt(i)) {
    case '+': setting = true; continue;
    case '-': setting = false; continue;
    case 'b': flag = kFeatureBrightness; break;
    case 'c': flag = kFeatureContrast; break;
    case 'e': flag = kFeatureToggle; break;
    case 'o': flag = kFeatureOpacity; break;
    case 't': flag = kFeatureTone; break;
    default:
      return ZAN_ERROR_NEW(getFullName(),
                           "@zanstr_CDynamicColor_init_BadEditableFeatures Invalid characters in editable-features "
                           "attribute.");
    }
    mFeatures = setting ? uint8_t(mFeatures | flag) : uint8_t(mFeatures & ~flag);
  }
  return nullptr;
}

CError* CDynamicColor::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectByAttr(mPalette, CString("palette"), true))
    return ZAN_ERROR_PASS(e, getFullName());
  mCopyDefaultFrom = getAttrString("copy-default-from");
  mReady = false;

  mCopyParent = nullptr;
  if (getAttrBool("is-copy-parent-color")) {
    mCopyParent = dynamic_cast<CDynamicColor*>(parent);
    if (!mCopyParent)
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_CDynamicColor_init_NoParentColor Parent dynamic color not found.");
  }

  mDefaultBrightness = getAttrDouble("brightness");
  mDefaultContrast = getAttrDouble("contrast");
  mDefaultOpacity = getAttrDouble("opacity");
  mDefaultTone = parseHexInt(getAttrString("tone"));
  // The style reads the flag before the first apply computes anything.
  mPositiveBrightness = mDefaultBrightness > 0;

  if (CError* e = parseFeatures(getAttrString("editable-features")))
    return e;
  mEditableBrightnessMin = attributes.find(kEditableMin) ? getAttrDouble("editable-brightness-min") : kDefaultEditableMin;
  mEditableBrightnessMax = attributes.find(kEditableMax) ? getAttrDouble("editable-brightness-max") : kDefaultEditableMax;

  mOwnName = getName();
  mHoverName = mOwnName;
  mHoverName.append(CString(mOwnName.find(CString("_")) < 0 ? "_Hover" : "Hover"));

  if (!mCopyParent) {
    const int32_t gradientSize = getAttrInt("gradient-size");
    if (gradientSize < 1)
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_CDynamicColor_init_BadGradientSize Gradient size not defined.");
    mData = mPalette->findOrAddColorData(mOwnName, gradientSize, getAttrBool("is-hoverable"));
    mPalette->registerColor(this, mOwnName, mHoverName);
  } else {
    mPalette->registerColor(mCopyParent, mOwnName, mHoverName);
  }
  return nullptr;
}

CError* CDynamicColor::update()
{
  const double brightness = getAttrDouble("brightness");
  mPositiveBrightness = brightness > 0;
  if (mCopyParent)
    return nullptr;
  const bool recomputed = mData->update(parseHexInt(getAttrString("tone")), parseHexInt(getAttrString("tone2")),
                                        parseHexInt(getAttrString("tone3")), brightness, getAttrDouble("contrast"),
                                        getAttrDouble("opacity"), getAttrDouble("hover-brightness"));
  if (recomputed)
    if (CError* e = mPalette->onColorChanged())
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CDynamicColor::attrColorValue(CAttrValue&)
{
  ++mSettingsSerial;
  if (!mReady)
    return nullptr;
  if (CError* e = update())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CDynamicColor::attrHoverBrightness(CAttrValue&)
{
  if (!mReady || !getAttrBool("is-hoverable"))
    return nullptr;
  if (CError* e = update())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

const CDynamicColor* CDynamicColor::resolve() const
{
  const CDynamicColor* c = this;
  for (int32_t depth = 0; c->mCopyParent && depth < kMaxCopyDepth; ++depth)
    c = c->mCopyParent;
  return c->mCopyParent ? nullptr : c;
}

} // namespace zan
