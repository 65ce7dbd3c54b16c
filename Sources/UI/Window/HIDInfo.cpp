#include "Sources/UI/Window/HIDInfo.h"

#include "Sources/Platform/PointerService.h"

#include <cmath>

namespace zan {

namespace {

double doubleParam(CAttrList& params, const char* name)
{
  CAttrList::Node* node = params.find(name);
  if (!node)
    return 0.0;
  const double value = node->value.getDouble();
  return std::isnan(value) ? 0.0 : value;
}

bool boolParam(CAttrList& params, const char* name)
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
  record.x = doubleParam(params, "x");
  record.y = doubleParam(params, "y");
  if (!keepButtons) {
    record.leftButton = boolParam(params, "is-button-l");
    record.rightButton = boolParam(params, "is-button-r");
    readModifierParams(record, params);
  }
  record.trackedX = record.x;
  record.trackedY = record.y;
}

void CHIDInfo::readModifierParams(CHIDInfo& record, CAttrList& params)
{
  record.alt = boolParam(params, "is-alt");
  record.ctrl = boolParam(params, "is-ctrl");
  record.shift = boolParam(params, "is-shift");
}

} // namespace zan
