// render: renders a WAV file, or a generated signal, through the product's
// audio graph with a factory program into a 32-bit float WAV file.

#include "tools/render/Render.h"

int main(int argc, char** argv)
{
  return zan::runRenderTool(argc, argv);
}
