#include "Sources/UI/Window/WindowContent.h"

#include "Sources/Core/Objects/AttrValue.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/KeyCodes.h"
#include "Sources/UI/Window/KeyWindowHolder.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowSharedData.h"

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

bool CWindowContent::closeActivePopup()
{
  CView* root = mRenderer->rootView();
  CWindowSharedData* shared = root ? root->sharedData() : nullptr;
  if (shared == nullptr || shared->getActivePopupWindow() == nullptr)
    return false;
  if (CError* e = mRenderer->runEvent(CString("popup-close"))) {
    CError::print(e);
    CError::destroy(e);
  }
  return true;
}

bool CWindowContent::closeOwnWindow()
{
  if (mRenderer->isEmbedded || mRenderer->isMainWindow || mRenderer->isPopupWindow || mRenderer->isHelperWindow ||
      !mRenderer->isOpened || mRenderer->isClosing)
    return false;
  CView* root = mRenderer->rootView();
  if (root == nullptr)
    return false;
  // Behind a modal window nothing of this one answers.
  if (root->getAttrBool("is-blocked"))
    return true;
  // The way its Cancel and Close buttons go: through the window closer.
  if (CError* e = mRenderer->runEvent(CString("close-window"))) {
    CError::print(e);
    CError::destroy(e);
  }
  return true;
}

void CWindowContent::windowEvent(const CWindowEvent& event)
{
  if (mRenderer == nullptr)
    return;
  if (event.name == "host-visibility") {
    const CWindowEventParam* visible = event.find("is-visible");
    CView* root = mRenderer->rootView();
    if (CWindowSharedData* shared = root ? root->sharedData() : nullptr)
      if (CError* e = shared->setHostShown(visible != nullptr && visible->intValue != 0)) {
        CError::print(e);
        CError::destroy(e);
      }
    return;
  }
  if (event.name == "key-press") {
    // An open list is a menu: Escape closes it, whichever window has the keys.
    const CWindowEventParam* code = event.find("keycode");
    const bool escape = code != nullptr && code->intValue == kEscapeKeyCode;
    if (escape && closeActivePopup())
      return;
    // Read under the holder's mutex, which is released before the event runs.
    CWindowRenderer* key = gKeyWindowHolder.get();
    // The window manager gave this window the keys on a click, whether or
    // not a view of it took the focus: Escape closes it, unless a field of
    // its own is being edited (Escape cancels that edit first).
    if (escape && key != mRenderer && closeOwnWindow())
      return;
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
