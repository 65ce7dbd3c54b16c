#pragma once
// A reference from an object (its owner) to another object of its tree. The
// path comes from one of the owner's attributes or is fixed; the target is
// looked up again on every request and its class checked, so a target that
// is destroyed, replaced or moved is noticed at the next request. The owner
// hears of each change of the found object through a change event, and its
// subscriptions to the target's events are made by path, so they outlive
// the objects that come and go there. Owner's thread only.

#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>
#include <type_traits>

namespace zan {

class CObject;

class CTargetBase : public CCheckedObject
{
public:
  virtual ~CTargetBase();
  CTargetBase(const CTargetBase&) = delete;
  CTargetBase& operator=(const CTargetBase&) = delete;

  // receiver null: the owner. Moves the subscriptions to the path that holds
  // now, forgets the found object and runs the change event.
  void init(CObject* owner, const CString& defaultPath, const CString& changeEvent, CObject* receiver,
            const CString& attrName);
  // Records the owner's handler event for an event of the target and
  // subscribes it at once when bound.
  void listen(const CString& event, const CString& handler);
  // The owner's attribute attrName, or defaultPath without owner or attribute name.
  CString getPath();
  // Ends every subscription and unbinds; subscribedPath stays.
  void unlistenAll();
  // Runs the change event on the receiver, and "request-view-area-updates"
  // on a found target while "view-area-update" is listened to.
  void notifyChanged();

  CString attrName;
  CString changeEvent;
  CObject* receiver;
  uint8_t required; // a missing target is reported on the console
  CString resolvedPath;
  CObject* cachedTarget;
  CStringMap eventHandlers;
  uint8_t viewAreaUpdate;
  CString defaultPath;
  CString subscribedPath;
  CObject* owner;

protected:
  CTargetBase();
  // Whatever lives at the path (owner set).
  CObject* lookUp();
  // Stores the found object (null when none or not a T) and tells of a change.
  CObject* accept(CObject* candidate);
  void reportMissing();
  void reportNullUse();
};

template <class P>
class CTarget;

template <class T>
class CTarget<T*> : public CTargetBase
{
public:
  CTarget() = default;
  ~CTarget() override = default;

  T* find()
  {
    if (!owner) {
      if (required)
        reportMissing();
      return nullptr;
    }
    CObject* found = lookUp();
    T* typed = cast(found);
    accept(typed ? found : nullptr);
    if (required && !cachedTarget)
      reportMissing();
    return typed;
  }

  T* getChecked()
  {
    if (T* target = find())
      return target;
    reportNullUse();
    return nullptr;
  }

private:
  static T* cast(CObject* object)
  {
    if constexpr (std::is_same<T, CObject>::value)
      return object;
    else
      return object ? dynamic_cast<T*>(object) : nullptr;
  }
};

} // namespace zan
