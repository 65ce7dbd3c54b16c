#pragma once
// A renderer for tests and fuzz targets that need the record but no window.

#include "Sources/UI/Window/WindowRenderer.h"

namespace viewtest {

// A renderer record without the opening and closing: it links nothing at
// init and leaves the window events the views send doing nothing, for the
// tests of what reads the record.
struct ShellRenderer : zan::CWindowRenderer
{
  static zan::CObject* createObject() { return createInPool<ShellRenderer>(); }
  zan::CError* init() override { return zan::CObject::init(); }
  zan::CError* initAttrs() override { return zan::CObject::initAttrs(); }
  zan::CError* initChilds() override { return zan::CObject::initChilds(); }
  void detach() override { zan::CObject::detach(); }
  zan::CError* onCloseWindow() override { return nullptr; }
  zan::CError* onContentReady() override { return nullptr; }
  zan::CError* onUpdateWindowBounds(zan::CAttrList&) override { return nullptr; }
  zan::CError* onUpdateWindowOrigin() override { return nullptr; }
};

} // namespace viewtest
