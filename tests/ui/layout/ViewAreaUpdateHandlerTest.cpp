/*
 * Checks the debug text of layout rectangles and the base view-area handler. Both of the handler's
 * calls return null, and it writes a console line only once debugging is on; that line names the
 * trace name, the total rectangle and the clip.
 */
#include "Sources/UI/Layout/ViewAreaUpdateHandler.h"

#include "tests/core/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zan::CLayoutRect;

namespace {

TEST(ViewAreaUpdateHandler, FormatsRectanglesWithTwoRoundedDecimals)
{
  struct Case
  {
    CLayoutRect rect;
    const char* text;
  };
  // 40.125 prints as 40.13 and -0.125 as -0.13, so halves round away from zero, while 1e6 prints
  // in full with two decimals.
  const Case cases[] = {
    {{10, 20.5, 300, 40.125}, "(10.00 20.50; 300.00 x 40.13)"},
    {{-5, 0, 10, 10}, "(-5.00 0.00; 10.00 x 10.00)"},
    {{-0.125, 0.004, 1e6, 0.375}, "(-0.13 0.00; 1000000.00 x 0.38)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(zan::formatDebugRect(c.rect).narrow()), c.text);
}

TEST(ViewAreaUpdateHandler, BaseWritesItsDebugLineOnlyWhenAsked)
{
  zan::CViewAreaUpdateHandler handler;
  ConsoleCapture console;
  const CLayoutRect total{10, 20.5, 300, 40.125};
  EXPECT_EQ(handler.handleViewAreaUpdate(total, total), nullptr);
  EXPECT_EQ(handler.updateCompactSize(), nullptr);
  EXPECT_TRUE(console.texts().empty());

  handler.setDebug(true);
  handler.setTraceName("editor.knob");
  // A clip that differs from the total by only 1e-14 is logged as Clip=no, as the first expected
  // line shows.
  EXPECT_EQ(handler.handleViewAreaUpdate(total, CLayoutRect{10, 20.5, 300, 40.125 + 1e-14}), nullptr);
  EXPECT_EQ(handler.handleViewAreaUpdate(total, CLayoutRect{10, 20.5, 200, 40}), nullptr);
  EXPECT_EQ(console.texts(),
            (std::vector<std::string>{
              "handleViewAreaUpdate \"editor.knob\" Total=(10.00 20.50; 300.00 x 40.13) Clip=no",
              "handleViewAreaUpdate \"editor.knob\" Total=(10.00 20.50; 300.00 x 40.13) Clip=(10.00 20.50; 200.00 x 40.00)",
            }));
}

} // namespace
