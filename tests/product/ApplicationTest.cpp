/*
 * Tests CApplication's start-up and run loop against the product's own creator tables, resource
 * table and shared data. Each fixture test builds an application and requires init() to return no
 * error, then TearDown finalizes it, destroys the shared object, resets the creator registry and
 * clears the resource map, so the next test registers everything again from empty global state.
 * The tests cover root objects, the single shared object, a duplicate creator type, the
 * stand-alone run loop and the fonts that the shared data loads. An error is read through
 * firstLine or linesOf, where an empty first line means success.
 */
#include "Sources/Core/Objects/Application.h"

#include "product/TypeTables.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/Other/Raster/Font.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/UI/Resources/FontObject.h"
#include "tests/core/ObjectTestUtil.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

class Application : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // init() returns an error report, so nullptr here means every table registered and the shared
    // data loaded.
    application = zan::CApplication::create(zan::gCreatorTables, zan::kCreatorTableCount, zan::gResourceTable);
    ASSERT_EQ(application->init(), nullptr);
  }
  void TearDown() override
  {
    // Finalize first; the shared object is then unhooked before it is destroyed, so
    // getSharedObject never hands out a freed object.
    zan::CApplication::finalize(application);
    zan::CObject* shared = zan::CObject::getSharedObject();
    zan::CObject::setSharedObject(nullptr);
    zan::CObject::destroyObject(shared);
    // Without this reset, the next test's create() would register each type a second time and get
    // the duplicate report checked below.
    zan::CCreatorRegistry::reset();
    zan::gResourceMap.clear();
  }

  zantest::ConsoleCapture console;
  zan::CApplication* application = nullptr;
};

// First in this program, so its trees are the process's first.
TEST_F(Application, RootsAreNumberedFromOneAndStartEmpty)
{
  zan::CObject* first = nullptr;
  zan::CObject* second = nullptr;
  // An empty CString asks for a root with no document behind it.
  ASSERT_EQ(zantest::firstLine(application->initRootObject(first, zan::CString())), "");
  ASSERT_EQ(zantest::firstLine(application->initRootObject(second, zan::CString())), "");
  EXPECT_EQ(first->getInstanceId(), 1u);
  EXPECT_EQ(second->getInstanceId(), 2u);
  // A root without a document is complete at once: it reaches kChildsDone with id 0, has no
  // children and gets a tree of its own.
  EXPECT_EQ(first->initState, zan::CObject::kChildsDone);
  EXPECT_EQ(first->objectId, 0u);
  EXPECT_EQ(first->children.count(), 0);
  EXPECT_NE(first->tree, second->tree);

  zan::CObject* loaded = nullptr;
  // A root read from a document stops at kNodeRead but already holds the document's children, such
  // as "project".
  ASSERT_EQ(zantest::firstLine(application->initRootObject(loaded, zan::CString("SharedData.xml"))), "");
  EXPECT_EQ(loaded->initState, zan::CObject::kNodeRead);
  EXPECT_NE(loaded->findChild(zan::CString("project")), nullptr);
  // The roots belong to the caller, so the test destroys them itself.
  for (zan::CObject* root : {first, second, loaded})
    zan::CObject::destroyObject(root);
}

TEST_F(Application, AFailedRootIsDestroyedAndNotHandedOut)
{
  // The marker value is never dereferenced; it only shows that a failed call leaves the
  // out-parameter untouched.
  zan::CObject* root = reinterpret_cast<zan::CObject*>(0x1);
  EXPECT_NE(zantest::firstLine(application->initRootObject(root, zan::CString("missing.xml"))), "");
  EXPECT_EQ(root, reinterpret_cast<zan::CObject*>(0x1));

  zan::CObject* shared = zan::CObject::getSharedObject();
  // Even a root with no document needs the shared object, and the shared object is put back so
  // that TearDown can destroy it.
  zan::CObject::setSharedObject(nullptr);
  EXPECT_EQ(zantest::firstLine(application->initRootObject(root, zan::CString())), "No shared object created.");
  zan::CObject::setSharedObject(shared);
}

TEST_F(Application, ThereIsOnlyOneSharedObject)
{
  zan::CObject* shared = zan::CObject::getSharedObject();
  EXPECT_EQ(zantest::firstLine(application->initSharedObject(zan::CString())), "Shared object already exists.");
  EXPECT_EQ(zan::CObject::getSharedObject(), shared);
  EXPECT_NE(shared->findChild(zan::CString("project")), nullptr);
}

