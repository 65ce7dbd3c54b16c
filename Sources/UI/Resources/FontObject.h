#pragma once
// The object of type "font": one font per style, each loaded from the "file"
// attribute of a child whose "is-font-style" is true and whose name is the
// style's. Text code uses the regular style wherever a style's slot is null.
// Built on the thread that loads the definition data; read-only afterwards.

#include "Sources/Core/Objects/Object.h"

namespace zan {

class CFont;

class CFontObject : public CObject
{
public:
  // Style slots, by the style child's own name.
  enum Style : int32_t { kBold = 0, kBoldItalic = 1, kItalic = 2, kRegular = 3, kSuperscript = 4, kStyleCount = 5 };

  CFontObject() = default;
  // Deletes the fonts, last slot first.
  ~CFontObject() override;

  // After the object model's step: exactly five slots, then each style
  // child's font loaded into its slot (a later child of one style replaces
  // an earlier one). An unknown style name or a failed load stops it; the
  // fonts loaded before stay.
  [[nodiscard]] CError* initChilds() override;

  // Zero-filled; an empty style list. Its class record is CObject's.
  static CObject* createObject();

  // Null outside the slots or for a style without a font.
  CFont* getFont(int32_t style) const { return style >= 0 && style < mStyles.count() ? mStyles[style] : nullptr; }
  int32_t getStyleCount() const { return mStyles.count(); }

private:
  void setFont(int32_t style, CFont* font);

  CArray<CFont*> mStyles;
};

} // namespace zan
