// The process-side parameter definitions: allocations, remapping texts and
// shared storages, their defaults and each failure's message.

#include "Sources/Audio/Params/AudioParamAllocDef.h"
#include "Sources/Audio/Params/AudioParamRemapDef.h"
#include "Sources/Audio/Params/AudioParamSharedStorage.h"
#include "Sources/Core/Objects/AppData.h"
#include "tests/audio/ConverterTestUtil.h"
#include "tests/core/AppDataTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using zantest::firstLine;
using zantest::text;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using Attrs = std::vector<std::pair<const char*, const char*>>;

// Fixture that builds process-side parameter definitions the way the loader would and reports
// their first failure.
class ParamBindingDefTest : public zantest::ConverterWorld
{
protected:
  // A definition object with its attributes and "content" children, run
  // through init and initChilds as the loader would; the first failure's
  // first line goes to *failure.
  template <class T>
  T* define(const char* type, const Attrs& attributes, std::vector<const char*> contents, std::string* failure)
  {
    zan::CObject* def = nullptr;
    // Each definition gets a fresh name (d0, d1, …) under root, so repeated calls in one test
    // never clash.
    EXPECT_EQ(firstLine(root->addChild(def, type, ("d" + std::to_string(mCount++)).c_str(), false)), "");
    for (const auto& a : attributes)
      set(def, a.first, a.second, false);
    for (const char* value : contents) {
      // Each content string becomes a child "c" carrying it as its value attribute.
      zan::CObject* child = add(def, "c");
      set(child, "value", value, false);
    }
    // initChilds runs only when init succeeded, so the failure reported is the first one met.
    std::string line = firstLine(def->init());
    if (line.empty())
      line = firstLine(def->initChilds());
    *failure = line;
    // The object is returned even after a failure, so tests can still inspect what was parsed.
    return dynamic_cast<T*>(def);
  }

  static Pairs pairsOf(const zan::CAudioParamRemapDef& remap)
  {
    Pairs out;
    for (int32_t i = 0; i < remap.count(); ++i)
      out.emplace_back(text(remap.orig(i)), text(remap.target(i)));
    return out;
  }

  int mCount = 0;
};

TEST_F(ParamBindingDefTest, RemappingTexts)
{
  struct Case
  {
    const char* value;
    Pairs pairs;        // what the list holds afterwards
    bool fails;
  };
  // Without ';' the text splits at blanks, so "a=b c=d" gives two pairs; with ';' each piece
  // splits at '=' and is trimmed. An empty target passes ("a = ;"), but an empty original or a
  // second '=' fails.
  const Case cases[] = {
      {"a=b c=d", {{"a", "b"}, {"c", "d"}}, false},
      {"a = b", {}, true}, // no ';': split at the blanks into a, = and b
      {"a = b;", {{"a", "b"}}, false},
      {" x.y\t=\n^io.z ;; p=q", {{"x.y", "^io.z"}, {"p", "q"}}, false},
      {"a = b; ;", {{"a", "b"}}, true}, // the lone blank has one part
      {"a = ;", {{"a", ""}}, false},
      {"= b;", {}, true},
      {"a = b = c;", {}, true},
  };
  // A failing text keeps the pairs read before the fault: "a = b; ;" still holds a → b.
  for (const Case& c : cases) {
    std::string failure;
    auto* remap = define<zan::CAudioParamRemapDef>("audio:param-remap", {}, {c.value}, &failure);
    ASSERT_NE(remap, nullptr);
    // The failure message quotes the whole content text as written.
    EXPECT_EQ(failure, c.fails ? "Invalid remapping string '" + std::string(c.value) + "' defined." : "") << c.value;
    EXPECT_EQ(pairsOf(*remap), c.pairs) << c.value;
  }
}

