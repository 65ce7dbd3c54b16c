// vst3host: loads a VST3 bundle in process as a host does and reports on it.

#include "tools/common/StandardStreams.h"
#include "tools/vst3host/Commands.h"

int main(int argc, char** argv)
{
  // First: a closed standard stream would lend its number to the X
  // connection or the output.
  if (const int refused = zan::openClosedStandardStreams("vst3host", stderr); refused >= 0)
    return refused;
  return zan::runVst3Host(argc, argv, stdout, stderr);
}
