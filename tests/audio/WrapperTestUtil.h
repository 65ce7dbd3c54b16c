#pragma once
// The wrapper's world: the module's start-up list run once for the test
// program over the fixture product (tests/audio/resources/WrapperFixture.xml
// embedded as "SharedData.xml"), with a configuration folder of its own; a
// test may change attributes of "project" and application data, which are
// put back after it.

#include "Sources/Audio/Wrapper/AudioWrapper.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Error.h"
#include "product/Startup.h"
#include "tests/core/ObjectTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace zantest {

class StartupEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    folder = std::filesystem::temp_directory_path() / ("zan-wrapper-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    beforeStartup(folder);
    zan::runStartup(&keep);
  }
  void TearDown() override
  {
    for (auto it = teardowns().rbegin(); it != teardowns().rend(); ++it)
      (*it)();
    teardowns().clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

protected:
  // The configuration folder is made and empty; nothing has read it yet.
  virtual void beforeStartup(const std::filesystem::path& /*configFolder*/) {}

private:
  static std::vector<void (*)()>& teardowns()
  {
    static std::vector<void (*)()> list;
    return list;
  }
  static void keep(void (*teardown)()) { teardowns().push_back(teardown); }
  std::filesystem::path folder;
};

// A wrapper whose host side records what reaches it.
struct TestWrapper : zan::CAudioWrapper
{
  void performEdit(uint32_t index, double value) override { calls.push_back("edit " + std::to_string(index) + " " + std::to_string(value)); }
  void onProgramChanged() override { calls.push_back("program"); }
  void beginEdit(uint32_t index) override { calls.push_back("begin " + std::to_string(index)); }
  void endEdit(uint32_t index) override { calls.push_back("end " + std::to_string(index)); }
  bool requestWindowResize() override
  {
    calls.push_back("resize");
    return true;
  }
  int resizes() const { return int(std::count(calls.begin(), calls.end(), "resize")); }
  std::vector<std::string> calls;
};

class WrapperWorld : public ::testing::Test
{
protected:
  void TearDown() override
  {
    for (const auto& [name, value] : saved)
      zan::CError::destroy(project()->setAttribute(zan::CString(name.c_str()), zan::CString(value.c_str()), true));
    for (const auto& [store, name] : storedItems)
      store->setString(zan::CString(name.c_str()), zan::CString(), nullptr);
  }

  static zan::CObject* project() { return zan::CObject::getSharedObject()->findChild(zan::CString("project")); }

  // Sets an attribute of "project" for this test.
  void setProject(const char* name, const char* value)
  {
    if (!saved.count(name))
      saved[name] = text(project()->getAttrString(name));
    ASSERT_EQ(firstLine(project()->setAttribute(zan::CString(name), zan::CString(value), true)), "");
  }

  // Sets an application-data item for this test (cleared afterwards).
  void setStored(zan::CAppData* store, const char* name, const char* value)
  {
    storedItems.emplace_back(store, name);
    store->setString(zan::CString(name), zan::CString(value), nullptr);
  }

  // init's report, first line; "" on success.
  static std::string initOf(zan::CAudioWrapper& wrapper) { return firstLine(wrapper.init()); }

  ConsoleCapture console;
  std::map<std::string, std::string> saved;
  std::vector<std::pair<zan::CAppData*, std::string>> storedItems;
};

} // namespace zantest
