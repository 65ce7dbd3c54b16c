// The built bundle's state and arrangements as a host exchanges them: the
// state and arrangement cases of "check" all kept, every bad state
// refused, states that reload to the byte, and "vst3host state" saving and
// loading a file, also one with a band layout set in an instance of the
// product made in this program.

#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "tests/tools/BandLayoutUtil.h"
#include "tests/tools/ProductTestUtil.h"
#include "tools/vst3host/CheckState.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/Programs.h"
#include "tools/vst3host/State.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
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

// Saved, loaded into a fresh instance and saved again, a state comes back
// byte for byte: every program, and every host parameter set to the ends of
// its range and between them. A value stored a rounding step outside its
// range (the logarithmic mapping's end) would be clamped by the load.
TEST(ProductState, AStateReloadsToTheByte)
{
  IPtr<zan::CHostApplication> host = owned(new zan::CHostApplication);
  zan::CVst3Module module;
  zan::CError* e = module.load(ZAN_PRODUCT_BUNDLE, host->unknownCast());
  ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
  TUID cid{};
  ASSERT_EQ(zan::findFirstEffectClass(module.factory(), cid), nullptr);
  auto save = [](zan::CVst3Instance& instance) {
    IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream);
    EXPECT_EQ(instance.component()->getState(stream.get()), kResultOk);
    return stream->bytes();
  };
  // The state of a fresh instance after `edit`, and that state loaded into
  // another fresh instance and saved again.
  auto roundTrip = [&](const std::string& what, const std::function<void(zan::CVst3Instance&)>& edit) {
    SCOPED_TRACE(what);
    zan::CVst3Instance first;
    zan::CVst3Instance second;
    ASSERT_EQ(first.create(module.factory(), cid, host->unknownCast()), nullptr);
    ASSERT_EQ(second.create(module.factory(), cid, host->unknownCast()), nullptr);
    edit(first);
    const std::vector<uint8_t> saved = save(first);
    IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream(saved));
    ASSERT_EQ(second.component()->setState(stream.get()), kResultOk);
    EXPECT_EQ(save(second), saved);
  };
  for (int32_t p = 0; p < 18; ++p)
    roundTrip("program " + std::to_string(p), [p](zan::CVst3Instance& instance) {
      zan::CError* report = zan::selectProgram(instance.controller(), p);
      EXPECT_EQ(report, nullptr) << zan::takeFirstLine(report);
    });
  for (Vst::ParamID id = 0; id < 13; ++id)
    for (double value : {0.0, 1.0, 0.37, 1e-9, 1.0 - 1e-12})
      roundTrip("parameter " + std::to_string(id) + " at " + std::to_string(value),
                [id, value](zan::CVst3Instance& instance) {
                  EXPECT_EQ(instance.controller()->setParamNormalized(id, value), kResultOk);
                });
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

  // Another program's state, which loads back the same too.
  run = runState({"save", ZAN_PRODUCT_BUNDLE, file.c_str(), "--program=5"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream fifth(file, std::ios::binary);
  const std::string fifthBytes((std::istreambuf_iterator<char>(fifth)), std::istreambuf_iterator<char>());
  EXPECT_NE(fifthBytes, bytes);
  run = runState({"load", ZAN_PRODUCT_BUNDLE, file.c_str()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("saved again, the state is the same\n"), std::string::npos) << run.out;
  for (const char* wrong : {"--program=18", "--program=-2"}) {
    run = runState({"save", ZAN_PRODUCT_BUNDLE, file.c_str(), wrong});
    EXPECT_NE(run.status, 0) << wrong;
  }
  run = runState({"load", ZAN_PRODUCT_BUNDLE, file.c_str(), "--program=5"});
  EXPECT_EQ(run.status, 2) << "a program goes with save only";

  // A state cut by its zlib trailer (4 bytes), or by one more, is damaged
  // although all its data may still come out.
  for (size_t cut : {4u, 5u}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << fifthBytes.substr(0, fifthBytes.size() - cut);
    run = runState({"load", ZAN_PRODUCT_BUNDLE, file.c_str()});
    EXPECT_EQ(run.status, 1) << cut;
    EXPECT_EQ(run.err, "vst3host: the plug-in refused the state in " + file + "\n") << cut;
  }

  std::ofstream(file, std::ios::binary) << "abnk";
  run = runState({"load", ZAN_PRODUCT_BUNDLE, file.c_str()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vst3host: the plug-in refused the state in " + file + "\n");

  EXPECT_EQ(runState({"copy", ZAN_PRODUCT_BUNDLE, file.c_str()}).status, 2);
  EXPECT_EQ(runState({"save", ZAN_PRODUCT_BUNDLE}).status, 2);
  std::filesystem::remove_all(folder);
}

// The band layout reaches no host parameter, so an instance made in this
// program (the product's own start-up, apart from the bundle's) sets it
// through its parameters and saves the state that `vst3host state load`
// gives the bundle: the bundle saves it again to the byte, layout included.
// The same state without the layout, as saved before it was kept, loads
// and comes back with the default layout added.
class ProductStateLayout : public zantest::ProductWorld
{
protected:
  static void SetUpTestSuite()
  {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    savedConfig() = config ? std::optional<std::string>(config) : std::nullopt;
    ProductWorld::SetUpTestSuite();
  }
  static void TearDownTestSuite()
  {
    ProductWorld::TearDownTestSuite();
    // The bundle's cases after this suite read the settings where they did.
    if (savedConfig())
      setenv("XDG_CONFIG_HOME", savedConfig()->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  static std::optional<std::string>& savedConfig()
  {
    static std::optional<std::string> config;
    return config;
  }
};

TEST_F(ProductStateLayout, TheStateCommandKeepsTheBandLayout)
{
  auto* effect = static_cast<zan::CAudioWrapperVST3*>(
      static_cast<Vst::IAudioProcessor*>(zan::CAudioWrapperVST3::createInstance(nullptr)));
  ASSERT_NE(effect, nullptr);
  ASSERT_EQ(effect->initialize(nullptr), kResultOk);
  zantest::setBandLayout(effect->processContext.collector, zantest::kNarrowBandLayout);
  IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream);
  ASSERT_EQ(effect->getState(stream.get()), kResultOk);
  const std::vector<uint8_t> state = stream->bytes();
  ASSERT_EQ(effect->terminate(), kResultOk);
  static_cast<Vst::IAudioProcessor*>(effect)->release();
  const std::vector<uint8_t> oldState = zantest::stateWithoutBandLayout(state);

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zan-state-layout-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "state.bin").string();
  const struct
  {
    const char* what;
    std::string bytes;
    const char* saved;
  } cases[] = {
      {"the layout", std::string(state.begin(), state.end()), "the same"},
      {"no layout", std::string(oldState.begin(), oldState.end()), "different"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    const CommandRun run = runState({"load", ZAN_PRODUCT_BUNDLE, file.c_str()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("saved again, the state is ") + c.saved + "\n"), std::string::npos) << run.out;
  }
  std::filesystem::remove_all(folder);
}

} // namespace
