#pragma once
// The object of type "core:shared-attribute": mirrors one of its own
// attributes into an item of an application data store, so that a value set
// in one editor or instance reaches every shared attribute of the same store
// and data name. Store notifications arrive on the writer's thread and are
// posted as "update" to the object's bridge thread.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/UpdateNotifier.h"

namespace zan {

class CAppData;
class CSharedAttribute;

class CSharedAttributeListener : public CAppDataListener<CSharedAttribute>
{
public:
  explicit CSharedAttributeListener(CSharedAttribute* owner) : CAppDataListener<CSharedAttribute>(owner) {}
  // Unlinks before its own part goes, so no notify reaches it half-destroyed.
  ~CSharedAttributeListener() override { detach(); }

  void onUpdate(const CUpdate* update) override;
};

class CSharedAttribute : public CObject
{
public:
  CSharedAttribute();
  ~CSharedAttribute() override;

  [[nodiscard]] CError* init() override;
  void detachListeners() override;
  // Handler of "update": reads the store into the mirrored attribute.
  [[nodiscard]] virtual CError* onUpdate();

  // Stores text under the data name; the store's notification updates every
  // shared attribute of that name, this one included. Always null.
  [[nodiscard]] CError* setValue(const CString& text);

  static CObject* createObject();
  static void initObjectClass(CObjectClass* record);

  CAppData* getStore() const { return mStore; }
  const CString& getDataName() const { return mDataName; }

private:
  [[nodiscard]] static CError* handleUpdate(CObject* object);

  CSharedAttributeListener mListener;
  CAppData* mStore;
  CString mAttributeName;
  CString mDataName;
  CString mDefaultValue;
};

} // namespace zan
