#include "Sources/UI/Window/HIDInfo.h"

#include "Sources/Platform/PointerService.h"

#include <cmath>

namespace zan {

namespace {

double hidDouble(CAttrList& params, const char* name)
{
  CAttrList::Node* node = params.find(name);
  if (!node)
    return 0.0;
  const double value = node->value.getDouble();
  return std::isnan(value) ? 0.0 : value;
}

bool hidBool(CAttrList& params, const char* name)
{
  CAttrList::Node* node = params.find(name);
  return node && node->value.getBool();
}

} // namespace

void CHIDInfo::readSystemState(CHIDInfo& record, bool readPosition, bool alsoTracked)
{
  CPointerState state;
  state.x = record.x;
  state.y = record.y;
  pointerService().readState(state, readPosition);
  record.x = state.x;
  record.y = state.y;
  record.alt = state.alt;
  record.ctrl = state.ctrl;
  record.shift = state.shift;
  record.leftButton = state.leftButton;
  record.rightButton = state.rightButton;
  if (readPosition && alsoTracked) {
    record.trackedX = record.x;
    record.trackedY = record.y;
  }
}

void CHIDInfo::readMouseParams(CHIDInfo& record, CAttrList& params, bool keepButtons)
{
  record.x = hidDouble(params, "x");
  record.y = hidDouble(params, "y");
  if (!keepButtons) {
    record.leftButton = hidBool(params, "is-button-l");
    record.rightButton = hidBool(params, "is-button-r");
    readModifierParams(record, params);
  }
  record.trackedX = record.x;
  record.trackedY = record.y;
}

void CHIDInfo::readModifierParams(CHIDInfo& record, CAttrList& params)
{
  record.alt = hidBool(params, "is-alt");
  record.ctrl = hidBool(params, "is-ctrl");
  record.shift = hidBool(params, "is-shift");
}

} // namespace zan
