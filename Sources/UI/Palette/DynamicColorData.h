#pragma once
// What a palette colour computed: the settings its ramps were last made from
// and the ramps themselves, one per gradient position and an optional hover
// ramp. The palette owns every record, keyed by colour name, so that the
// palette cache can keep them from one start to the next; the colour only
// points at its record.
//
// Every ramp has its shade memory from the moment it exists (a flat grey
// until the first fill), and fills overwrite it in place: render workers
// reading a ramp through the palette's lookup never meet a ramp being
// allocated. Main thread only, except the readers of ramps while a paint
// runs, during which nothing here changes.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/MemPool.h"

#include <cstdint>

namespace zan {

class CColor;
class CInputStream;
class COutputStream;

class CDynamicColorData : public CZanMemAllocator
{
public:
  // Relative tolerance under which a new setting equals the stored one.
  static constexpr double kTolerance = 2.2204461e-16;
  // Shade of a ramp that was never filled (red, green and blue alike).
  static constexpr uint8_t kUnfilledShade = 64;
  // Smallest stream record: four doubles, three tones, the ramp count, one
  // ramp and the hover flag.
  static constexpr uint64_t kMinRecordBytes = 4 * 8 + 3 * 4 + 4 + 776 + 1;

  CDynamicColorData(int32_t rampCount, bool hasHover);
  ~CDynamicColorData();
  CDynamicColorData(const CDynamicColorData&) = delete;
  CDynamicColorData& operator=(const CDynamicColorData&) = delete;

  // Back to a new record's settings with rampCount unfilled ramps (at least
  // one) and a hover ramp or none; ramps already there keep their memory.
  void reset(int32_t rampCount, bool hasHover);

  // Exchanges everything with other: a record read elsewhere takes the
  // place of this one while whoever points at this one keeps pointing.
  void swap(CDynamicColorData& other);

  // Recomputes every ramp unless all seven settings equal the stored ones
  // (doubles within kTolerance, tones exactly); true when it did. A tone of
  // -1 reads as white.
  bool update(int32_t tone, int32_t tone2, int32_t tone3, double brightness, double contrast, double opacity,
              double hoverBrightness);

  // The stream record. A failed read changes nothing; a ramp count below 1
  // or beyond what the stream has left is refused before anything is made.
  [[nodiscard]] CError* read(CInputStream& stream);
  [[nodiscard]] CError* write(COutputStream& stream) const;

  int32_t rampCount() const { return mRamps.count(); }
  const CColor* ramp(int32_t index) const { return mRamps[index]; }
  // Ramp (n - 1) * position rounded half away from zero; ramp 0 outside
  // 0..n-1 (a NaN position included).
  const CColor* rampAt(double position) const;
  // Null without a hover ramp.
  const CColor* hoverRamp() const { return mHover; }

  double brightness() const { return mSettings.brightness; }
  double contrast() const { return mSettings.contrast; }
  double hoverBrightness() const { return mSettings.hoverBrightness; }
  double opacity() const { return mSettings.opacity; }
  int32_t tone() const { return mSettings.tone; }
  int32_t tone2() const { return mSettings.tone2; }
  int32_t tone3() const { return mSettings.tone3; }

  static bool nearlyEqual(double a, double b);

private:
  static CColor* newRamp();
  static void deleteRamp(CColor* ramp);
  void setRampCount(int32_t count);
  void setHover(bool hasHover);

  // What the ramps were computed from; a new record's values first.
  struct CSettings
  {
    double brightness = -1.0;
    double contrast = -1.0;
    double hoverBrightness = 0.0;
    double opacity = -1.0;
    int32_t tone = -1;
    int32_t tone2 = -1;
    int32_t tone3 = -1;
  };

  CSettings mSettings;
  CArray<CColor*, 1> mRamps;
  CColor* mHover = nullptr;
};

} // namespace zan
