/*
 * Turns the owner's two combo-mode text attributes into mode numbers and collects its listener
 * children, giving each its index and the channel-routing lists. Both modes must parse before the
 * listener list is touched.
 */
#include "Sources/UI/Analysis/LevelMeterListenerOwner.h"

#include "Sources/Core/Objects/Object.h"
#include "Sources/UI/Analysis/LevelMeterListener.h"
#include "Sources/UI/Lists/ValueList.h"

namespace zan {

int32_t CLevelMeterListenerOwner::parseComboMode(const CString& text)
{
  static const char* const kNames[] = {"sum", "max", "min", "avg", "rms"};
  // The position of a name in the table is its mode number, so the table order has to follow
  // ComboMode; the match is exact text.
  for (int32_t i = 0; i < 5; ++i)
    if (text == kNames[i])
      return i;
  return -1;
}

CError* CLevelMeterListenerOwner::initListeners(CObject* owner)
{
  const int32_t mode = parseComboMode(owner->getAttrString("combo-mode"));
  if (mode < 0)
    return ZAN_ERROR_NEW(owner->getFullName(), "@zanstr_CLevelMeterBase_init_InvalidComboMode Invalid combo mode.");
  const int32_t peakMode = parseComboMode(owner->getAttrString("combo-mode-peak"));
  if (peakMode < 0)
    return ZAN_ERROR_NEW(owner->getFullName(),
                         "@zanstr_CLevelMeterBase_init_InvalidComboModePeak Invalid peak combo mode.");
  comboMode = uint32_t(mode);
  peakComboMode = uint32_t(peakMode);
  CValueList* channels = nullptr;
  CValueList* labels = nullptr;
  // Without routing, both lists stay null and each listener is attached without them.
  if (owner->getAttrBool("use-channel-routing")) {
    if (CError* e = owner->findObjectByAttr(channels, "audio-channels-list", false))
      return ZAN_ERROR_PASS(e, owner->getFullName());
    if (CError* e = owner->findObjectByAttr(labels, "audio-in-channel-labels", false))
      return ZAN_ERROR_PASS(e, owner->getFullName());
  }
  // Cleared first, so a repeated call numbers the listeners again from 0 in child order; children
  // of other types are skipped and take no index.
  listeners.clear();
  for (int32_t i = 0; i < owner->children.count(); ++i)
    if (auto* listener = dynamic_cast<CLevelMeterListener*>(owner->children[i])) {
      listeners.add(listener);
      listener->attachToOwner(listeners.count() - 1, channels, labels);
    }
  return nullptr;
}

} // namespace zan
