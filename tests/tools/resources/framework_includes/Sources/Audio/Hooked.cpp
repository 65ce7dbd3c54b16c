// A framework source that reaches into the product.
#include "Sources/Audio/Hooked.h"
  #  include "product/Startup.h"
