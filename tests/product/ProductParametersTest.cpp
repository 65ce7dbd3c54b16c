// The product's user parameters and the controls that edit them: a table
// naming the control of each, held against the definitions, each control
// driven as a user drives it (a drag, a click, a pick from its list, typed
// text), and the seventeen knobs through the effect with the host's calls
// recorded.

#include "tests/product/ProductParametersFixture.h"

#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/Params/AudioParamDef.h"
#include "Sources/UI/Presets/History.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace producteditortest;

namespace {

// Named but edited elsewhere: the meters' times and the palette (the
// colour editor's).
const char* const kNotUserParameters[] = {"meter-rmstime", "meter-releasetime", "meter-peaktime",
                                          "uicolor-params.palette"};
// Edited by the user though the definitions give them no name.
const char* const kUnnamedUserParameters[] = {"modBrindlehall.param-group-mb.min-freq",
                                              "modBrindlehall.param-group-mb.max-freq"};

void collectNamedDefinitions(zan::CObject* object, std::set<std::string>& out)
{
  if (auto* def = dynamic_cast<zan::CAudioParamDef*>(object)) {
    if (!def->getInfo().getVisualName().isEmpty()) {
      const std::string name = text(def->getFullName());
      const std::string::size_type at = name.find("modMain.");
      out.insert(at == std::string::npos ? name : name.substr(at + 8));
    }
  }
  for (int32_t i = 0; i < object->children.count(); ++i)
    collectNamedDefinitions(object->children[i], out);
}


// The table holds every parameter the definitions name for the user (the
// meters' times and the palette aside) and the band range's two ends; a
// parameter without a row is named.
TEST_F(ProductParameters, EveryUserParameterHasARow)
{
  build();
  std::set<std::string> named;
  zan::CObject* definitions = root->findObject(zan::CString("shared::audio.modMain"));
  ASSERT_NE(definitions, nullptr);
  collectNamedDefinitions(definitions, named);
  for (const char* p : kNotUserParameters)
    EXPECT_EQ(named.erase(p), 1u) << p << " is no longer named";
  for (const char* p : kUnnamedUserParameters)
    named.insert(p);
  std::set<std::string> rows;
  for (const ParamRow& row : kParamRows) {
    rows.insert(row.param);
    EXPECT_EQ(named.count(row.param), 1u) << row.param << " has a row but is no user parameter";
  }
  std::string missing;
  for (const std::string& p : named) {
    if (!rows.count(p))
      missing += " " + p;
  }
  EXPECT_EQ(missing, "") << "parameters without a row";
}

// Each control, worked as a user works it, changes its parameter's element.
TEST_F(ProductParameters, EachControlMovesItsParameter)
{
  ASSERT_NO_FATAL_FAILURE(open());
  for (const ParamRow& row : kParamRows) {
    SCOPED_TRACE(std::string(row.param) + " by " + row.control);
    const std::vector<std::string> before = valuesOf(row.param);
    EXPECT_EQ(drive(row), "");
    EXPECT_NE(elementOf(valuesOf(row.param), row.element), elementOf(before, row.element));
  }
}

// Each of the seventeen knobs dragged 50 points changes its parameter's
// element and nothing else, in one undo entry; a host parameter's change is
// one gesture of the host's; the other knobs tell the host nothing. Undo
// puts every value back.
TEST_F(ProductParameters, EachKnobDraggedChangesOnlyItsParameterAndUndoRestoresIt)
{
  ASSERT_NO_FATAL_FAILURE(open());
  auto* history = find<zan::CHistory>("footer.history");
  ASSERT_NE(history, nullptr);
  for (const auto& knob : kKnobs) {
    SCOPED_TRACE(knob.first);
    const ParamRow* row = nullptr;
    for (const ParamRow& r : kParamRows)
      if (std::string(knob.first) == r.control)
        row = &r;
    ASSERT_NE(row, nullptr) << "the knob has a row";
    const auto before = allValues();
    const int32_t position = undoPosition();
    handler->clear();

    ASSERT_EQ(drive(*row), "");
    expectOnlyElementChanged(before, allValues(), row->param, row->element);
    EXPECT_EQ(undoPosition(), position + 1);
    EXPECT_EQ(undoEntries(), position + 2) << "one entry, the last";
    std::vector<zan::CRecordingComponentHandler::CCall> edits;
    for (const auto& c : handler->calls())
      if (c.kind == zan::CRecordingComponentHandler::CCall::kBeginEdit ||
          c.kind == zan::CRecordingComponentHandler::CCall::kPerformEdit ||
          c.kind == zan::CRecordingComponentHandler::CCall::kEndEdit)
        edits.push_back(c);
    if (*knob.second) {
      const int64_t id = hostId(knob.second);
      ASSERT_GE(edits.size(), 3u);
      EXPECT_EQ(edits.front().kind, zan::CRecordingComponentHandler::CCall::kBeginEdit);
      EXPECT_EQ(edits.back().kind, zan::CRecordingComponentHandler::CCall::kEndEdit);
      for (size_t i = 0; i < edits.size(); ++i) {
        EXPECT_EQ(edits[i].id, id) << i;
        if (i > 0 && i + 1 < edits.size()) {
          EXPECT_EQ(edits[i].kind, zan::CRecordingComponentHandler::CCall::kPerformEdit) << i;
        }
      }
    } else {
      EXPECT_TRUE(edits.empty()) << edits.size() << " host edits for a mode parameter";
    }

    ASSERT_EQ(firstLine(history->runEvent("undo-clicked")), "");
    settle();
    EXPECT_EQ(undoPosition(), position);
    EXPECT_EQ(allValues(), before);
  }
}

// Each control of the band layout (count, range ends, bandwidth) changes
// its parameter in one undo entry, and Undo puts every value back: the
// layout goes with the host's state, so the history keeps it too. The band
// count is dragged, as its row says.
TEST_F(ProductParameters, BandLayoutEditsAreUndoSteps)
{
  ASSERT_NO_FATAL_FAILURE(open());
  auto* history = find<zan::CHistory>("footer.history");
  ASSERT_NE(history, nullptr);
  std::vector<ParamRow> rows;
  for (const ParamRow& row : kParamRows)
    if (std::string(row.param).find(".param-group-mb.") != std::string::npos)
      rows.push_back(row);
  ASSERT_EQ(rows.size(), 4u);
  for (const ParamRow& row : rows) {
    SCOPED_TRACE(row.param);
    const auto before = allValues();
    const int32_t position = undoPosition();
    ASSERT_EQ(drive(row), "");
    EXPECT_NE(valuesOf(row.param), before.at(row.param));
    EXPECT_EQ(undoPosition(), position + 1);
    ASSERT_EQ(firstLine(history->runEvent("undo-clicked")), "");
    settle();
    EXPECT_EQ(undoPosition(), position);
    EXPECT_EQ(allValues(), before);
  }
}

// The number a read-out shows (a caption or unit around it aside; a "k"
// after it counts thousands) and half the step of its last digit.
bool readoutNumber(const std::string& shown, double& value, double& halfStep)
{
  size_t at = shown.find_first_of("-0123456789");
  while (at != std::string::npos && shown[at] == '-' && (at + 1 >= shown.size() || !isdigit(shown[at + 1])))
    at = shown.find_first_of("-0123456789", at + 1);
  if (at == std::string::npos)
    return false;
  size_t end = at + 1;
  while (end < shown.size() && (isdigit(shown[end]) || shown[end] == '.'))
    ++end;
  const std::string number = shown.substr(at, end - at);
  const size_t point = number.find('.');
  const int decimals = point == std::string::npos ? 0 : int(number.size() - point - 1);
  double scale = 1.0;
  size_t after = end;
  while (after < shown.size() && shown[after] == ' ')
    ++after;
  if (after < shown.size() && shown[after] == 'k')
    scale = 1000.0;
  value = std::stod(number) * scale;
  halfStep = 0.5 * std::pow(10.0, -decimals) * scale;
  return true;
}

// Every knob's read-out shows and sets the element of its own knob. With
// distinct values in every element of the parameters that have several
// (and in two groups of each grouped one), each read-out shows the value
// of its knob's host parameter (the knob's element where the host sees
// none), as numbers at the read-out's precision; a value typed into it
// changes that element alone.
TEST_F(ProductParameters, EachKnobsReadoutShowsAndSetsItsOwnElement)
{
  ASSERT_NO_FATAL_FAILURE(open());
  std::map<std::string, int32_t> elements;
  for (const ParamRow& row : kParamRows)
    elements[row.param] = std::max(elements[row.param], row.element + 1);
  int32_t distinct = 0;
  for (const auto& [param, rowElements] : elements) {
    zan::CParamBridge* b = bridges[param];
    ASSERT_TRUE(b && b->hasInfo()) << param;
    if (b->getInfo()->getDataType() != zan::kParamFloat)
      continue;
    const int32_t n = std::max(b->getElementCount(0), rowElements);
    const int32_t groups = b->isSingleGroup() ? 1 : 2;
    if (n < 2 && groups < 2)
      continue;
    for (int32_t g = 0; g < groups; ++g)
      for (int32_t e = 0; e < n; ++e) {
        zan::CParamValue v;
        v[0] = 0.2 + 0.6 * double(++distinct % 97) / 97.0;
        b->setNormValues(g, e, v);
      }
  }
  settle();

  for (const auto& [path, hostName] : kKnobs) {
    SCOPED_TRACE(path);
    const ParamRow* row = nullptr;
    for (const ParamRow& r : kParamRows)
      if (std::string(path) == r.control)
        row = &r;
    ASSERT_NE(row, nullptr) << "the knob has a row";
    zan::CParamBridge* b = bridges[row->param];
    auto* readout = find<zan::CReadOut>(std::string(path) + ".readout");
    ASSERT_NE(readout, nullptr);
    double normalised = 0.0;
    if (*hostName) {
      const Steinberg::Vst::ParamID id = hostId(hostName);
      zan::CAudioExtParam* ext = effect->extParamList->at(int32_t(id));
      EXPECT_EQ(text(ext->getParam()->getName()), "plugin.modMain." + std::string(row->param));
      EXPECT_EQ(ext->getElementIndex(), row->element);
      normalised = effect->getParamNormalized(id);
    } else {
      zan::CParamValue v;
      b->getNormValues(0, row->element, v);
      normalised = v[0];
    }
    const double expected = b->normToDisplay(0, normalised);
    const std::string shown = text(readout->getAttrString("title"));
    double value = 0.0, halfStep = 0.0;
    ASSERT_TRUE(readoutNumber(shown, value, halfStep)) << shown;
    EXPECT_NEAR(value, expected, halfStep * (1.0 + 1e-9)) << "the read-out shows " << shown;

    // A value typed into the read-out moves its element alone.
    zan::CString typed;
    b->normToText(typed, 0, 0, 0.9);
    const auto before = allValues();
    const ParamRow typing{row->param, row->element, nullptr, Drive::kTypeOnDblClick, nullptr};
    const std::string control = std::string(path) + ".readout";
    const std::string input = text(typed);
    ParamRow viaReadout = typing;
    viaReadout.control = control.c_str();
    viaReadout.input = input.c_str();
    ASSERT_EQ(drive(viaReadout), "");
    SCOPED_TRACE("typing " + input);
    expectOnlyElementChanged(before, allValues(), row->param, row->element);
  }
}

} // namespace
