#pragma once
// The controls' world: the paint world (palette, renderer, root view "ui.root"
// with a recording native view) with the control types, image-set and font
// objects below the shared object ("shared::is.<name>", "shared::font.<name>")
// made from sets the test builds or from the generated ones, and views that
// record the mouse events they get (windowtest's "name:event" lines).

#include "tests/ui/text/SyntheticFont.h"
#include "tests/ui/text/TextTestUtil.h"
#include "tests/ui/window/PaintTestUtil.h"
#include "tests/ui/window/WindowTestUtil.h"

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/UI/Controls/Caption.h"
#include "Sources/UI/Controls/Frame.h"
#include "Sources/UI/Controls/MouseMoveNotifier.h"
#include "Sources/UI/Controls/Picture.h"
#include "Sources/UI/Controls/StatusLineController.h"
#include "Sources/UI/Resources/FontObject.h"
#include "Sources/UI/Resources/ImageSetObject.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace controlstest {

using viewtest::Attrs;
using zantest::firstLine;
using zantest::text;

using windowtest::takeEvents;

// The list a test hands the notifier; an event that brings it is noted with
// " same".
inline zan::CAttrList*& sentParameters()
{
  static zan::CAttrList* list = nullptr;
  return list;
}

// "test:record": records its mouse events and "readout-enter"; with
// "fail" set its handlers fail.
struct RecordView : zan::CView
{
  static zan::CObject* createObject() { return createInPool<RecordView>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CView::initObjectClass(record);
    record->events.bindPlain("readout-enter", [](zan::CObject* o) {
      return static_cast<RecordView*>(o)->note("readout-enter", nullptr);
    });
  }

  zan::CError* note(const char* event, zan::CAttrList* parameters)
  {
    const std::string line = std::string(event) + (parameters && parameters == sentParameters() ? " same" : "");
    windowtest::note(this, line.c_str());
    if (getAttrBool("fail"))
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_Test_fail Refused.");
    return nullptr;
  }
  zan::CError* onMouseEnter() override { return note("mouse-enter", nullptr); }
  zan::CError* onMouseExit() override { return note("mouse-exit", nullptr); }
  zan::CError* onMousePress(zan::CAttrList& p) override { return note("mouse-press", &p); }
  zan::CError* onMouseRelease(zan::CAttrList& p) override { return note("mouse-release", &p); }
  zan::CError* onMouseWheel(zan::CAttrList& p) override { return note("mouse-wheel", &p); }
};

// A raw image of one layer: w x h pixels of bpp bytes made for scale.
inline zan::CImage* rawImage(int32_t w, int32_t h, int32_t bpp, const zantest::Bytes& pixels, double scale = 1.0,
                             int32_t shade = 255, int32_t slot = 0)
{
  auto* image = new zan::CImage;
  zan::CImageLayer* layer = image->layers.addNew();
  layer->setData(slot, w, h, 0, 0, 0, 0, 0, bpp, shade, pixels.data(), 8 * bpp, scale, 0.0);
  layer->ownedPixels.setSize(uint32_t(pixels.size()));
  if (!pixels.empty())
    std::memcpy(layer->ownedPixels.data(), pixels.data(), pixels.size());
  return image;
}

// w x h pixels of one shade at full alpha (two bytes a pixel).
inline zan::CImage* solidImage(int32_t w, int32_t h, uint8_t shade, double scale = 1.0, int32_t layerShade = 255)
{
  zantest::Bytes pixels;
  for (int32_t i = 0; i < w * h; ++i) {
    pixels.push_back(shade);
    pixels.push_back(255);
  }
  return rawImage(w, h, 2, pixels, scale, layerShade);
}

