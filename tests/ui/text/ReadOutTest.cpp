// The parameter read-out: its children, the element and the activity, the
// value text and its stand-ins, typing a value and the typed text without a
// parameter.

#include "tests/ui/text/ReadOutTestUtil.h"

#include "Sources/UI/Controls/UIParamController.h"

#include <gtest/gtest.h>

namespace {

using namespace readouttest;
using Strings = std::vector<std::string>;

class ReadOut : public ReadOutWorld
{
protected:
  static std::string shown(zan::CTextView* v) { return texttest::text(v->layout()->paragraphAt(0).Text); }

  // Focus by Tab (all selected), the keys, Enter, and the blur the window
  // then sends.
  void type(zan::CTextView* v, const std::string& keys)
  {
    ASSERT_EQ(run(v, "focus", {{"is-tab", "1"}}), "");
    for (char c : keys)
      ASSERT_EQ(key(v, int32_t(uint8_t(c))), "");
    ASSERT_EQ(key(v, zan::CTextWrapper::kKeyReturn), "");
    ASSERT_EQ(run(v, "blur"), "");
  }
};

TEST_F(ReadOut, WithoutASourceItIsATextViewWhoseTypedTextIsItsTitle)
{
  zan::CReadOut* r = readout("r", {{"title", "start"}, {"is-accept-enter", "1"}});
  lay();
  EXPECT_EQ(r->findObject(".ui-param"), nullptr);
  EXPECT_EQ(r->uiParam(), nullptr);
  EXPECT_EQ(r->element(), -1);
  listen(r, "text-changed");
  type(r, "{/ app-name}");
  EXPECT_EQ(shown(r), "{/ app-name}");
  EXPECT_EQ(texttest::text(r->getAttrString("title")), "{/ app-name}");
  EXPECT_EQ(takeLog(), (Strings{"window:change-key-focus is-tab=0 key-focus-view=", "sink:text-changed"}));
  // Setting an element does nothing without a parameter.
  ASSERT_EQ(setAttr(r, "element", "2"), "");
  EXPECT_EQ(r->element(), -1);
}

TEST_F(ReadOut, TheElementStartsAtZeroAndMinusOneDisablesTheView)
{
  zan::CReadOut* r = readout("r", {{"bridge", "ui.none"}, {"default-value", "--"}});
  ASSERT_NE(r->uiParam(), nullptr);
  EXPECT_EQ(r->uiParam()->getName(), "ui-param");
  EXPECT_EQ(r->element(), 0);
  EXPECT_FALSE(r->isDisabled());
  setValue(r->uiParam(), "0.25");
  EXPECT_EQ(shown(r), "0.25");
  EXPECT_EQ(texttest::text(r->valueText()), "0.25");

  ASSERT_EQ(setAttr(r, "element", "-1"), "");
  EXPECT_TRUE(r->isDisabled());
  EXPECT_EQ(shown(r), "--");
  ASSERT_EQ(setAttr(r, "element", "0"), "");
  EXPECT_FALSE(r->isDisabled());
  EXPECT_EQ(shown(r), "0.25");
  // The same element again changes nothing, not even a title set meanwhile.
  ASSERT_EQ(firstLine(r->setAttrString("title", "other", true)), "");
  ASSERT_EQ(firstLine(r->setElement(0)), "");
  EXPECT_EQ(shown(r), "other");
}

// A parameter bound to a bridge without a description is inactive: the
// view is disabled and shows "default-value", or without one the default
// parameter's text.
TEST_F(ReadOut, AnInactiveParameterShowsTheDefaultTextOrTheDefaultParameter)
{
  make(ui, "ui:param-bridge", "idle", {});
  zan::CReadOut* withText = readout("a", {{"bridge", "ui.none"}, {"default-value", "n/a"}});
  setValue(withText->uiParam(), "3");
  ASSERT_EQ(setAttr(withText->uiParam(), "bridge", "ui.idle"), "");
  EXPECT_TRUE(withText->isDisabled());
  EXPECT_EQ(shown(withText), "n/a");

  zan::CReadOut* withDef = readout("b", {{"bridge", "ui.none"}, {"bridge-def", "ui.none"}});
  ASSERT_NE(withDef->defaultUIParam(), nullptr);
  EXPECT_EQ(withDef->defaultUIParam()->getName(), "ui-param-def");
  setValue(withDef->defaultUIParam(), "12 ms");
  ASSERT_EQ(setAttr(withDef->uiParam(), "bridge", "ui.idle"), "");
  EXPECT_TRUE(withDef->isDisabled());
  EXPECT_EQ(shown(withDef), "12 ms");
}

TEST_F(ReadOut, AValueTextIsShownAsItIs)
{
  set(zan::CObject::getSharedObject(), "app-name", "Brindlehall Plus");
  zan::CReadOut* r = readout("r", {{"bridge", "ui.none"}});
  setValue(r->uiParam(), "{/ app-name} 3 dB");
  EXPECT_EQ(shown(r), "{/ app-name} 3 dB");
}

// A typed value is one write; the display shows the parameter's text. The
// exact current text writes nothing.
TEST_F(ReadOut, TypingWritesTheParameterOnceUnlessTheTextIsTheCurrentOne)
{
  zan::CReadOut* r = readout("r", {{"bridge", "ui.none"}, {"is-accept-enter", "1"}});
  setValue(r->uiParam(), "0.5");
  WriteCounter* writes = countWrites(r->uiParam());
  type(r, "0.75");
  EXPECT_EQ(writes->count, 1);
  EXPECT_EQ(texttest::text(r->uiParam()->getAttrString("shared-attribute-value")), "0.75");
  EXPECT_EQ(shown(r), "0.75");
  type(r, "0.75");
  EXPECT_EQ(writes->count, 1);
  // An empty text writes "default-value".
  ASSERT_EQ(setAttr(r, "default-value", "0"), "");
  type(r, "");
  ASSERT_EQ(run(r, "focus", {{"is-tab", "1"}}), "");
  ASSERT_EQ(key(r, zan::CTextWrapper::kKeyBackspace), "");
  ASSERT_EQ(run(r, "blur"), "");
  EXPECT_EQ(writes->count, 2);
  EXPECT_EQ(shown(r), "0");
}

// "value-unit": a number shows with its unit, after the converter's prefix
// where it has one; a typed text is taken with the unit or without it, in
// any case; a name the converter shows, or a read-out without a unit, is
// left as it is.
TEST(ReadOutUnit, ShownWithTheUnitAndTypedWithOrWithoutIt)
{
  struct Row
  {
    const char* unit;
    const char* value; // the converter's text
    const char* shown;
  };
  const Row shown[] = {
      {"ms", "50.0", "50.0 ms"}, {"Hz", "5.50k", "5.50 kHz"}, {"dB", "-6.0", "-6.0 dB"}, {"%", "75.0", "75.0 %"},
      {"Hz", "2M", "2 MHz"},     {"Hz", "Off", "Off"},        {"ms", "", ""},           {"", "12", "12"},
  };
  for (const Row& r : shown)
    EXPECT_EQ(texttest::text(zan::CReadOut::withUnit(r.value, r.unit)), r.shown) << r.value << " " << r.unit;
  const Row typed[] = {
      {"ms", "50.0 ms", "50.0"}, {"ms", "50.0ms", "50.0"},  {"ms", " 60 MS ", "60"},   {"ms", "60", "60"},
      {"Hz", "5.50 kHz", "5.50k"}, {"Hz", "5.5khz", "5.5k"}, {"Hz", "5.50 k", "5.50k"}, {"Hz", "5.5 KHz", "5.5K"},
      {"dB", "-6 dB", "-6"},     {"%", "75 %", "75"},       {"", "Hall A ", "Hall A "},
  };
  for (const Row& r : typed)
    EXPECT_EQ(texttest::text(zan::CReadOut::withoutUnit(r.value, r.unit)), r.shown) << r.value << " " << r.unit;
}

// A read-out with a unit shows it; the typed text goes to the parameter
// without it, and the shown text typed back writes nothing.
TEST_F(ReadOut, AUnitIsShownAndTypedWithoutReachingTheParameter)
{
  zan::CReadOut* r = readout("r", {{"bridge", "ui.none"}, {"is-accept-enter", "1"}, {"value-unit", "ms"}});
  setValue(r->uiParam(), "50.0");
  EXPECT_EQ(shown(r), "50.0 ms");
  EXPECT_EQ(texttest::text(r->valueText()), "50.0 ms");
  WriteCounter* writes = countWrites(r->uiParam());
  type(r, "70 ms");
  EXPECT_EQ(writes->count, 1);
  EXPECT_EQ(texttest::text(r->uiParam()->getAttrString("shared-attribute-value")), "70");
  EXPECT_EQ(shown(r), "70 ms");
  type(r, "70 ms");
  type(r, "70");
  EXPECT_EQ(writes->count, 1);
}

TEST_F(ReadOut, TheControllerChildGetsTheParameterAndItsSettings)
{
  zan::CReadOut* r = readout("r", {{"bridge", "ui.none"},
                                   {"needs-ui-param-controller", "1"},
                                   {"is-vertical-controller", "1"},
                                   {"update-fps", "30"},
                                   {"ui-param-controller-tag", "ui:view"}});
  zan::CObject* controller = r->findObject(".ui-param-controller");
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->getAttrInt("is-vertical"), 1);
  EXPECT_EQ(controller->getAttrString("ui-param"), "ui.troot.r.ui-param");
  EXPECT_EQ(controller->getAttrDouble("update-fps"), 30.0);
  // A child of another class drives nothing.
  EXPECT_EQ(r->controller(), nullptr);
}

