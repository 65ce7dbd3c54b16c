#pragma once
// "audio:param": a parameter as the definition data declares it. init reads
// the attributes once into the embedded description; afterwards the object
// is only read (parameters bound to it take the description over).

#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Objects/Object.h"

namespace zan {

class CAudioParamDef : public CObject
{
public:
  static CObject* createObject();

  [[nodiscard]] CError* init() override;

  const CAudioParamInfo& getInfo() const { return mInfo; }

  // State names from a "state-names" text into info: a ';' list of
  // "name|short" entries, or "@item" ("@/item": the global store) naming a
  // stored bank list of the application data, one state per preset of its
  // first bank.
  [[nodiscard]] static CError* parseStateNames(CAudioParamInfo& info, const CString& text);
  // Switch values and names; a piece that is no number leaves no switch.
  static void parseSwitches(CAudioParamInfo& info, const CString& values, const CString& names);

private:
  CAudioParamInfo mInfo;
};

} // namespace zan
