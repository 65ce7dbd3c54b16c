// Outside texts through the view layers: the 32 layout attributes, "z-index",
// "state-attrs" and the command attributes of a small view tree, as
// definition data delivers them; then the layout update, a state switch
// with its morph ticks and the pointer events that run the commands. Each
// input builds the tree and destroys it, which must give back every pool
// block.
// Lines: a selector byte, a view byte (for layout attributes), the text.

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/UI/Views/ViewBase.h"
#include "Sources/UI/Views/ViewCommand.h"
#include "Sources/UI/Views/ViewState.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/fuzz/FuzzObjectWorld.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The clock FuzzView reports. It is reset to 0 on each run and moves 0.3 per timer tick, so the
// 0.5 second state and morph are past their end by the second tick at 0.6.
double gNow = 0.0;

// A view with this fixed clock, whose placement and hover updates do nothing.
struct FuzzView : zan::CViewBase
{
  static zan::CObject* createObject() { return createInPool<FuzzView>(); }
  double getTime() override { return gNow; }
  void updateSectorPlacement(const zan::CLayoutRect&, zan::CViewBasePlacement*) override {}
  zan::CError* refreshHover() override { return nullptr; }
};

// Selector values below this list's length pick a layout attribute; the command names follow from
// there.
const char* const kLayoutAttrs[] = {
    "alignment-h", "alignment-v", "compact-width", "compact-height", "draw-opacity", "inline-alignment-h",
    "inline-alignment-v", "inner-border", "is-disabled", "is-hidden", "is-inline-vertical", "is-new-inline-row",
    "is-visible", "max-width", "max-height", "min-ratio-x", "min-ratio-y", "min-width", "min-height", "offset-x",
    "offset-y", "opacity", "opaque-border", "outer-border", "placement", "ratio-x", "ratio-y", "scroller-width",
    "scroller-height", "spread", "width", "height", "placement-match"};
constexpr size_t kLayoutCount = sizeof kLayoutAttrs / sizeof kLayoutAttrs[0];

const char* const kCommandAttrs[] = {
    "on-event", "condition-state-set", "condition-state-unset", "run-event", "run-event-target", "run-event-params",
    "run-event-forward-params", "is-run-event-bridged", "set-state", "unset-state", "toggle-state", "state-target",
    "set-attr", "set-attr-target", "set-attr-value", "toggle-attr", "toggle-attr-target", "reset-shared-attr"};
constexpr size_t kCommandCount = sizeof kCommandAttrs / sizeof kCommandAttrs[0];

// Selectors past the layout and command attributes.
constexpr size_t kZIndex = kLayoutCount + kCommandCount;
constexpr size_t kStateAttrs = kZIndex + 1;
// Selector bytes are taken modulo this, giving 53 choices: after the layout and command names come
// "z-index" at 51 and "state-attrs" at 52.
constexpr size_t kSelectorCount = kStateAttrs + 1;

