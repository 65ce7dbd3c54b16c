/*
 * Keeps one colour's shade ramps and the settings they were made from. The constructor, reset and
 * the private helpers size the ramp array and the optional hover ramp. update turns the seven
 * settings into ramp contents, and read and write move the whole record through a stream. Each
 * ramp is a CColor placed in pool memory by newRamp and given back only through deleteRamp.
 */
#include "Sources/UI/Palette/DynamicColorData.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"
#include "Sources/Other/Raster/Color.h"

#include <cassert>
#include <cmath>
#include <new>
#include <utility>

namespace zan {

namespace {

struct CRgb
{
  int32_t r, g, b;
};

// Shifts and masks the low 24 bits: 0x336699 gives r 0x33, g 0x66 and b 0x99.
CRgb channelsOf(int32_t tone)
{
  // -1 has every bit set, so an absent tone reads as white.
  return CRgb{(tone >> 16) & 255, (tone >> 8) & 255, tone & 255};
}

int32_t mixComponent(int32_t from, int32_t to, double u)
{
  // Linear step from 'from' toward 'to' by u, rounded half away from zero: from 0 to 255 at u 0.5
  // gives 127.5, so 128.
  return int32_t(roundHalfAway(double(to - from) * u + double(from)));
}

CRgb mixComponent(const CRgb& from, const CRgb& to, double u)
{
  return CRgb{mixComponent(from.r, to.r, u), mixComponent(from.g, to.g, u), mixComponent(from.b, to.b, u)};
}

// The ramps a failed read made, released.
void release(CArray<CColor*, 1>& ramps, CColor* hover, void (*deleteRamp)(CColor*))
{
  // This includes the ramp whose own read failed, since read adds each ramp to the list before
  // reading it.
  for (CColor* r : ramps)
    deleteRamp(r);
  ramps.clear();
  if (hover)
    deleteRamp(hover);
}

} // namespace

CDynamicColorData::CDynamicColorData(int32_t rampCount, bool hasHover)
{
  reset(rampCount, hasHover);
}

CDynamicColorData::~CDynamicColorData()
{
  setRampCount(0);
  setHover(false);
}

CColor* CDynamicColorData::newRamp()
{
  // Placement new in pool memory, so the block must go back through deleteRamp (destructor, then
  // CMemPool::free) and never through delete.
  CColor* ramp = new (CMemPool::allocateOrAbort(sizeof(CColor))) CColor();
  // Filled flat at once, so a reader meets defined shades before the first update.
  ramp->setFlat(kUnfilledShade, kUnfilledShade, kUnfilledShade);
  return ramp;
}

void CDynamicColorData::deleteRamp(CColor* ramp)
{
  ramp->~CColor();
  CMemPool::free(ramp);
}

void CDynamicColorData::setRampCount(int32_t count)
{
  while (mRamps.count() > count) {
    deleteRamp(mRamps[mRamps.count() - 1]);
    mRamps.removeAt(mRamps.count() - 1);
  }
  while (mRamps.count() < count)
    mRamps.add(newRamp());
}

void CDynamicColorData::setHover(bool hasHover)
{
  if (hasHover && !mHover)
    mHover = newRamp();
  if (!hasHover && mHover) {
    deleteRamp(mHover);
    mHover = nullptr;
  }
}

void CDynamicColorData::reset(int32_t rampCount, bool hasHover)
{
  mSettings = CSettings();
  // A count below 1 becomes 1, so update and rampAt can always use ramp 0.
  setRampCount(rampCount < 1 ? 1 : rampCount);
  setHover(hasHover);
}

void CDynamicColorData::swap(CDynamicColorData& other)
{
  std::swap(mSettings, other.mSettings);
  // Only the pointer arrays and the hover pointer change hands. No ramp is copied or moved, so
  // ramp pointers handed out earlier now belong to other.
  CArray<CColor*, 1> ramps(mRamps);
  mRamps = other.mRamps;
  other.mRamps = ramps;
  std::swap(mHover, other.mHover);
}

bool CDynamicColorData::nearlyEqual(double a, double b)
{
  // Relative test: the difference may be at most kTolerance times the summed magnitudes. So 0
  // equals only 0, while 1.0 and the next double above it count as equal.
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * kTolerance;
}

bool CDynamicColorData::update(int32_t tone, int32_t tone2, int32_t tone3, double brightness, double contrast,
                               double opacity, double hoverBrightness)
{
  const CSettings& s = mSettings;
  if (nearlyEqual(brightness, s.brightness) && nearlyEqual(contrast, s.contrast) &&
      nearlyEqual(hoverBrightness, s.hoverBrightness) && nearlyEqual(opacity, s.opacity) && tone == s.tone &&
      tone2 == s.tone2 && tone3 == s.tone3)
    return false;
  mSettings = CSettings{brightness, contrast, hoverBrightness, opacity, tone, tone2, tone3};

  const CRgb first = channelsOf(tone);
  const CRgb second = channelsOf(tone2);
  const CRgb third = channelsOf(tone3);
  const int32_t n = mRamps.count();
  // Ramp i sits at t = i/(n-1). Without tone3 it blends tone to tone2. With tone3, the first half
  // blends tone to tone2 and the second half tone2 to tone3. For n 5 with tone3, t 0 and 0.25
  // blend the first pair at 0 and 0.5, t 0.5 is exactly tone2, t 0.75 is halfway to tone3, and t 1
  // is tone3.
  if (n >= 2) {
    for (int32_t i = 0; i < n; ++i) {
      const double t = double(i) / double(n - 1);
      CRgb c;
      if (tone3 == -1)
        c = mixComponent(first, second, t);
      else if (t < 0.5)
        c = mixComponent(first, second, 2 * t);
      else
        c = mixComponent(second, third, 2 * (t - 0.5));
      mRamps[i]->setCurved(c.r, c.g, c.b, contrast, opacity, brightness);
    }
  } else {
    mRamps[0]->setCurved(first.r, first.g, first.b, contrast, opacity, brightness);
  }
  // The hover ramp always uses the first tone, with hoverBrightness added on top of brightness.
  if (mHover)
    mHover->setCurved(first.r, first.g, first.b, contrast, opacity, brightness + hoverBrightness);
  return true;
}

const CColor* CDynamicColorData::rampAt(double position) const
{
  const int32_t n = mRamps.count();
  // With 5 ramps, position 0.6 gives 2.4 and so ramp 2. Position 1.2 gives 4.8, which rounds to 5
  // and is out of range, so ramp 0. The negated test also sends NaN to ramp 0.
  const double index = roundHalfAway(double(n - 1) * position);
  if (!(index >= 0 && index < double(n)))
    return mRamps[0];
  return mRamps[int32_t(index)];
}

CError* CDynamicColorData::read(CInputStream& stream)
{
  CSettings read;
  int32_t count = 0;
  // The field order must match write: four doubles, then the three tones and the ramp count.
  for (double* v : {&read.brightness, &read.contrast, &read.hoverBrightness, &read.opacity})
    if (CError* e = stream.readValue(*v))
      return ZAN_ERROR_PASS(e, gEmptyString);
  for (int32_t* v : {&read.tone, &read.tone2, &read.tone3, &count})
    if (CError* e = stream.readValue(*v))
      return ZAN_ERROR_PASS(e, gEmptyString);
  if (count < 1)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CDynamicColorData_read_BadRampCount Invalid ramp count %1.",
                         CString::fromInt(count));
  if (CError* e = stream.checkCountLeft(uint64_t(count), uint64_t(CColor::kRecordBytes)))
    return ZAN_ERROR_PASS(e, gEmptyString);

