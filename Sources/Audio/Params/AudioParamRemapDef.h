#pragma once
// "audio:param-remap": pairs of parameter names, the first looked up by a
// process, the second the parameter that serves it. From "orig"/"new" and
// from the "value" texts of "content" children ("a = b; c = d;", or
// "a=b c=d" when the text holds no ';'). Names stay as written; the process
// resolves them when it registers the pairs. Read-only after initChilds.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/StringArray.h"

namespace zan {

class CAudioParamRemapDef : public CObject
{
public:
  static CObject* createObject();

  [[nodiscard]] CError* initChilds() override;

  int32_t count() const { return mOrig.count(); }
  const CString& orig(int32_t i) const { return mOrig[i]; }
  const CString& target(int32_t i) const { return mNew[i]; }

  // Adds the pairs of one remapping text; a piece that is not exactly two
  // names around '=' fails, the pairs before it stay.
  [[nodiscard]] CError* addPairs(const CString& text);

private:
  CStringArray mOrig;
  CStringArray mNew;
};

} // namespace zan
