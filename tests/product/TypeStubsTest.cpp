// Each family's handler stubs: a subclass whose handlers fail, reached
// through the type's class record, gets the handler's report back with
// exactly one more line, the stub's location without a context.

#include "Sources/Core/Objects/Object.h"
#include "Sources/UI/Controls/Button.h"
#include "Sources/UI/Controls/Knob.h"
#include "Sources/UI/Controls/Ruler/Ruler.h"
#include "Sources/UI/Controls/Selector.h"
#include "Sources/UI/Controls/Surface/ControlSurface.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceLayer.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/Style.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/IntervalTimer.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "tests/product/registry/ProductTypesWorld.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using zan::CAttrList;
using zan::CAttrValue;
using zan::CError;

// The test expects the report built here to read "Refused." on its first line and to name this
// source file on the second.
CError* refuse()
{
  return ZAN_ERROR_NEW(zan::gEmptyString, "Refused.");
}

// The three macros override a handler of each signature with one that always fails: attribute
// handlers take a CAttrValue&, plain events take nothing and events with parameters take a
// CAttrList&.
#define ZAN_FAIL_ATTR(method) \
  CError* method(CAttrValue&) override { return refuse(); }
#define ZAN_FAIL_PLAIN(method) \
  CError* method() override { return refuse(); }
#define ZAN_FAIL_PARAMS(method) \
  CError* method(CAttrList&) override { return refuse(); }
// Each subclass gets a static factory through createInPool, which StubCase stores as its make
// function.
#define ZAN_MAKE(Class) \
  static Class* make() { return createInPool<Class>(); }

// Its seven overrides line up, in order, with the seven names in the ui:view case below.
struct FailingView : zan::CView
{
  ZAN_MAKE(FailingView)
  ZAN_FAIL_ATTR(attrWidth)
  ZAN_FAIL_PARAMS(onSetState)
  ZAN_FAIL_PLAIN(onBlur)
  ZAN_FAIL_PARAMS(onFocus)
  ZAN_FAIL_ATTR(attrColor)
  ZAN_FAIL_PLAIN(onCloseWindow)
  ZAN_FAIL_PARAMS(onDropFiles)
};

struct FailingIntervalTimer : zan::CIntervalTimer
{
  ZAN_MAKE(FailingIntervalTimer)
  ZAN_FAIL_ATTR(attrInterval)
  ZAN_FAIL_PLAIN(onUpdateTimer)
};

// setWindowPosFromAttrs serves both "x" and "y" in the cases below, so failing it makes both names
// fail.
struct FailingWindowRenderer : zan::CWindowRenderer
{
  ZAN_MAKE(FailingWindowRenderer)
  ZAN_FAIL_ATTR(setWindowPosFromAttrs)
  ZAN_FAIL_PARAMS(onPaint)
};

struct FailingMinMax : zan::CMinMax
{
  ZAN_MAKE(FailingMinMax)
  ZAN_FAIL_ATTR(attrMin)
};

struct FailingParamBridge : zan::CParamBridge
{
  ZAN_MAKE(FailingParamBridge)
  ZAN_FAIL_PARAMS(onReset)
};

struct FailingValueList : zan::CValueList
{
  ZAN_MAKE(FailingValueList)
  ZAN_FAIL_PLAIN(onUpdateValues)
};

struct FailingTextView : zan::CTextView
{
  ZAN_MAKE(FailingTextView)
  ZAN_FAIL_ATTR(attrFontName)
  ZAN_FAIL_PLAIN(onCopy)
  ZAN_FAIL_PARAMS(onAutoClick)
};

struct FailingButton : zan::CButton
{
  ZAN_MAKE(FailingButton)
  ZAN_FAIL_ATTR(attrIsActive)
  ZAN_FAIL_PLAIN(onItemListUpdated)
  ZAN_FAIL_PARAMS(onPopupToggleCheckPress)
};

