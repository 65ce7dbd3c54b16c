// render: renders a WAV file, or a generated signal, through the product's
// audio graph with a factory program into a 32-bit float WAV file.

#include "tools/common/StandardStreams.h"
#include "tools/render/Render.h"

int main(int argc, char** argv)
{
  // First: a closed standard stream would lend its number to the output.
  if (const int refused = zan::openClosedStandardStreams("render", stderr); refused >= 0)
    return refused;
  return zan::runRenderTool(argc, argv);
}
