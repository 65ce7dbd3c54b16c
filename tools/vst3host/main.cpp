// vst3host: loads a VST3 bundle in process as a host does and reports on it.

#include "tools/vst3host/Commands.h"

int main(int argc, char** argv)
{
  return zan::runVst3Host(argc, argv, stdout, stderr);
}
