#pragma once
// The spectrum container: a view that owns and arranges spectrum displays
// (CSpectrum children made from the run-time template "spectrum-tag"), one
// or two per slot:
// - the main slot: the instance's live spectrum, plus a secondary display
//   of the source "viz-name-extra" when that is set;
// - the extra slot (with "group-selector-extra"): the same for a second
//   channel group, drawn under the main one;
// - import slots ("ui-param-import-slots"): spectra other instances
//   publish through export slots;
// - static slots ("static-spectrum-count-max"): spectra stored in the
//   text of "ui-param-static-data", shown, coloured, shifted and named by
//   the other "ui-param-static-…" parameters.
// It keeps two label lists in other views ("export-specimport-list",
// "export-specstatic-list"; labels from "export-label-tag") and stores
// snapshots of the live spectrum or reference shapes into static slots.
// For the control surface's level read-out it is CControlSurfaceSpectra:
// first = the main slot's primary display, second = its secondary,
// replacing = the extra slot's primary.
//
// Main thread only. The displays are the container's children; a slot only
// points to them, and released displays go through the event bridge.

#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceGraphLink.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>
#include <vector>

namespace zan {

class CColorSwatch;
class CSpectrum;
class CUIParam;
class CVizExchange;

// One slot's settings and displays.
struct CSpectrumSlot
{
  int32_t colorIndex = 0;
  double gainShift = 0.0;
  CString groupSelector;
  bool isEnabled = false;
  bool isFilled = false;
  bool isImported = false;
  bool isStatic = false;
  bool isVisible = true;
  CSpectrum* primary = nullptr;
  CSpectrum* secondary = nullptr;
  // The export slot the displays were made for; new displays when it
  // differs from exportSlot.
  int32_t builtForSlot = 0;
  int32_t exportSlot = -1; // -1: the instance's own data
  CString vizName;         // source of the secondary display
};

class CSpectrumContainer : public CView, public CUIParamUpdateHandler, public CControlSurfaceSpectra
{
public:
  enum ParamIndex : int32_t {
    kImportSlotsParam = 0,
    kImportColorParam,
    kUnderlayGroupParam,
    kStaticColorParam,
    kStaticDataParam,
    kStaticEnableParam,
    kStaticNameParam,
    kStaticShiftParam,
    kParamCount
  };
  static const char* const kParamNames[kParamCount];

  CSpectrumContainer();
  ~CSpectrumContainer() override;

  static CObject* createObject();
  // The view's names, then "freeze", "specimport-list-ready",
  // "specstatic-list-ready" and "update-slot-names".
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  // The view's own step, then the displays of every slot.
  [[nodiscard]] CError* initChilds() override;

  void performRegisterUIParam(CUIParam* param) override;
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  // "freeze" goes on to the displays of the main, extra and import slots.
  [[nodiscard]] virtual CError* onFreeze(CAttrList& parameters);
  [[nodiscard]] virtual CError* onSpecimportListReady();
  [[nodiscard]] virtual CError* onSpecstaticListReady();
  [[nodiscard]] virtual CError* onUpdateSlotNames();

  // Resets the channels of the main and extra slots' displays.
  void resetLiveSpectra();
  // Static slot i's display, or null.
  CSpectrum* getStaticSpectrum(int32_t i) const;
  // hasData of the main slot's primary (0) or secondary (1) display.
  bool hasLiveData(int32_t which) const;
  // The main slot's primary (0) or secondary (1) spectrum into element of
  // "ui-param-static-data", then that element of "ui-param-static-enable"
  // to 1; nothing without the display or the data parameter.
  [[nodiscard]] CError* storeLiveSpectrum(uint32_t element, int32_t which);
  // Reference shape 0 .. 7 (see CSpectrumReference) the same way; any
  // other shape stores nothing.
  [[nodiscard]] CError* storeReferenceSpectrum(uint32_t element, int32_t shape);

  CControlSurfaceSpectrum* getSpectrum(int32_t which) override;

  // State, for tests.
  const CSpectrumSlot& mainSlot() const { return mMainSlot; }
  const CSpectrumSlot& extraSlot() const { return mExtraSlot; }
  const std::vector<CSpectrumSlot>& importSlots() const { return mImportSlots; }
  const std::vector<CSpectrumSlot>& staticSlots() const { return mStaticSlots; }
  CUIParam* param(int32_t index) const { return mParams[index]; }

private:
  [[nodiscard]] CError* createSpectrum(CSpectrumSlot& slot, bool isSecondary, CSpectrum*& made);
  [[nodiscard]] CError* updateSlotViews(CSpectrumSlot& slot);
  [[nodiscard]] CError* updateViews();
  [[nodiscard]] CError* updateColors();
  [[nodiscard]] CError* updateImportSlots();
  [[nodiscard]] CError* updateImportList();
  [[nodiscard]] CError* updateStaticSlots();
  void enableStatic(uint32_t element);
  [[nodiscard]] CError* runOnDisplays(const CString& event, CAttrList& parameters);
  CString colorText(int32_t index);
  void setUpList(CTarget<CObject*>& list, const char* attribute, const char* handler);

  CTarget<CColorSwatch*> mColorSwatch;
  std::vector<CSpectrumSlot> mImportSlots;
  CSpectrumSlot mMainSlot;
  CTarget<CObject*> mImportList;
  CTarget<CObject*> mStaticList;
  std::vector<CSpectrumSlot> mStaticSlots;
  CUIParam* mParams[kParamCount] = {};
  CSpectrumSlot mExtraSlot;
  bool mUseUnderlay = false;
  CTarget<CVizExchange*> mExchange;
};

} // namespace zan
