#include "Sources/UI/Analysis/DynListAudioExportSlots.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Interface/VizExchange.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Palette/ColorSwatch.h"

namespace zan {

namespace {

constexpr int32_t kSlotParam = 0;

CError* bindUpdateSlotNames(CObject* object)
{
  if (CError* e = static_cast<CDynListAudioExportSlots*>(object)->onUpdateSlotNames())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

int32_t roundedBound(double v)
{
  const int64_t r = roundHalfAwayToInt64(v);
  return r > INT32_MAX - 1 ? INT32_MAX - 1 : (r < INT32_MIN ? INT32_MIN : int32_t(r));
}

} // namespace

CObject* CDynListAudioExportSlots::createObject()
{
  return createInPool<CDynListAudioExportSlots>();
}

void CDynListAudioExportSlots::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->events.bindPlain("update-slot-names", &bindUpdateSlotNames);
}

CError* CDynListAudioExportSlots::init()
{
  if (CError* e = CDynListAudio::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mColorSwatch.init(this, gEmptyString, gEmptyString, nullptr, "color-swatch");
  mColorSwatch.required = 1;
  mIsImport = getAttrBool("is-import");
  mExchange.init(this, "ui.viz-exchange", gEmptyString, nullptr, gEmptyString);
  mExchange.required = 1;
  mExchange.listen("export-slot-names-changed", "update-slot-names");
  declareParam(kSlotParam, "ui-param-export-slot", true, true);
  mAllActive = false;
  return nullptr;
}

CError* CDynListAudioExportSlots::onUpdateSlotNames()
{
  if (CError* e = notifyListUpdated())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CDynListAudioExportSlots::getSlotNameOptions(CVizExchange* exchange, int32_t index, CString& name, int32_t* opt1,
                                                  int32_t* opt2)
{
  name = CString();
  if (exchange)
    if (const auto* node = exchange->getExportSlotNames().find(index))
      name = node->value;
  if (opt1)
    *opt1 = -1;
  if (opt2)
    *opt2 = -1;
  CStringArray pieces;
  name.split(pieces, '`', true, true);
  if (pieces.count() < 2)
    return;
  name = pieces[0];
  for (int32_t i = 1; i < pieces.count(); ++i) {
    const CString& piece = pieces[i];
    int32_t* option = opt1 && piece.startsWith("opt1=") ? opt1 : (opt2 && piece.startsWith("opt2=") ? opt2 : nullptr);
    if (!option)
      continue;
    bool ok = false;
    const int32_t v = piece.substr(5).toInt(-1, &ok);
    *option = ok ? v : -1;
  }
}

void CDynListAudioExportSlots::getListItems(int32_t listId, CStringArray& titles)
{
  const CDeclaredParam* entry = findDeclared(kSlotParam);
  if (!mAllActive || !entry || !entry->active || !entry->param)
    return;
  const int32_t lo = roundedBound(entry->param->getMinValue(0));
  const int32_t hi = roundedBound(entry->param->getMaxValue(0));
  if (lo > hi)
    return;
  // Without the exchange every slot is unnamed; without the swatch markers
  // carry the empty colour.
  CVizExchange* exchange = mExchange.find();
  CColorSwatch* swatch = mColorSwatch.find();
  int32_t item = -1;
  for (int32_t v = lo; v <= hi; ++v) {
    if (v == 0) {
      itemRecord(listId, ++item).value = 0;
      titles.add("---");
      continue;
    }
    CString name;
    if (exchange)
      if (const auto* node = exchange->getExportSlotNames().find(v - 1))
        name = node->value;
    if (name.isEmpty() && mIsImport)
      continue;
    CDynListItem& record = itemRecord(listId, ++item);
    record.value = v;
    if (name.isEmpty() || (compactTitles && !mIsImport)) {
      titles.add(CString::fromInt(v));
      continue;
    }
    if (!mIsImport)
      record.unavailable = 1;
    int32_t colour = -1;
    CString title;
    getSlotNameOptions(exchange, v - 1, title, &colour, nullptr);
    if (colour >= 0)
      title.append(" [IMG=is.button#Color:").append(swatch ? swatch->nameAt(colour) : CString()).append("]");
    titles.add(title);
  }
}

} // namespace zan
