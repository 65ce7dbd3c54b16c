/*
 * Holds a reference to its controller while the view lives. The destructor calls editorDestroyed
 * before release, because that release may delete the controller.
 */
#include "vst3/helpers/EditorView.h"

namespace Steinberg {
namespace Vst {

EditorView::EditorView(EditController* owner, const ViewRect* size) : CPluginView(size), controller(owner)
{
  if (controller)
    controller->addRef();
}

EditorView::~EditorView()
{
  if (controller) {
    controller->editorDestroyed(this);
    controller->release();
  }
}

} // namespace Vst
} // namespace Steinberg
