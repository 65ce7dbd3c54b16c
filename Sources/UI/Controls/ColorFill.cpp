/*
 * Creates colour-fill views from the pool and paints their one stored colour.
 */
#include "Sources/UI/Controls/ColorFill.h"

namespace zan {

CObject* CColorFill::createObject()
{
  return createInPool<CColorFill>();
}

void CColorFill::draw(CSector* context)
{
  fillRect(context, 0, &mColor, 255);
}

} // namespace zan