const zan::CCreatorEntry kTable[] = {
    {"test:view", &FuzzView::createObject, &zan::CViewBaseCtlEvents::initObjectClass},
    {"ui:param-data", &zan::CObject::createObject, &zan::CObject::initObjectClass},
    {"ui:view-command", &zan::CViewCommand::createObject, &zan::CObject::initObjectClass},
    {"ui:view-state", &zan::CViewState::createObject, &zan::CObject::initObjectClass},
    {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
    {"", nullptr, nullptr}};

void consume(zan::CError* report)
{
  zan::CError::destroy(report);
}

// One input line: selector 0 to 52, view 0 to 2 for main, a or b, and the rest of the line as the
// attribute text.
struct Line
{
  size_t selector;
  size_t view;
  std::string text;
};

using zanfuzz::Setting;

// b is made with finish false, and its initChilds runs only after its state and command children
// exist.
zan::CObject* make(zan::CObject* parent, const char* tag, const char* name, const std::vector<Setting>& attrs,
                   bool finish)
{
  return zanfuzz::makeChild(parent, tag, name, attrs, finish);
}

zan::CViewBaseState* asView(zan::CObject* o)
{
  // dynamic_cast yields null for non-view objects and for null, and every caller tests for that.
  return dynamic_cast<zan::CViewBaseState*>(o);
}

void run(const std::vector<Line>& lines)
{
  // Creators are registered at the start of each run and reset at its end, so each input starts
  // from an empty registry and a new world.
  zanfuzz::FuzzObjectWorld world;
  consume(zan::CCreatorRegistry::registerCreators(kTable));
  gNow = 0.0;
  zan::CObject* ui = make(world.root, "content", "ui", {}, true);
  make(ui, "ui:window-shared-data", "window-shared-data", {}, true);
  make(ui, "content", "window", {}, true);
  zan::CObject* main = make(ui, "test:view", "main", {{"is-root-view", "1"}, {"window", "ui.window"}}, true);
  zan::CObject* a = make(main, "test:view", "a", {{"color-state", "c"}}, true);

  std::vector<Setting> bAttrs = {{"has-view-states", "1"}};
  std::vector<Setting> stateAttrs = {{"state-name", "s"}, {"duration", "0.5"}, {"morph-duration", "0.5"}};
  std::vector<Setting> commandAttrs = {{"on-event", "mouse-press"}};
  for (const Line& l : lines) {
    // Layout lines go into state "s" here and are also set on their chosen view further down, so
    // both routes are tried.
    if (l.selector == kZIndex)
      bAttrs.emplace_back("z-index", l.text);
    else if (l.selector == kStateAttrs)
      stateAttrs.emplace_back("state-attrs", l.text);
    else if (l.selector >= kLayoutCount)
      commandAttrs.emplace_back(kCommandAttrs[l.selector - kLayoutCount], l.text);
    else
      stateAttrs.emplace_back(kLayoutAttrs[l.selector], l.text); // what the state sets
  }
  zan::CObject* b = make(a, "test:view", "b", bAttrs, false);
  make(b, "ui:view-state", "state", stateAttrs, true);
  make(b, "ui:view-state", "hover", {{"state-name", "hover"}, {"state-attrs", "opacity"}, {"opacity", "0.5"}}, true);
  make(b, "ui:view-command", "command", commandAttrs, true);
  if (b)
    consume(b->initChilds());

  zan::CObject* views[3] = {main, a, b};
  // Layout lines are set on the view they name only after the tree is complete.
  for (const Line& l : lines)
    if (l.selector < kLayoutCount && views[l.view])
      consume(views[l.view]->setAttribute(kLayoutAttrs[l.selector], l.text.c_str(), true));
  if (auto* m = asView(main))
    consume(m->updateLayout());

  if (zan::CViewBaseState* v = asView(b)) {
    // Sets "s", presses at (3.5, 4), enters, then ticks the timer at 0.3, 0.6 and 0.9; b is looked
    // up by name on each tick, so a tick reaches only a b that is still a's child.
    consume(v->setState("s", false));
    zan::CAttrList press;
    press.findOrInsert("x")->value.setDouble(3.5);
    press.findOrInsert("y")->value.setInt(4);
    consume(v->runEvent("mouse-press", press));
    consume(v->runEvent("mouse-enter"));
    for (int t = 1; t <= 3; ++t) {
      gNow = 0.3 * t;
      if (zan::CViewBaseState* again = asView(a ? a->findChild("b") : nullptr))
        consume(again->runEvent("timer"));
    }
  }
  // Exits and unsets "s" on whatever b is found under a now, then lays out once more.
  if (zan::CViewBaseState* v = asView(a ? a->findChild("b") : nullptr)) {
    consume(v->runEvent("mouse-exit"));
    consume(v->unsetState("s", true));
  }
  if (auto* m = asView(main))
    consume(m->updateLayout());
  // Destroying ui must free the whole tree before the block count is compared.
  zan::CObject::destroyObject(ui);
  zan::CCreatorRegistry::reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 4096)
    return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<Line> lines;
  size_t start = 0;
  // Splits on newlines and drops lines shorter than two bytes: 0x28 0x01 "abc" gives selector 40,
  // which is command name 7, "is-run-event-bridged", and the view byte is unused for it.
  while (start < input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos)
      end = input.size();
    if (end - start >= 2)
      lines.push_back(Line{uint8_t(input[start]) % kSelectorCount, size_t(uint8_t(input[start + 1]) % 3),
                           input.substr(start + 2, end - start - 2)});
    start = end + 1;
  }
  // Live pool blocks are counted before the run and again after it, and the two counts must match.
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  run(lines);
  if (zan::CMemPool::countLiveBlocks() != before)
    std::abort(); // the tree must give back every block
  return 0;
}