struct FailingKnob : zan::CKnob
{
  ZAN_MAKE(FailingKnob)
  ZAN_FAIL_ATTR(attrElement)
  ZAN_FAIL_PLAIN(onReadoutEnter)
  ZAN_FAIL_PARAMS(onAdjustValue)
};

// attrColorValue stands behind brightness, contrast, opacity, tone, tone2 and tone3, while
// attrHoverBrightness stands behind hover-brightness alone.
struct FailingDynamicColor : zan::CDynamicColor
{
  ZAN_MAKE(FailingDynamicColor)
  ZAN_FAIL_ATTR(attrColorValue)
  ZAN_FAIL_ATTR(attrHoverBrightness)
};

struct FailingStyle : zan::CStyle
{
  ZAN_MAKE(FailingStyle)
  ZAN_FAIL_ATTR(attrUiShadows)
  ZAN_FAIL_PLAIN(onPaletteUpdated)
};

struct FailingControlSurface : zan::CControlSurface
{
  ZAN_MAKE(FailingControlSurface)
  ZAN_FAIL_ATTR(attrIsCrosshairShown)
  ZAN_FAIL_PLAIN(onSelNext)
  ZAN_FAIL_PARAMS(onCopyGroup)
  ZAN_FAIL_PLAIN(onDynamicPaletteUpdated)
};

// It derives from CSelectorFPS and is driven through the "ui:selector-fps" record.
struct FailingSelector : zan::CSelectorFPS
{
  ZAN_MAKE(FailingSelector)
  ZAN_FAIL_ATTR(attrValue)
  ZAN_FAIL_PLAIN(onRebuildButtons)
  ZAN_FAIL_PARAMS(onButtonEnter)
};

struct FailingRuler : zan::CRuler
{
  ZAN_MAKE(FailingRuler)
  ZAN_FAIL_ATTR(attrLabelFormat)
  ZAN_FAIL_PLAIN(onUpdateRuler)
};

struct FailingLayer : zan::CControlSurfaceLayer
{
  ZAN_MAKE(FailingLayer)
  ZAN_FAIL_ATTR(attrColor)
};

#undef ZAN_FAIL_ATTR
#undef ZAN_FAIL_PLAIN
#undef ZAN_FAIL_PARAMS
#undef ZAN_MAKE

// One registered type tested with one failing subclass. The family is used only in the trace text.
struct StubCase
{
  const char* family;
  const char* type;
  std::function<zan::CObject*()> make;
  std::vector<const char*> names; // each bound to a handler the subclass fails
};

// The lines of a report that the stub of name produced, the report freed.
std::vector<std::string> throughStub(zan::CObject* object, const zan::CObjectClass* record, const char* name)
{
  CError* report = nullptr;
  if (const auto* attr = record->attrHandlers.find(name)) {
    CAttrValue value;
    value.setText("1");
    report = attr->value(object, value);
  } else if (const auto* event = record->events.find(name)) {
    CAttrList parameters;
    report = event->value.form == 0 ? event->value.plain(object) : event->value.withParams(object, parameters);
  } else {
    // A name missing from the record fails the test and returns no lines.
    ADD_FAILURE() << name << " is not in the record";
    return {};
  }
  // A null report also gives no lines, which then fails the size check of three.
  if (!report)
    return {};
  // The lines are copied out before the report is destroyed, so the strings outlive it.
  std::vector<std::string> lines = zantest::linesOf(report);
  CError::destroy(report);
  return lines;
}

using TypeStubs = zantest::ProductTypesWorld;

