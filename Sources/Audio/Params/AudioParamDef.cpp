/*
 * Builds a parameter's description from its definition attributes. init checks element size and
 * data type and sets layout, registry flags and names, then reads converters, ranges, state names,
 * switches and defaults in that order. Each failure is passed on under the object's full name.
 * State names come either from an inline ';' list or from a bank list in the application data, one
 * state per preset, and switches from two comma lists matched by position.
 */
#include "Sources/Audio/Params/AudioParamDef.h"

#include "Sources/Audio/Params/AudioPresetBank.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/Core/Streams/MemoryReader.h"

namespace zan {

namespace {

// Short names keep at most this many units, e.g. "Triangle" gives "Triangl".
constexpr uint32_t kShortNameUnits = 7;

// One state from its pieces: the trimmed first, the short name cut from the
// trimmed second, or from the name itself when there is no second.
void addStateFromPieces(CAudioParamInfo& info, const CStringArray& pieces, const CString& whole)
{
  // With no pieces the state still counts, named by the whole entry. In the bank path whole is
  // empty, so every preset adds exactly one state and state numbers stay aligned with preset
  // numbers.
  if (pieces.count() == 0) {
    info.addStateName(whole, CString());
    return;
  }
  const CString name = pieces[0].trim();
  // E.g. " Sine | Sn " gives name "Sine" and short "Sn"; "Square" alone gives "Square" for both.
  const CString shortName = (pieces.count() >= 2 ? pieces[1].trim() : name).substr(0, kShortNameUnits);
  info.addStateName(name, shortName);
}

} // namespace

CObject* CAudioParamDef::createObject()
{
  return createInPool<CAudioParamDef>();
}

CError* CAudioParamDef::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());

  const int32_t elementSize = getAttrInt("element-size");
  if (elementSize < 1)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioParamDef_init_InvalidElementSize Invalid element size %1 specified.",
                         getAttrString("element-size"));
  const CString& typeText = getAttrString("data-type");
  CAudioParamLayout layout;
  layout.elementSize = elementSize;
  // Any text other than "string" or "raw", the empty text included, makes a float parameter.
  layout.dataType = typeText == "string" ? kParamString : (typeText == "raw" ? kParamRaw : kParamFloat);
  if (layout.dataType != kParamFloat && elementSize >= 2)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioParamDef_init_ElementSizeStr Invalid element size %1 for non-float data specified.",
                         CString::fromInt(elementSize));
  layout.singleGroup = getAttrBool("is-single-group");
  layout.singleElement = getAttrBool("is-single-element");
  mInfo.setLayout(layout);

  // Persistent wins over storable, and either one makes the parameter global; "is-global" is read
  // only when neither is set.
  const bool persistent = getAttrBool("is-persistent");
  const bool storable = persistent ? false : getAttrBool("is-storable");
  const bool global = (persistent || storable) ? true : getAttrBool("is-global");
  mInfo.setRegistryFlags(global, storable, persistent);
  mInfo.setNames(getAttrString("visual-name"), getFullName(), getAttrString("param-registry"));

  mInfo.addConverterName(getAttrString("converter"));
  // Element 1's converter is "converter" and element k+1's is "converter" plus k+1: size 3 reads
  // converter, converter2, converter3.
  for (int32_t k = 1; k < elementSize; ++k)
    mInfo.addConverterName(getAttrString(CString("converter") + CString::fromInt(k + 1)));
  if (CError* e = mInfo.parseConverterNames())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = mInfo.parseMinMaxValues(getAttrString("min-values"), getAttrString("max-values")))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = parseStateNames(mInfo, getAttrString("state-names")))
    return ZAN_ERROR_PASS(e, getFullName());
  parseSwitches(mInfo, getAttrString("switch-values"), getAttrString("switch-names"));
  // Defaults come last and receive the description as filled so far.
  if (CError* e = mInfo.defaults().parseDefValues(getAttrString("def-values"), mInfo))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!mInfo.getDefaults().isInitialised() || mInfo.getDefaults().getGroupCount() < 1)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioParamDef_init_NoDefValues No default values specified.");
  return nullptr;
}

CError* CAudioParamDef::parseStateNames(CAudioParamInfo& info, const CString& text)
{
  // Cleared first, so a second parse replaces the states; an empty text leaves none and is no
  // error.
  info.clearStateNames();
  if (text.isEmpty())
    return nullptr;
  CStringArray pieces;
  if (text.unitAt(0) != '@') {
    CStringArray entries;
    text.split(entries, ';', true, true);
    for (int32_t i = 0; i < entries.count(); ++i) {
      entries[i].split(pieces, '|', true, true);
      addStateFromPieces(info, pieces, entries[i]);
    }
    return nullptr;
  }

  // "@/name" reads from the global store and "@name" from the local one, with the prefix cut
  // before the lookup: "@/waves" asks for "waves". A missing store leaves data empty.
  const bool global = text.length() >= 2 && text.unitAt(1) == '/';
  CAppData* store = global ? static_cast<CAppData*>(gAppDataGlobal) : static_cast<CAppData*>(gAppDataLocal);
  CByteBuffer data;
  if (store)
    store->readData(text.substr(global ? 2 : 1), data, kAppDataListId, false);
  if (data.size() == 0)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioParamInfo_parseStateNames_NoData No state names data available in '%1'.",
                         text);
  CMemoryReader reader(data.data(), int32_t(data.size()));
  uint32_t banks = 0;
  if (CError* e = reader.readValue(banks))
    return ZAN_ERROR_PASS(e, text);
  // No banks gives no states and no error; otherwise only the first bank is read.
  if (banks == 0)
    return nullptr;
  CAudioPresetBank bank;
  if (CError* e = bank.load(reader))
    return ZAN_ERROR_PASS(e, text);
  CString prefix, rest;
  for (int32_t i = 0; i < bank.getPresetCount(); ++i) {
    // The rest of each preset name after its prefix splits at ';', not '|': "Warm;Wm" gives name
    // "Warm" and short "Wm".
    splitNamePrefix(bank.getPreset(i).getName(), prefix, rest);
    rest.split(pieces, ';', true, true);
    addStateFromPieces(info, pieces, CString());
  }
  return nullptr;
}

void CAudioParamDef::parseSwitches(CAudioParamInfo& info, const CString& values, const CString& names)
{
  info.clearSwitches();
  if (values.isEmpty())
    return;
  CStringArray pieces;
  values.split(pieces, ',', true, true);
  CArray<double> numbers;
  for (int32_t i = 0; i < pieces.count(); ++i) {
    bool ok = false;
    const double v = parseDouble(pieces[i], &ok);
    // All values are parsed before any switch is added, so one bad piece leaves none: "0,x,1" adds
    // nothing.
    if (!ok)
      return;
    numbers.add(v);
  }
  if (numbers.isEmpty())
    return;
  CStringArray nameList;
  names.split(nameList, ',', true, true);
  // Names go by position and may run short: values "0,0.5,1" with names "Off,Half" leave the third
  // switch unnamed.
  for (int32_t i = 0; i < numbers.count(); ++i)
    info.addSwitch(numbers[i], i < nameList.count() ? nameList[i] : CString());
}

} // namespace zan