  // Ramps are made as their records arrive, never reserved by the count.
  CArray<CColor*, 1> ramps;
  CColor* hover = nullptr;
  CError* failure = nullptr;
  // Each ramp joins the list before its read, so a failure releases it too.
  for (int32_t i = 0; i < count && !failure; ++i) {
    CColor* r = newRamp();
    ramps.add(r);
    failure = r->read(stream);
  }
  uint8_t hoverFlag = 0;
  if (!failure)
    failure = stream.readValue(hoverFlag);
  if (!failure && hoverFlag != 0) {
    hover = newRamp();
    failure = hover->read(stream);
  }
  if (failure) {
    release(ramps, hover, &deleteRamp);
    return ZAN_ERROR_PASS(failure, gEmptyString);
  }

  // Only once everything has read are the old ramps and hover freed and the new ones installed, so
  // any failure above leaves this record as it was.
  setRampCount(0);
  setHover(false);
  for (CColor* r : ramps)
    mRamps.add(r);
  mHover = hover;
  mSettings = read;
  return nullptr;
}

CError* CDynamicColorData::write(COutputStream& stream) const
{
  const CSettings& s = mSettings;
  for (double v : {s.brightness, s.contrast, s.hoverBrightness, s.opacity})
    if (CError* e = stream.writeValue(v))
      return ZAN_ERROR_PASS(e, gEmptyString);
  for (int32_t v : {s.tone, s.tone2, s.tone3, mRamps.count()})
    if (CError* e = stream.writeValue(v))
      return ZAN_ERROR_PASS(e, gEmptyString);
  for (const CColor* r : mRamps)
    if (CError* e = r->write(stream))
      return ZAN_ERROR_PASS(e, gEmptyString);
  const uint8_t hoverFlag = mHover ? 1 : 0;
  if (CError* e = stream.writeValue(hoverFlag))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (mHover)
    if (CError* e = mHover->write(stream))
      return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
