#pragma once
// The object of type "ui:ui-event-bridge": owns a bridge to the thread that
// creates it and makes it the bridge of itself and of everything below it.

#include "Sources/Core/Objects/ObjectEventBridge.h"

namespace zan {

class CUIEventBridge;

class CStdEventBridge : public CObjectEventBridgeHandler
{
public:
  CStdEventBridge();
  ~CStdEventBridge() override;

  // Leaves the posted-event map first, so nothing more is delivered.
  void detachListeners() override;

  // Its class record is filled by CObject::initObjectClass.
  static CObject* createObject();

  CUIEventBridge* getBridge() const { return mBridge; }

private:
  CUIEventBridge* mBridge;
};

} // namespace zan