zan::CObject* createOther()
{
  return zan::CObject::createObject();
}

TEST_F(Application, ADuplicateTypeStopsItsTableOnly)
{
  // Registration stops at the duplicate: aa:new is kept, core:object is refused and zz:after is
  // never reached. The empty entry ends the table.
  const zan::CCreatorEntry withDuplicate[] = {
      {"aa:new", &createOther, &zan::CObject::initObjectClass},
      {"core:object", &createOther, &zan::CObject::initObjectClass},
      {"zz:after", &createOther, &zan::CObject::initObjectClass},
      {"", nullptr, nullptr},
  };
  const zan::CCreatorEntry next[] = {
      {"zz:next-table", &createOther, &zan::CObject::initObjectClass},
      {"", nullptr, nullptr},
  };
  const zan::CCreator* first = zan::CCreatorRegistry::find("core:object");
  const zan::CCreateFunction firstCreate = first->create;
  const int32_t records = zan::CObjectClass::recordCount();

  // registerCreators returns a report only on failure; it belongs to the caller and is freed right
  // after its lines are copied.
  zan::CError* report = application->registerCreators(withDuplicate);
  ASSERT_NE(report, nullptr);
  const std::vector<std::string> lines = zantest::linesOf(report);
  zan::CError::destroy(report);
  EXPECT_EQ(lines.at(0), "Creator for 'core:object' has already been registered.");
  EXPECT_EQ(lines.size(), 3u); // where it was found and where the table stopped
  EXPECT_NE(zan::CCreatorRegistry::find("aa:new"), nullptr);
  EXPECT_EQ(zan::CCreatorRegistry::find("zz:after"), nullptr);
  EXPECT_EQ(zan::CCreatorRegistry::find("core:object")->create, firstCreate);
  // Two records added: one for aa:new and one for the refused core:object. zz:after adds none.
  EXPECT_EQ(zan::CObjectClass::recordCount(), records + 2); // the duplicate's record stays

  // Initialisation prints the report and goes on with the next table.
  zan::CApplication::finalize(application);
  zan::CObject* shared = zan::CObject::getSharedObject();
  zan::CObject::setSharedObject(nullptr);
  zan::CObject::destroyObject(shared);
  zan::CCreatorRegistry::reset();
  const zan::CCreatorEntry* tables[] = {withDuplicate, withDuplicate, next};
  application = zan::CApplication::create(tables, 3, zan::gResourceTable);
  // Only the lines printed by this init are checked.
  console.lines.clear();
  // init still reports no error, because it prints a table's report and carries on with the next
  // table.
  EXPECT_EQ(application->init(), nullptr);
  EXPECT_NE(zan::CCreatorRegistry::find("zz:after"), nullptr);
  EXPECT_NE(zan::CCreatorRegistry::find("zz:next-table"), nullptr);
  bool printed = false;
  for (const std::string& line : console.lines)
    printed |= line == "Creator for 'aa:new' has already been registered.";
  EXPECT_TRUE(printed);
}

// The stand-alone loop runs posted work until terminated, from its own
// thread or from another one while it waits.
TEST(ApplicationRun, RunsTheThreadsLoopUntilTerminated)
{
  {
    zan::CMainLoop loop;
    int ran = 0;
    // The callback gets the context pointer and the number given to post (0 here). Terminating
    // from inside it makes run() return after exactly one call.
    loop.post(
        [](void* context, uint64_t) {
          ++*static_cast<int*>(context);
          zan::CApplication::terminate();
        },
        &ran, 0);
    zan::CApplication::run();
    EXPECT_EQ(ran, 1);

    // The stopper waits until the loop has run a call, so it ends a loop
    // that is waiting for work.
    std::atomic<bool> entered{false};
    loop.post([](void* context, uint64_t) { static_cast<std::atomic<bool>*>(context)->store(true); }, &entered, 0);
    std::thread stopper([&] {
      // Spins until the loop has run the posted call, so the terminate reaches a loop that is
      // already running.
      while (!entered.load())
        std::this_thread::yield();
      zan::CApplication::terminate();
    });
    zan::CApplication::run();
    stopper.join();
    EXPECT_TRUE(entered.load());
  }
  // A thread without a loop gets one for the run only.
  ASSERT_EQ(zan::CMainLoop::current(), nullptr);
  // A terminate requested before run() still ends that run, which would otherwise wait for ever.
  zan::CApplication::terminate();
  zan::CApplication::run();
  EXPECT_EQ(zan::CMainLoop::current(), nullptr);
}

