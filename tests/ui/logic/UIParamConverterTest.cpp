// The UI parameter converter: its parameter's value, plus "incr", written
// into another object's attribute, as an integer or a double.

#include "Sources/UI/Logic/UIParamConverter.h"
#include "tests/ui/logic/UIParamTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zantest::firstLine;

class UIParamConverterTest : public uiparamtest::UIParamWorld
{
protected:
  // A converter on a simple-attribute UI parameter (-10..10) writing into
  // "out" of ui.target, which starts as "unset".
  zan::CUIParamConverter* converter(const char* name, const Attrs& attrs)
  {
    if (!target) {
      target = makeIn(ui, "target", "core:object", {});
      set(target, "out", "unset");
    }
    Attrs all = {{"target", "^target"}, {"attr", "out"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    auto* made = dynamic_cast<zan::CUIParamConverter*>(makeIn(ui, name, "ui:ui-param-converter", all));
    EXPECT_NE(made, nullptr);
    param = uiParam(made, "ui-param", {{"is-simple-attr", "true"}, {"simple-min-value", "-10"},
                                       {"simple-max-value", "10"}, {"shared-attribute-value", "0"}});
    set(target, "out", "unset");
    return made;
  }

  zan::CObject* target = nullptr;
  zan::CUIParam* param = nullptr;
};

TEST_F(UIParamConverterTest, WritesTheValuePlusIncrement)
{
  struct Case
  {
    const char* flags; // "i": is-integer, "n": is-ignore-negative
    const char* incr;
    const char* value;
    const char* written; // "unset": nothing written
  };
  const Case cases[] = {
      {"i", "0", "-0.5", "-1"},     // halves away from zero
      {"i", "4", "-0.5", "3"},      //
      {"i", "1", "2.5", "4"},       //
      {"i", "0", "2.49", "2"},      //
      {"in", "0", "-0.5", "unset"}, // a negative result is dropped
      {"in", "1", "-0.5", "0"},     // 0 is not negative
      {"n", "-1", "0.25", "-0.7500"}, // without is-integer nothing is dropped
      {"", "0.5", "-3", "-2.5000"},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string flags = c.flags;
    SCOPED_TRACE(std::string(c.flags) + " incr " + c.incr + " value " + c.value);
    zan::CUIParamConverter* made =
        converter(("converter" + std::to_string(index++)).c_str(),
                  {{"incr", c.incr},
                   {"is-integer", flags.find('i') != std::string::npos ? "true" : "false"},
                   {"is-ignore-negative", flags.find('n') != std::string::npos ? "true" : "false"}});
    EXPECT_EQ(made->isInteger(), flags.find('i') != std::string::npos);
    set(param, "shared-attribute-value", c.value);
    EXPECT_EQ(attr(target, "out"), c.written);
  }
}

TEST_F(UIParamConverterTest, AMissingTargetFailsAndWritesNothing)
{
  zan::CUIParamConverter* made = converter("converter", {{"is-integer", "true"}, {"incr", "0"}});
  set(param, "shared-attribute-value", "7");
  EXPECT_EQ(target->getAttrInt("out"), 7);

  // A target that is gone: the lookup's report, nothing written.
  set(made, "target", "^nothing-here");
  set(target, "out", "unset");
  zan::CError* report = made->onUIParamChange(param, 0, 0);
  ASSERT_NE(report, nullptr);
  const std::string lines = [&] {
    std::string all;
    for (const std::string& l : zantest::linesOf(report))
      all += l + "\n";
    return all;
  }();
  zan::CError::destroy(report);
  EXPECT_NE(lines.find("nothing-here"), std::string::npos) << lines;
  EXPECT_NE(lines.find("UIParamConverter.cpp( "), std::string::npos) << lines;
  EXPECT_EQ(attr(target, "out"), "unset");
}

} // namespace
