#include "Sources/Audio/Wrapper/UIScale.h"

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/String.h"

namespace zan {

double getUIScale()
{
  if (gAppDataGlobal == nullptr)
    return 1.0;
  CString text;
  gAppDataGlobal->getString(text, CString("ui-scale"), CString("1.0"));
  bool ok = false;
  const double scale = parseDouble(text, &ok);
  return ok ? scale : 1.0;
}

} // namespace zan
