#include "Sources/UI/Controls/Surface/ControlSurfaceEditing.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Presets/FileDialog.h"

namespace zan {

CError* CControlSurfaceEditing::onCopyGroup(CAttrList& parameters)
{
  int32_t group = -1;
  if (auto* node = parameters.find("text"))
    group = node->value.getString().toInt(0) - 1;
  if (group < 0)
    return nullptr;
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    const CLayerData* r = getLayer(i);
    if (!r->isEditable || r->isInactive)
      continue;
    // Only the first value parameter: the others follow it as one band set.
    for (int32_t slot = kParamCount; slot <= kParamPrevFilterMode; ++slot)
      if (CUIParam* p = r->param(slot)) {
        p->copyToGroup(group);
        break;
      }
  }
  return nullptr;
}

namespace {

CError* showCsvDialog(CObject* surface, uint32_t mode, const char* resultEvent)
{
  CFileDialogParams request;
  request.mode = mode;
  request.fileTypes.findOrAdd(CString("csv"))->value = CString("Comma-separated values file");
  request.resultEvent = CString(resultEvent);
  if (CError* e = CFileDialog::show(surface, request))
    return ZAN_ERROR_PASS(e, surface->getFullName());
  return nullptr;
}

} // namespace

CError* CControlSurfaceEditing::onCsvLoad()
{
  return showCsvDialog(this, CFileDialogParams::kOpen, "on-csv-load");
}

CError* CControlSurfaceEditing::onCsvSave()
{
  return showCsvDialog(this, CFileDialogParams::kSave, "on-csv-save");
}

CError* CControlSurfaceEditing::onDisableFreeformDrawing()
{
  if (CError* e = setFreeformDrawing(mCurrentLayer, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CControlSurfaceEditing::onReset(CAttrList& parameters)
{
  CAudioInterfaceClient* client = mInterfaceClient.find();
  if (!client)
    return nullptr;
  CString title;
  int32_t group = 0;
  if (auto* node = parameters.find("title"))
    title = node->value.getString();
  if (auto* node = parameters.find("group"))
    group = node->value.getString().toInt(0);
  CString label("Control surface reset");
  if (!title.isEmpty()) {
    label = title;
    label.append(CString(" (")).append(client->getGroupName(group)).append(CString(") reset"));
  }
  // One entry for every layer: the resets pass its id instead of opening their own.
  const uint32_t undoId = client->createUndoData(label, 0, 0);
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    const CLayerData* r = getLayer(i);
    if (r->isEditable && !r->isInactive)
      resetLayerPoint(i, -1, int32_t(undoId));
  }
  client->submitUndoData(undoId, gEmptyString);
  return nullptr;
}

CError* CControlSurfaceEditing::onSelNext()
{
  if (!mIsSimpleXY)
    selectNextPrevious(1);
  return nullptr;
}

CError* CControlSurfaceEditing::onSelPrev()
{
  if (!mIsSimpleXY)
    selectNextPrevious(-1);
  return nullptr;
}

CError* CControlSurfaceEditing::onToggleFreeformDrawing(CAttrList&)
{
  const CLayerData* r = getLayer(mCurrentLayer);
  if (!r)
    return nullptr;
  if (CError* e = setFreeformDrawing(mCurrentLayer, !r->isFreeformDrawing))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CControlSurfaceEditing::onUpdateTimer()
{
  if (CError* e = flushPointWrites())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
