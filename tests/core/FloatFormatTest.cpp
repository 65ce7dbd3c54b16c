// Formats of one float: the prepared format must write exactly what
// snprintf writes, on its fast path and off it.

#include "Sources/Core/Runtime/FloatFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using zan::CFloatFormat;
using zan::CString;

std::string viaPrintf(const char* format, double v)
{
  char b[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(b, sizeof b, format, v);
#pragma GCC diagnostic pop
  return b;
}

std::string prepared(const char* format, double v)
{
  CString out("stale");
  EXPECT_TRUE(CFloatFormat(CString(format)).format(v, out)) << format;
  return out.narrow();
}

TEST(FloatFormat, PreparedFormatWritesWhatSnprintfWrites)
{
  const char* formats[] = {"%.1f", "%.0f", "%.2f dB", "L %.3f", "%f", "%.17f", "%.1f %%", "%+.1f", "%6.2f",
                           "%.2e", "%g", "%.18f", "[%.1f]"};
  std::vector<double> values = {0.0, -0.0, 0.25, -0.25, 0.35, 0.125, 2.5, 3.5, -0.04, -0.05, 0.05, 1e15, -9.99e15,
                                1e16, 1e300, -1e-300, 5e-324, 299.95, -222.1, 0.1 + 0.2,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  std::mt19937 random(11);
  std::uniform_real_distribution<double> decibels(-320.0, 30.0);
  std::uniform_int_distribution<int> tenths(-3200, 300);
  for (int i = 0; i < 2000; ++i) {
    values.push_back(decibels(random));
    values.push_back(tenths(random) / 10.0 + 0.05); // near the rounding boundary of one decimal
    values.push_back(tenths(random) / 40.0);        // exact quarters: ties of one and two decimals
  }
  for (const char* f : formats)
    for (double v : values)
      ASSERT_EQ(prepared(f, v), viaPrintf(f, v)) << f << " of " << v;
}

TEST(FloatFormat, RefusedFormatsGiveTheEmptyText)
{
  for (const char* f : {"%s", "%d", "%f %f", "", "%.1", "%*.1f"}) {
    CString out("stale");
    EXPECT_FALSE(CFloatFormat(CString(f)).format(1.5, out)) << f;
    EXPECT_TRUE(out.isEmpty()) << f;
  }
  // A text longer than snprintf's buffer is cut where formatFloat cuts it.
  const std::string longFormat = std::string(150, 'x') + "%.1f";
  CString direct;
  EXPECT_TRUE(zan::formatFloat(CString(longFormat.c_str()), 2.0, direct));
  EXPECT_EQ(prepared(longFormat.c_str(), 2.0), std::string(direct.narrow()));
}

} // namespace
