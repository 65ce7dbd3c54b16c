// Reference spectra: their slopes, their level at 1 kHz, the packet fields
// and data set they are stored as, and shapes that are none.

#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/SpectrumData.h"
#include "Sources/UI/Analysis/SpectrumReference.h"
#include "tests/core/StreamTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using zan::CAudioVizDataSpectrum;
using zan::CSpectrumReference;
using zantest::takeMessage;

namespace {

TEST(SpectrumReference, SlopesPerOctaveAndLevelsNearOneKilohertz)
{
  struct Case
  {
    int32_t shape;
    double perOctave; // between bins 200 and 400 (2153 and 4307 Hz); NAN: not a slope
  };
  const Case cases[] = {{0, 0.0}, {1, -3.0}, {2, -6.0}, {3, -4.5}, {4, NAN}, {5, NAN}, {6, NAN}, {7, NAN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    CAudioVizDataSpectrum packet;
    ASSERT_TRUE(CSpectrumReference::makePacket(c.shape, packet));
    ASSERT_EQ(packet.values.count(), 2049);
    EXPECT_EQ(packet.scalar1, 44100.0);
    EXPECT_EQ(packet.scalar2, 4096u);
    EXPECT_EQ(packet.scalar3, 2u);
    EXPECT_EQ(packet.scalar4, 60.0);
    EXPECT_EQ(packet.values[0], packet.values[1]);
    // Bin 93 lies at 1001.3 Hz; every shape is about -45 dB there.
    EXPECT_NEAR(packet.values[93], -45.0, 0.1);
    if (!std::isnan(c.perOctave)) {
      EXPECT_NEAR(packet.values[400] - packet.values[200], c.perOctave, 1e-9);
    }
  }
  // The weightings fall away at both ends, A the most at the low one.
  CAudioVizDataSpectrum a, c;
  ASSERT_TRUE(CSpectrumReference::makePacket(4, a));
  ASSERT_TRUE(CSpectrumReference::makePacket(6, c));
  EXPECT_LT(a.values[2], c.values[2] - 20.0); // 21.5 Hz
  EXPECT_LT(a.values[2048], a.values[232] - 5.0); // 22 kHz against 2.5 kHz
}

TEST(SpectrumReference, DataSetIsNamedAndHoldsLevels)
{
  zan::CByteBuffer bytes;
  bool isMade = false;
  ASSERT_EQ(takeMessage(CSpectrumReference::makeDataSet(1, bytes, isMade)), "");
  ASSERT_TRUE(isMade);
  zan::CSpectrumData data;
  ASSERT_EQ(takeMessage(data.loadFromMemory(bytes)), "");
  CAudioVizDataSpectrum packet;
  zan::CString name, channel;
  data.toVizData(packet, name, channel);
  EXPECT_EQ(std::string(name.getNarrow().narrow()), "1");
  EXPECT_EQ(std::string(channel.getNarrow().narrow()), "C");
  ASSERT_EQ(packet.values.count(), 2049);
  // Stored as levels: decoded magnitudes 3 dB apart an octave up, within
  // the 12-bit step.
  const double step = 320.0 / 4095.0;
  EXPECT_NEAR(8.685889638065035 * std::log(packet.values[400] / packet.values[200]), -3.0, step);
}

TEST(SpectrumReference, OtherShapesMakeNothing)
{
  for (int32_t shape : {-1, 8, 100}) {
    CAudioVizDataSpectrum packet;
    packet.values.add(7.0);
    EXPECT_FALSE(CSpectrumReference::makePacket(shape, packet));
    EXPECT_EQ(packet.values.count(), 1);
    zan::CByteBuffer bytes;
    bytes.setSize(2);
    bool isMade = true;
    EXPECT_EQ(takeMessage(CSpectrumReference::makeDataSet(shape, bytes, isMade)), "");
    EXPECT_FALSE(isMade);
    EXPECT_EQ(bytes.size(), 2u);
  }
}

} // namespace
