/*
 * Fills a "font" object's style slots from its child objects and owns the fonts in them.
 * initChilds sets the slot array to exactly the five styles, then gives each style child a new
 * font loaded from that child's "file". setFont and the destructor delete the fonts the slots
 * hold.
 */
#include "Sources/UI/Resources/FontObject.h"

#include "Sources/Other/Raster/Font.h"

namespace zan {

namespace {

// Ordered like the Style enum, so a name's index here is its slot: "regular" is index 3, which is
// kRegular.
const char* const kStyleNames[CFontObject::kStyleCount] = {"bold", "bold-italic", "italic", "regular", "superscript"};

// The slot of a style name, compared exactly; -1 for none.
int32_t findStyle(const CString& name)
{
  for (int32_t i = 0; i < CFontObject::kStyleCount; ++i)
    if (name == kStyleNames[i])
      return i;
  return -1;
}

} // namespace

CFontObject::~CFontObject()
{
  for (int32_t i = mStyles.count() - 1; i >= 0; --i)
    delete mStyles[i];
}

CObject* CFontObject::createObject()
{
  return createZeroedInPool<CFontObject>();
}

void CFontObject::setFont(int32_t style, CFont* font)
{
  // The slot owns its font, so the font it held before is deleted here.
  delete mStyles[style];
  mStyles[style] = font;
}

CError* CFontObject::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  // Slots beyond the five are deleted and dropped, and missing ones are padded with null, so
  // setFont can index any style without a range check.
  for (int32_t i = mStyles.count() - 1; i >= kStyleCount; --i) {
    delete mStyles[i];
    mStyles.removeAt(i);
  }
  while (mStyles.count() < kStyleCount)
    mStyles.add(nullptr);

  for (int32_t i = 0; i < children.count(); ++i) {
    CObject* child = children[i];
    if (!child->getAttrBool("is-font-style"))
      continue;
    const CString name = child->getName();
    const int32_t style = findStyle(name);
    if (style < 0)
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_CFontObject_initChilds_UnknownFontStyle Unknown font style '%1'.",
                           name);
    // The font goes into its slot before it loads, so a font whose load fails stays owned by the
    // slot and is deleted with the object.
    CFont* font = new CFont;
    setFont(style, font);
    if (CError* e = font->load(child->getAttrString("file")))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

} // namespace zan
