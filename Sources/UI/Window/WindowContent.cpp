#include "Sources/UI/Window/WindowContent.h"

#include "Sources/Core/Objects/AttrValue.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Window/KeyWindowHolder.h"
#include "Sources/UI/Window/WindowRenderer.h"

#include <algorithm>
#include <vector>

namespace zan {

namespace {

std::vector<CWindowContent*>& contents()
{
  static std::vector<CWindowContent*> list;
  return list;
}

} // namespace

CWindowContent::CWindowContent(CWindowRenderer* renderer) : mRenderer(renderer)
{
  contents().push_back(this);
}

CWindowContent::~CWindowContent()
{
  auto& list = contents();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

CWindowContent* CWindowContent::find(const CWindowRenderer* renderer)
{
  for (CWindowContent* c : contents())
    if (c->mRenderer == renderer && renderer != nullptr)
      return c;
  return nullptr;
}

void CWindowContent::windowEvent(const CWindowEvent& event)
{
  if (mRenderer == nullptr)
    return;
  if (event.name == "key-press") {
    // Read under the holder's mutex, which is released before the event runs.
    CWindowRenderer* key = gKeyWindowHolder.get();
    if (key == nullptr)
      return; // the host's keys
    if (key != mRenderer) {
      if (CWindowContent* other = find(key))
        other->deliver(event);
      return;
    }
  }
  deliver(event);
}

void CWindowContent::deliver(const CWindowEvent& event)
{
  CAttrList params;
  for (const CWindowEventParam& p : event.params) {
    CAttrValue& value = params.findOrInsert(CString(p.name.c_str()))->value;
    switch (p.kind) {
      case CWindowEventParam::CKind::kInt:
        value.setInt(int32_t(p.intValue));
        break;
      case CWindowEventParam::CKind::kDouble:
        value.setDouble(p.doubleValue);
        break;
      case CWindowEventParam::CKind::kText: {
        CString text;
        text.assignUtf8(p.text.c_str());
        value.setString(text); // a path of digits stays a text
        break;
      }
    }
  }
  if (CError* e = mRenderer->runEvent(CString(event.name.c_str()), params)) {
    CError::print(e);
    CError::destroy(e);
  }
}

} // namespace zan
