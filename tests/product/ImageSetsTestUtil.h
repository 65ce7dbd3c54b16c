#pragma once
// The product's shared data loaded from the test program's embedded table
// (gImageSetsResources: the fonts, the 24 image sets, "SharedData.xml" and
// the palette's defaults), its image sets found by name, and an image's
// logical size.

#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/UI/Resources/ImageSetObject.h"
#include "tests/product/ProductInstanceUtil.h"
#include "tools/ImageSetContract.h"

#include <string>

namespace zan {
extern const CResourceRow gImageSetsResources[];
}

namespace zantest {

// The sets in the resource table's order.
inline const char* const kImageSetNames[] = {
    "button",     "buttonab", "checkbox", "colorpicker", "csurface",   "editbox",   "framedecor", "framex1",
    "framex2",    "groupcaption", "instancename", "knob4", "knoblabels", "multichange", "popup2", "popup",
    "ruler",      "scroller", "shadow",   "shadowhard",  "shadowknob", "statusbar", "texture",    "zandmer"};

class ImageSetsWorld : public ProductWorld
{
protected:
  const zan::CResourceRow* resources() const override { return zan::gImageSetsResources; }

  zan::CImageSet* set(const std::string& name)
  {
    auto* object = dynamic_cast<zan::CImageSetObject*>(root->findObject(("shared::is." + name).c_str()));
    return object ? object->getImageSet() : nullptr;
  }

  // The image a row names, or null.
  zan::CImage* imageOf(const imagesetcontract::Row& row)
  {
    zan::CImageSet* s = set(row.set);
    if (!s)
      return nullptr;
    return s->getImage(s->findRange(zan::CString(row.range)) + row.index);
  }
};

// The logical size of an image (its first layer's frame) in layer pixels.
inline void logicalSize(const zan::CImage& image, int32_t& w, int32_t& h)
{
  const zan::CImageLayer& layer = image.layers[0];
  w = layer.width + layer.extraWidth;
  h = layer.height + layer.extraHeight;
}

} // namespace zantest
