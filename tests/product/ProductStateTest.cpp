// The built bundle's state and arrangements as a host exchanges them: the
// state and arrangement cases of "check" all kept, every bad state
// refused, and "vst3host state" saving and loading a file.

#include "tools/vst3host/CheckState.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/State.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

using namespace Steinberg;

std::string readAll(std::FILE* file)
{
  std::rewind(file);
  std::string text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
    text.append(chunk, n);
  return text;
}

struct CommandRun
{
  int status;
  std::string out;
  std::string err;
};

CommandRun runState(std::vector<const char*> words)
{
  words.insert(words.begin(), "vst3host state");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = zan::runStateCommand(int(words.size()), words.data(), out, err);
  CommandRun run{status, readAll(out), readAll(err)};
  std::fclose(out);
  std::fclose(err);
  return run;
}

TEST(ProductState, CheckKeepsEveryStateAndArrangementConvention)
{
  IPtr<zan::CHostApplication> host = owned(new zan::CHostApplication);
  zan::CVst3Module module;
  zan::CError* e = module.load(ZAN_PRODUCT_BUNDLE, host->unknownCast());
  ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
  PClassInfo info{};
  ASSERT_EQ(module.factory()->getClassInfo(0, &info), kResultOk);
  std::string out;
  EXPECT_EQ(zan::checkStateExchange(module.factory(), info.cid, host->unknownCast(), "class 0", out), 0) << out;
  for (const char* line :
       {"ok class 0 state round trip\n", "ok class 0 state into a second instance\n",
        "ok class 0 bad state (empty) refused, state kept\n", "ok class 0 bad state (noise) refused, state kept\n",
        "ok class 0 bad state (first half) refused, state kept\n",
        "ok class 0 bad state (stream ending early) refused, state kept\n",
        "ok class 0 state save into a refusing stream\n", "ok class 0 arrangement 0x3f to 0x3\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  module.unload();
}

TEST(ProductState, TheStateCommandSavesAndLoadsAFile)
{
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zan-state-command-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "state.bin").string();

  CommandRun run = runState({"save", ZAN_PRODUCT_BUNDLE, file.c_str()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(" bytes of state\n"), std::string::npos) << run.out;
  std::ifstream saved(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 4), "aprs");
  // Only the target is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

  run = runState({"load", ZAN_PRODUCT_BUNDLE, file.c_str()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("saved again, the state is the same\n"), std::string::npos) << run.out;

  std::ofstream(file, std::ios::binary) << "abnk";
  run = runState({"load", ZAN_PRODUCT_BUNDLE, file.c_str()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vst3host: setState answered kResultFalse.\n");

  EXPECT_EQ(runState({"copy", ZAN_PRODUCT_BUNDLE, file.c_str()}).status, 2);
  EXPECT_EQ(runState({"save", ZAN_PRODUCT_BUNDLE}).status, 2);
  std::filesystem::remove_all(folder);
}

} // namespace