TEST_F(TypeStubs, EachStubAddsOneLocationLineWithoutContext)
{
  // The records come from the registered base types, while the objects are the failing subclasses.
  // A stub therefore reaches the override only through virtual dispatch.
  const StubCase cases[] = {
      {"views", "ui:view", FailingView::make,
       {"width", "set-state", "blur", "focus", "color", "close-window", "drop-files"}},
      {"windows and timers", "ui:interval-timer", FailingIntervalTimer::make, {"interval", "update-timer"}},
      {"windows and timers", "ui:window-renderer", FailingWindowRenderer::make, {"x", "y", "paint"}},
      {"logic", "ui:min-max", FailingMinMax::make, {"min"}},
      {"logic", "ui:param-bridge", FailingParamBridge::make, {"reset"}},
      {"logic", "ui:value-list-manual", FailingValueList::make, {"update-values"}},
      {"text", "ui:textview", FailingTextView::make, {"font-name", "copy", "auto-click"}},
      {"frames and buttons", "ui:button-base", FailingButton::make,
       {"is-active", "item-list-updated", "popup-toggle-check-press"}},
      {"controls", "ui:knob", FailingKnob::make, {"element", "readout-enter", "adjust-value"}},
      {"palettes and style", "ui:dynamic-color", FailingDynamicColor::make,
       {"brightness", "contrast", "opacity", "tone", "tone2", "tone3", "hover-brightness"}},
      {"palettes and style", "ui:style", FailingStyle::make, {"ui-shadows", "palette-updated"}},
      {"control surface", "ui:control-surface", FailingControlSurface::make,
       {"is-crosshair-shown", "sel-next", "copy-group", "dynamic-palette-updated"}},
      {"selectors", "ui:selector-fps", FailingSelector::make, {"value", "rebuild-buttons", "button-enter"}},
      {"layers and rulers", "ui:ruler", FailingRuler::make, {"label-format", "update-ruler"}},
      {"layers and rulers", "ui:control-surface-layer", FailingLayer::make, {"color"}},
  };
  for (const StubCase& c : cases) {
    const zan::CCreator* creator = zan::CCreatorRegistry::find(c.type);
    ASSERT_NE(creator, nullptr) << c.type;
    // One object serves every name in its case and is deleted once they have all been tried.
    zan::CObject* object = c.make();
    ASSERT_NE(object, nullptr) << c.type;
    for (const char* name : c.names) {
      SCOPED_TRACE(std::string(c.family) + ": " + c.type + " " + name);
      const std::vector<std::string> lines = throughStub(object, creator->record, name);
      // The handler's message and location, then the stub's.
      ASSERT_EQ(lines.size(), 3u);
      EXPECT_EQ(lines[0], "Refused.");
      // The second line must carry this file's location in the "file( " form.
      EXPECT_NE(lines[1].find("TypeStubsTest.cpp( "), std::string::npos) << lines[1];
      // The third line, which the stub adds, must name a path under Sources/UI/, use the same "( "
      // form and contain no "//".
      EXPECT_NE(lines[2].find("Sources/UI/"), std::string::npos) << lines[2];
      EXPECT_NE(lines[2].find("( "), std::string::npos) << lines[2];
      EXPECT_EQ(lines[2].find("//"), std::string::npos) << lines[2];
    }
    delete object;
  }
}

// Names that share a handler share its stub; the dynamic colour's hover
// brightness and the renderer's position attributes are the cases.
TEST_F(TypeStubs, SharedHandlersShareOneStub)
{
  // find and the lookups are not checked for null, so these types and names must be registered.
  const zan::CObjectClass* color = zan::CCreatorRegistry::find("ui:dynamic-color")->record;
  const auto stub = [&](const char* name) { return color->attrHandlers.find(name)->value; };
  // tone2 is the reference, and each of the other five colour attributes must share its stub
  // pointer.
  for (const char* name : {"brightness", "contrast", "opacity", "tone", "tone3"})
    EXPECT_EQ(stub(name), stub("tone2")) << name;
  // Hover brightness has its own handler and therefore its own stub.
  EXPECT_NE(stub("hover-brightness"), stub("tone2"));
  const zan::CObjectClass* renderer = zan::CCreatorRegistry::find("ui:window-renderer")->record;
  // x and y resolve to the same stub because both bind setWindowPosFromAttrs.
  EXPECT_EQ(renderer->attrHandlers.find("x")->value, renderer->attrHandlers.find("y")->value);
}

} // namespace