class ControlsWorld : public painttest::PaintWorld
{
protected:
  void SetUp() override
  {
    PaintWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"font", &zan::CFontObject::createObject, &zan::CObject::initObjectClass},
        {"imageset", &zan::CImageSetObject::createObject, &zan::CImageSetObject::initObjectClass},
        {"test:record", &RecordView::createObject, &RecordView::initObjectClass},
        {"ui:caption", &zan::CCaption::createObject, &zan::CCaption::initObjectClass},
        {"ui:frame-base", &zan::CFrame::createObject, &zan::CFrame::initObjectClass},
        {"ui:mouse-move-notifier", &zan::CMouseMoveNotifier::createObject, &zan::CView::initObjectClass},
        {"ui:picture", &zan::CPicture::createObject, &zan::CView::initObjectClass},
        {"ui:shadow", &zan::CFrame::createObject, &zan::CFrame::initObjectClass},
        {"ui:status-line-controller", &zan::CStatusLineController::createObject, &zan::CFrame::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    // (ViewWorld's "shared" is the window shared data.)
    sets = add(zan::CObject::getSharedObject(), "is");
    fonts = add(zan::CObject::getSharedObject(), "font");
    takeEvents();
    sentParameters() = nullptr;
  }

  // The set as an "imageset" object "shared::is.<name>", loaded from a file
  // as the definition data loads one; the path to name it by.
  std::string addSet(const char* name, zan::CImageSet& set)
  {
    zan::CByteBuffer bytes;
    EXPECT_EQ(firstLine(set.saveToBuffer(bytes)), "");
    const std::string file = folder.path() + "/" + name + ".is";
    std::ofstream(file, std::ios::binary).write(bytes.chars(), std::streamsize(bytes.size()));
    return loadSet(name, file);
  }

  // A set file loaded as "shared::is.<name>"; the path to name it by.
  std::string loadSet(const char* name, const std::string& file)
  {
    set_(add(sets, name, "imageset"), "file", file.c_str());
    return std::string("shared::is.") + name;
  }

  // The colours of the panel scenes: face, panel, groove, caption text and
  // shadow.
  void paintSceneColours()
  {
    paint("Window", 1.0, 28, 30, 34);
    paint("Panel", 1.0, 70, 78, 90);
    paint("Groove", 1.0, 120, 130, 150);
    paint("Caption", 1.0, 235, 235, 225);
    paint("Shadow", 0.6, 0, 0, 0);
  }

#ifdef ZAN_IMAGESET_DIR
  // One of the product's generated sets, by its name.
  std::string generatedSet(const char* name)
  {
    return loadSet(name, std::string(ZAN_IMAGESET_DIR) + "/" + name + ".is");
  }
#endif

  // The font as "shared::font.<name>" (its regular style).
  std::string addFont(const char* name, zan::CFont& font)
  {
    texttest::fontObject(*this, fonts, name, font, folder);
    return std::string("shared::font.") + name;
  }

  template <class T>
  T* control(const char* tag, const char* name, const std::vector<std::pair<const char*, const char*>>& attrs,
             zan::CObject* parent = nullptr, std::string* failure = nullptr)
  {
    zan::CObject* made = nullptr;
    zan::CObject* under = parent ? parent : rootView;
    EXPECT_EQ(firstLine(under->addChild(made, tag, name, false)), "");
    for (const auto& a : attrs)
      EXPECT_EQ(firstLine(made->setAttribute(a.first, a.second, false)), "") << a.first;
    std::string error = firstLine(made->init());
    if (error.empty())
      error = firstLine(made->initAttrs());
    if (error.empty())
      error = firstLine(made->initChilds());
    if (failure)
      *failure = error;
    else
      EXPECT_EQ(error, "") << name;
    return dynamic_cast<T*>(made);
  }

  void set_(zan::CObject* o, const char* name, const char* value)
  {
    EXPECT_EQ(firstLine(o->setAttribute(name, value, true)), "");
  }

  zantest::TempFolder folder;
  zan::CObject* sets = nullptr;
  zan::CObject* fonts = nullptr;
};

} // namespace controlstest