TEST_F(ParamBindingDefTest, RemappingAttributesAndChildrenInOrder)
{
  std::string failure;
  // Attribute pair first, then the children in order; the empty middle child adds nothing.
  auto* remap = define<zan::CAudioParamRemapDef>("audio:param-remap", {{"orig", " o "}, {"new", "n"}},
                                                 {"a=b;", "", "c=d;"}, &failure);
  EXPECT_EQ(failure, "");
  // The attribute pair is taken as written, blanks and all.
  EXPECT_EQ(pairsOf(*remap), (Pairs{{" o ", "n"}, {"a", "b"}, {"c", "d"}}));

  // An orig attribute alone, without new, forms no pair, and the empty content adds none, so the
  // definition fails.
  define<zan::CAudioParamRemapDef>("audio:param-remap", {{"orig", "o"}}, {""}, &failure);
  EXPECT_EQ(failure, "No remappings defined.");
}

TEST_F(ParamBindingDefTest, Allocation)
{
  std::string failure;
  // With only a name given, the index defaults to 0 and all three flags to false.
  auto* alloc = define<zan::CAudioParamAllocDef>("audio:param-alloc", {{"param-name", "p"}}, {}, &failure);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(alloc->index(), 0);
  EXPECT_FALSE(alloc->useAllGroups() || alloc->useAllElements() || alloc->isSmoothUpdate());

  alloc = define<zan::CAudioParamAllocDef>("audio:param-alloc",
                                           {{"param-name", "io.gain"},
                                            {"index", "3"},
                                            {"use-all-groups", "true"},
                                            {"is-smooth-update", "true"}},
                                           {}, &failure);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(text(alloc->paramName()), "io.gain");
  EXPECT_EQ(alloc->index(), 3);
  EXPECT_TRUE(alloc->useAllGroups() && alloc->isSmoothUpdate());
  EXPECT_FALSE(alloc->useAllElements());

  // A negative index is rejected, and the message names both the parameter and the index.
  define<zan::CAudioParamAllocDef>("audio:param-alloc", {{"param-name", "p"}, {"index", "-1"}}, {}, &failure);
  EXPECT_EQ(failure, "Invalid parameter's 'p' index '-1' specified.");
  define<zan::CAudioParamAllocDef>("audio:param-alloc", {{"index", "1"}}, {}, &failure);
  EXPECT_EQ(failure, "Invalid parameter name specified.");
}

TEST_F(ParamBindingDefTest, SharedStorage)
{
  // AppDataWorld sets up the three shared stores that the storage types resolve to.
  zantest::AppDataWorld stores;
  const std::pair<const char*, zan::CAppData*> types[] = {
      {"local", zan::gAppDataLocal}, {"group", zan::gAppDataGroup}, {"global", zan::gAppDataGlobal}};
  std::string failure;
  for (const auto& t : types) {
    auto* storage = define<zan::CAudioParamSharedStorage>(
        "audio:param-shared-storage", {{"param", "mode"}, {"data-name", "last-mode"}, {"storage-type", t.first}}, {},
        &failure);
    EXPECT_EQ(failure, "") << t.first;
    EXPECT_EQ(storage->store(), t.second) << t.first;
    EXPECT_NE(storage->store(), nullptr);
    EXPECT_EQ(text(storage->paramName()), "mode");
    EXPECT_EQ(text(storage->dataName()), "last-mode");
  }

  // Storage type names are case-sensitive ("Local" fails), and a missing type is quoted as an
  // empty string.
  const std::pair<Attrs, std::string> failures[] = {
      {{{"param", "m"}, {"data-name", "d"}, {"storage-type", "Local"}}, "Invalid storage type \"Local\" specified."},
      {{{"param", "m"}, {"data-name", "d"}}, "Invalid storage type \"\" specified."},
      {{{"param", "m"}, {"storage-type", "local"}}, "Invalid shared data name specified."},
      {{{"data-name", "d"}, {"storage-type", "local"}}, "Invalid parameter name specified."},
  };
  for (const auto& f : failures) {
    define<zan::CAudioParamSharedStorage>("audio:param-shared-storage", f.first, {}, &failure);
    EXPECT_EQ(failure, f.second);
  }
}

} // namespace