TEST_F(Application, TheSharedDataHoldsTheSevenFontsAndTheirStyles)
{
  using Style = zan::CFontObject::Style;
  struct Case
  {
    const char* name;
    std::vector<std::pair<Style, const char*>> styles;
  };
  const Case cases[] = {
      {"base", {{Style::kRegular, "base.fnt"}, {Style::kBold, "base_b.fnt"}, {Style::kSuperscript, "small.fnt"}}},
      {"compact", {{Style::kRegular, "compact.fnt"}, {Style::kSuperscript, "compact-small.fnt"}}},
      {"micro", {{Style::kRegular, "micro.fnt"}}},
      {"micro-sm", {{Style::kRegular, "micro-sm.fnt"}}},
      {"micro-sm2", {{Style::kRegular, "micro-sm2.fnt"}}},
      {"small", {{Style::kRegular, "small.fnt"}}},
      {"title", {{Style::kRegular, "title.fnt"}}},
  };
  zan::CObject* fonts = zan::CObject::getSharedObject()->findChild(zan::CString("font"));
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->children.count(), 7);
  for (const Case& c : cases) {
    auto* object = dynamic_cast<zan::CFontObject*>(fonts->findChild(zan::CString(c.name)));
    ASSERT_NE(object, nullptr) << c.name;
    int32_t loaded = 0;
    // Every style slot is counted, so a style that is not listed must have no font.
    for (int32_t style = 0; style < zan::CFontObject::kStyleCount; ++style)
      loaded += object->getFont(style) != nullptr;
    EXPECT_EQ(loaded, int32_t(c.styles.size())) << c.name;
    for (const auto& [style, file] : c.styles) {
      zan::CFont* font = object->getFont(style);
      ASSERT_NE(font, nullptr) << c.name << " " << file;
      // Each of these five slots must hold a glyph in every font file, with one 1-byte, unencoded
      // layer at scale 2.
      for (int32_t slot : {46, 63, 164, 65, 8710}) {
        const zan::CImage* glyph = font->getImage(slot);
        ASSERT_NE(glyph, nullptr) << file << " slot " << slot;
        ASSERT_EQ(glyph->layers.count(), 1);
        const zan::CImageLayer& layer = glyph->layers[0];
        EXPECT_EQ(layer.bytesPerPixel, 1);
        EXPECT_EQ(layer.encoded, 0);
        EXPECT_EQ(layer.scale, 2.0);
        EXPECT_EQ(layer.colorSlot, 0);
        EXPECT_GT(layer.advance, 0.0) << file << " slot " << slot;
        EXPECT_LT(layer.offsetY, 0) << "glyphs stand on the baseline";
      }
      EXPECT_GT(font->ascent, font->fontHeight);
      EXPECT_GT(font->descent, 0.0);

      // Written again, a loaded font gives the generated file's bytes.
      zan::CByteBuffer rewritten;
      // Saving a loaded font must reproduce the generated file byte for byte, so both reading and
      // writing are checked.
      ASSERT_EQ(zantest::firstLine(font->saveToBuffer(rewritten)), "");
      std::ifstream in(std::string(ZAN_FONT_DIR) + "/" + file, std::ios::binary);
      const std::string generated{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      EXPECT_EQ(std::string(rewritten.chars(), rewritten.size()), generated) << file;
    }
  }
  // The regular text font holds the metrics of the text layout's example.
  const zan::CFont* base = dynamic_cast<zan::CFontObject*>(fonts->findChild(zan::CString("base")))->getFont(Style::kRegular);
  // These values are exact in binary, so exact equality is safe.
  EXPECT_EQ(base->ascent, 14.5);
  EXPECT_EQ(base->descent, 3.25);
  EXPECT_EQ(base->thirdMetric, 3.0);
  EXPECT_EQ(base->fontHeight, 10.5);
}

} // namespace