// With "is-ui-param-controller-drag-disabled" a press starts no drag, but
// the wheel still steps the value.
TEST_F(ReadOut, DragDisabledWheelStillWorks)
{
  static const zan::CCreatorEntry table[] = {
      {"ui:ui-param-controller", &zan::CUIParamController::createObject, &zan::CUIParamController::initObjectClass},
      {"", nullptr, nullptr}};
  ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  zan::CObject* t = add(root, "ui:ui-param-controller", "template");
  t->templateBody.reset(new (zan::CMemPool::allocateOrAbort(sizeof(windowtest::AttrBody))) windowtest::AttrBody(
      "ui:ui-param-controller", {{"sensitivity", "1.0"}, {"timer-tag", "ui:update-timer"}}));
  root->templates.findOrAdd("ui:ui-param-controller")->value = t;
  settings->mouseWheelPrecision = 0.0316228;

  for (const bool disabled : {false, true}) {
    SCOPED_TRACE(disabled);
    zan::CReadOut* r = readout(disabled ? "off" : "on", {{"bridge", "ui.none"},
                                                         {"needs-ui-param-controller", "1"},
                                                         {"ui-param-controller-tag", "ui:ui-param-controller"},
                                                         {"is-ui-param-controller-drag-disabled", disabled ? "1" : "0"}});
    ASSERT_NE(r->controller(), nullptr);
    setValue(r->uiParam(), "0.5");
    ASSERT_EQ(run(r, "mouse-press", {{"x", "5"}, {"y", "5"}}), "");
    EXPECT_EQ(r->controller()->isDragActive(), !disabled);
    ASSERT_EQ(run(r, "mouse-release", {{"x", "5"}, {"y", "5"}}), "");
    EXPECT_FALSE(r->controller()->isDragActive());

    WriteCounter* writes = countWrites(r->uiParam());
    ASSERT_EQ(run(r, "mouse-wheel", {{"delta", "1"}}), "");
    EXPECT_EQ(writes->count, 1);
    EXPECT_NEAR(r->uiParam()->getNormValue(0)[0], 0.5 + 0.0316228, 1e-4) << "the attribute keeps four decimals";
  }
}

} // namespace
