// The product's user parameters and the controls that edit them: a table
// naming the control of each, held against the definitions, each control
// driven as a user drives it (a drag, a click, a pick from its list, typed
// text), and the seventeen knobs through the effect with the host's calls
// recorded.

#include "tests/product/ProductParametersFixture.h"

#include "Sources/Audio/Params/AudioParamDef.h"
#include "Sources/UI/Presets/History.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    const auto after = allValues();
    for (const auto& [param, values] : after) {
      const std::vector<std::string>& was = before.at(param);
      for (size_t e = 0; e < std::max(values.size(), was.size()); ++e) {
        const bool own = param == row->param && e == size_t(row->element);
        EXPECT_EQ(elementOf(values, int32_t(e)) != elementOf(was, int32_t(e)), own)
            << param << " [" << e << "]: " << elementOf(values, int32_t(e));
      }
    }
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


} // namespace
