// The target reference instances the editor's classes hold: each binds,
// finds nothing of the wrong class, unbinds to its last path and is
// destroyed without a subscription left.

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Core/Objects/SharedAttribute.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Controls/Button.h"
#include "Sources/UI/Controls/ColorFill.h"
#include "Sources/UI/Controls/MultiChangeDisplay.h"
#include "Sources/UI/Controls/Picture.h"
#include "Sources/UI/Controls/Ruler/RulerArea.h"
#include "Sources/UI/Controls/UIParamController.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/ParamGroupSelector.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Palette/ColorSwatch.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Text/ReadOut.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/UpdateTimer.h"
#include "Sources/UI/Window/UrlOpener.h"
#include "Sources/UI/Window/WindowCloser.h"
#include "Sources/UI/Window/WindowOpener.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/core/ObjectTestUtil.h"

#include <type_traits>
#include <typeinfo>

namespace {

// Each check instantiates CTarget for one target class, points it at the plain object and verifies
// its subscription count across binding, unbinding and destruction.
class TypeTargets : public zantest::ObjectWorld
{
protected:
  // A reference to a plain object: only CObject's instance finds it.
  template <class T>
  void check(zan::CObject* owner)
  {
    // This is checked at compile time for every instantiation, since these references are
    // destroyed through a base pointer.
    static_assert(std::has_virtual_destructor<zan::CTarget<T*>>::value, "destroyed through its base");
    SCOPED_TRACE(typeid(T).name());
    {
      // The inner block ends the reference's life before the final sender count is taken.
      zan::CTarget<T*> ref;
      ref.init(owner, "plain", zan::gEmptyString, nullptr, zan::gEmptyString);
      ref.listen("changed", "release-child-bridged");
      // One listen call must create exactly one sender in the tree.
      EXPECT_EQ(root->tree->countSenders(), 1u);
      T* found = ref.find();
      // "plain" is a bare CObject, so only the CObject instantiation may find it; every other
      // class must get null.
      EXPECT_EQ(found != nullptr, (std::is_same<T, zan::CObject>::value));
      // Unlistening drops the sender and clears the owner but keeps the last subscribed path.
      ref.unlistenAll();
      EXPECT_EQ(root->tree->countSenders(), 0u);
      EXPECT_EQ(ref.owner, nullptr);
      EXPECT_EQ(zantest::text(ref.subscribedPath), "plain");
      // The reference is bound and listening again, so leaving the block must let the destructor
      // remove this subscription.
      ref.init(owner, "plain", zan::gEmptyString, nullptr, zan::gEmptyString);
      ref.listen("changed", "release-child-bridged");
    }
    EXPECT_EQ(root->tree->countSenders(), 0u);
  }
};

TEST_F(TypeTargets, EveryInstanceBindsUnbindsAndEndsItsSubscriptions)
{
  // The owner is a separate sibling of the plain target.
  add(root, "plain");
  zan::CObject* owner = add(root, "owner");
  // Each line below is a separate template instance, and each one is checked against the same
  // plain target.
  check<zan::CObject>(owner);
  check<zan::CView>(owner);
  check<zan::CTextView>(owner);
  check<zan::CReadOut>(owner);
  check<zan::CButton>(owner);
  check<zan::CPicture>(owner);
  check<zan::CColorFill>(owner);
  check<zan::CRulerArea>(owner);
  check<zan::CMultiChangeDisplay>(owner);
  check<zan::CUIParam>(owner);
  check<zan::CUIParamController>(owner);
  check<zan::CParamGroupSelector>(owner);
  check<zan::CMinMax>(owner);
  check<zan::CValueList>(owner);
  check<zan::CDynList>(owner);
  check<zan::CDynListObject>(owner);
  check<zan::CGlobalSettings>(owner);
  check<zan::CAudioInterfaceClient>(owner);
  check<zan::CSharedAttribute>(owner);
  check<zan::CUpdateTimer>(owner);
  check<zan::CWindowSharedData>(owner);
  check<zan::CWindowOpener>(owner);
  check<zan::CWindowCloser>(owner);
  check<zan::CURLOpener>(owner);
  check<zan::CDynamicPalette>(owner);
  check<zan::CDynamicColor>(owner);
  check<zan::CColorSwatch>(owner);
}

} // namespace
