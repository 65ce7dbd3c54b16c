// Loading precompiled definition data into object trees and replaying
// run-time templates.

#include "tests/core/ObjectTestUtil.h"

#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/Core/Objects/XMLDeferredNode.h"
#include "Sources/Core/Objects/XMLStringTable.h"
#include "tools/definitions/DefinitionBinary.h"
#include "tools/definitions/DefinitionText.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace zan {
extern const CResourceRow gDefinitionTestResources[];
}

using zan::CError;
using zan::CObject;
using zan::CString;
using zandef::DefinitionNode;
using zantest::firstLine;
using zantest::text;

namespace {

std::vector<std::string> gLog;

// Records its init slots and its attribute handlers, in call order.
struct Probe : CObject
{
  static CObject* createObject() { return createInPool<Probe>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    CObject::initObjectClass(record);
    for (const char* name : {"a", "b", "c", "d"})
      record->attrHandlers.bind(name, [](CObject* o, zan::CAttrValue& v) -> CError* {
        const std::string n = text(o->getName());
        gLog.push_back("handler " + text(v.getString()) + " children " + std::to_string(o->children.count()));
        (void)n;
        return nullptr;
      });
  }
  CError* init() override
  {
    gLog.push_back("init " + text(getName()));
    return CObject::init();
  }
  CError* initAttrs() override
  {
    gLog.push_back("initAttrs " + text(getName()));
    return CObject::initAttrs();
  }
  CError* initChilds() override
  {
    gLog.push_back("initChilds " + text(getName()) + " children " + std::to_string(children.count()));
    return CObject::initChilds();
  }
};

// Fails its init: the third child of a node in the failure test.
struct Failing : CObject
{
  static CObject* createObject() { return createInPool<Failing>(); }
  CError* init() override { return ZAN_ERROR_NEW(getFullName(), "@zanstr_Failing_init_Test Refused."); }
};

const zan::CCreatorEntry kTypes[] = {
    {"test:failing", &Failing::createObject, nullptr},
    {"test:probe", &Probe::createObject, &Probe::initObjectClass},
    {nullptr, nullptr, nullptr},
};

std::string hex(const uint8_t* p, uint32_t n)
{
  std::string out;
  char b[4];
  for (uint32_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    out += b;
  }
  return out;
}

// Everything a load leaves in a tree, templates with their stored bodies.
void dump(CObject* o, std::string& out, int depth)
{
  out += std::string(size_t(depth) * 2, ' ') + text(o->tag) + " '" + text(o->getName()) + "' state " +
         std::to_string(o->initState);
  for (auto& node : o->attributes)
    out += " " + text(node.key) + "=" + text(node.value.getString());
  if (o->templateBody) {
    auto* body = static_cast<zan::CXMLDeferredNode*>(o->templateBody.get());
    out += " body " + text(body->getTypeString()) + " " + hex(body->body(), body->length());
  }
  for (auto& node : o->templates)
    out += " template " + text(node.key) + "->" + text(node.value->getFullName());
  out += "\n";
  for (CObject* child : o->children)
    dump(child, out, depth + 1);
}

DefinitionNode templateNode(const char* name, const char* type)
{
  DefinitionNode node;
  node.tag = "template";
  node.name = name;
  node.deferred = true;
  node.type = type;
  return node;
}

// The dump with the loading object's name replaced.
std::string renamed(std::string dumped, const std::string& name)
{
  for (size_t at = dumped.find(name); at != std::string::npos; at = dumped.find(name, at))
    dumped.replace(at, name.size(), "x");
  return dumped;
}

std::string dumpOf(CObject* o)
{
  std::string out;
  dump(o, out, 0);
  return out;
}

class DefinitionData : public zantest::ObjectWorld
{
protected:
  static void SetUpTestSuite() { zan::registerResourceTable(zan::gDefinitionTestResources); }

  void SetUp() override
  {
    ObjectWorld::SetUp();
    gLog.clear();
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kTypes)), "");
  }

  void TearDown() override
  {
    for (const std::string& name : mResources)
      zan::gResourceMap.removeKey(CString(name.c_str()));
    ObjectWorld::TearDown();
  }

  // Compiles text in-process and embeds it under `name`.
  void embed(const std::string& name, const std::string& source)
  {
    DefinitionNode top;
    std::string error;
    ASSERT_TRUE(zandef::parseDefinitionText(source, name, top, error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(zandef::encodeDefinition(top, name, bytes, error)) << error;
    embedBytes(name, bytes);
  }

  void embedBytes(const std::string& name, const std::vector<uint8_t>& bytes)
  {
    mBlobs.push_back(bytes);
    mResources.push_back(name);
    zan::gResourceMap.findOrAdd(CString(name.c_str()))->value =
        zan::CResourceData{mBlobs.back().data(), uint32_t(mBlobs.back().size())};
  }

  std::vector<std::vector<uint8_t>> mBlobs;
  std::vector<std::string> mResources;
};

// The build's document: the embedded copy (read in place) and the compiled
// file (read into a buffer) give the same tree.
TEST_F(DefinitionData, EmbeddedAndFileLoadsGiveTheSameTree)
{
  CObject* fromResource = add(root, "resource");
  CObject* fromFile = add(root, "file");
  ASSERT_EQ(firstLine(fromResource->loadXMLData("Definitions.xml", true)), "");
  ASSERT_EQ(firstLine(fromFile->loadXMLData(ZAN_TEST_DEFINITION_COMPILED, true)), "");

  const std::string a = renamed(dumpOf(fromResource), "resource");
  const std::string b = renamed(dumpOf(fromFile), "file");
  EXPECT_EQ(a, b);
  EXPECT_NE(a.find("core:object 'project' state 4"), std::string::npos) << a;
  EXPECT_NE(a.find("label=Gr\xF6\xDF" "e & \"Ton\"\nsecond line"), std::string::npos) << a;

  auto* inPlace = static_cast<zan::CXMLDeferredNode*>(fromResource->findChild("plugin")->templateBody.get());
  auto* copied = static_cast<zan::CXMLDeferredNode*>(fromFile->findChild("plugin")->templateBody.get());
  EXPECT_TRUE(inPlace->isInPlace());
  EXPECT_FALSE(copied->isInPlace());
  EXPECT_EQ(copied->body(), copied->copy().data());

  // The load's log line names the resource and the object.
  bool logged = false;
  for (const std::string& line : console.lines)
    logged |= line.rfind("loadXMLData \"Definitions.xml\" init time: ", 0) == 0 &&
              line.find(" s @ ") != std::string::npos && line.find(" // resource") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(DefinitionData, EmptyAndFalseValuesAreNotSet)
{
  embed("values.xml", "<zan:definition><content zan:name=\"o\" empty=\"\" off=\"false\" caps=\"False\" "
                      "zero=\"0\" spaced=\"false \"/></zan:definition>");
  CObject* top = add(root, "top");
  ASSERT_EQ(firstLine(top->loadXMLData("values.xml", true)), "");
  CObject* o = top->findChild("o");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->attributes.find("empty"), nullptr);
  EXPECT_EQ(o->attributes.find("off"), nullptr);
  EXPECT_EQ(attr(o, "caps"), "False");
  EXPECT_EQ(attr(o, "zero"), "0");
  EXPECT_EQ(attr(o, "spaced"), "false ");
}

// A template object never runs init, reaches state 4 and sits in its
// parent's templates; a later one of the same name replaces the entry; the
// body is not applied to it. Ordinary nodes run all three slots.
TEST_F(DefinitionData, TemplatesAreKeptUnparsed)
{
  embed("templates.xml", R"(<zan:definition>
      <test:probe zan:name="holder">
        <template zan:name="t" zan:type="test:probe" a="1"><test:probe zan:name="inner"/></template>
        <template zan:name="t" zan:type="content"/>
        <test:probe zan:name="empty"/>
      </test:probe>
    </zan:definition>)");
  zan::CCreatorRegistry::reset();
  const zan::CCreatorEntry withTemplate[] = {
      {"template", &Probe::createObject, &Probe::initObjectClass},
      {"test:probe", &Probe::createObject, &Probe::initObjectClass},
      {nullptr, nullptr, nullptr},
  };
  zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
  ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(withTemplate)), "");
  CObject* top = add(root, "top");
  const uint32_t stateBefore = top->initState;
  gLog.clear();
  ASSERT_EQ(firstLine(top->loadXMLData("templates.xml", false)), "");
  EXPECT_EQ(top->initState, stateBefore); // callInit off: the top's slots do not run

  const std::vector<std::string> expected = {
      "init holder",        "initAttrs holder", "initAttrs t",         "initChilds t children 0",
      "initAttrs t#1",      "initChilds t#1 children 0", "init empty", "initAttrs empty",
      "initChilds empty children 0", "initChilds holder children 3"};
  EXPECT_EQ(gLog, expected);
  CObject* holder = top->findChild("holder");
  CObject* first = holder->findChild("t");
  CObject* second = holder->findChild("t#1");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->initState, CObject::kNodeRead);
  EXPECT_EQ(second->initState, CObject::kNodeRead);
  EXPECT_EQ(holder->findChild("empty")->initState, CObject::kNodeRead);
  EXPECT_TRUE(first->attributes.find("a") == nullptr);
  EXPECT_TRUE(first->children.isEmpty());
  ASSERT_NE(holder->templates.find("t#1"), nullptr);
  EXPECT_EQ(holder->templates.find("t#1")->value, second);
  EXPECT_EQ(holder->templates.find("t")->value, first);
}

// createChild from a template: caller's list, template attributes, scheme;
// the handlers queued by them (latest first); then the template's children;
// then initChilds.
TEST_F(DefinitionData, CreateChildReplaysInOrder)
{
  embed("replay.xml", R"(<zan:definition>
      <template zan:name="probe" zan:type="test:probe" a="template" b="template">
        <content zan:name="first"/>
        <template zan:name="nested" zan:type="content" depth="2"/>
      </template>
    </zan:definition>)");
  CObject* top = add(root, "top");
  ASSERT_EQ(firstLine(top->loadXMLData("replay.xml", true)), "");
  zan::CAttrList list;
  list.findOrInsert("a")->value.setText("list");
  list.findOrInsert("c")->value.setText("list");
  zan::CAttrList scheme;
  scheme.findOrInsert("b")->value.setText("scheme");
  scheme.findOrInsert("d")->value.setText("scheme");
  gLog.clear();
  Probe* made = nullptr;
  ASSERT_EQ(firstLine(top->createChild(made, "probe", "p", true, &scheme, &list)), "");
  const std::vector<std::string> expected = {
      "init p",
      "initAttrs p",
      "handler scheme children 0", // d
      "handler scheme children 0", // b
      "handler list children 0",   // c
      "handler template children 0", // a
      "initChilds p children 2",
  };
  EXPECT_EQ(gLog, expected);
  EXPECT_EQ(attr(made, "a"), "template");
  EXPECT_EQ(attr(made, "b"), "scheme");
  EXPECT_EQ(attr(made, "c"), "list");
  EXPECT_EQ(attr(made, "d"), "scheme");
  EXPECT_EQ(text(made->tag), "test:probe");
  ASSERT_NE(made->findChild("first"), nullptr);
  CObject* nested = made->findChild("nested");
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(made->templates.find("nested")->value, nested);

  // The nested template replays from the same table.
  CObject* deeper = nullptr;
  ASSERT_EQ(firstLine(made->createChild(deeper, "nested", "n", true, nullptr, nullptr)), "");
  EXPECT_EQ(attr(deeper, "depth"), "2");
}

// A failure inside the third child keeps the first two and no third; the
// report starts with the cause and then passes up through the readers.
TEST_F(DefinitionData, FailureInTheThirdChildKeepsTheFirstTwo)
{
  embed("failing.xml", R"(<zan:definition>
      <content zan:name="one"/>
      <content zan:name="two"><content zan:name="inside"/></content>
      <content zan:name="three"><test:failing zan:name="bad"/></content>
      <content zan:name="four"/>
    </zan:definition>)");
  CObject* parent = add(root, "top");
  CError* report = parent->loadXMLData("failing.xml", true);
  ASSERT_NE(report, nullptr);
  const std::vector<std::string> lines = zantest::linesOf(report);
  CError::destroy(report);

  ASSERT_EQ(parent->children.count(), 2);
  EXPECT_EQ(text(parent->children[0]->getName()), "one");
  EXPECT_EQ(text(parent->children[1]->getName()), "two");
  EXPECT_EQ(parent->findChild("three"), nullptr);

  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Refused.");
  // Location lines, innermost first: the failing init, the readers of the
  // failing node, of the third child and of the loading object, the load.
  std::vector<std::string> contexts;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    ASSERT_NE(line.find("( "), std::string::npos) << line;
    const size_t slashes = line.find(" // ");
    contexts.push_back(slashes == std::string::npos ? "" : line.substr(slashes + 4));
  }
  const std::vector<std::string> order = {"top.three.bad", "top.three", "top"};
  size_t at = 0;
  for (const std::string& c : contexts)
    if (at < order.size() && c == order[at])
      ++at;
  EXPECT_EQ(at, order.size());
  EXPECT_NE(lines[1].find("DefinitionDataTest.cpp( "), std::string::npos);
  EXPECT_NE(lines.back().find("Sources/Core/Objects/ObjectDefinition.cpp( "), std::string::npos);
}

// Outside bytes: every count, index, length and offset is checked, and the
// report names the resource.
TEST_F(DefinitionData, DamagedDataIsRefusedAndNamed)
{
  DefinitionNode topNode;
  topNode.attributes = {{"k", "v"}};
  DefinitionNode t = templateNode("t", "content");
  t.attributes = {{"x", "y"}};
  topNode.children = {t};
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(zandef::encodeDefinition(topNode, "t", good, error));
  // Layout: count, block size, block, type word, then the node records.
  const size_t nodes = 8 + (size_t(good[4]) | size_t(good[5]) << 8) + 4;
  // The top's flag, A, one pair, C, the child's tag and name, its flag, its type.
  const size_t bodyLength = nodes + 1 + 2 + 4 + 2 + 4 + 1 + 2;

  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = good;
    for (size_t i = 0; i < bytes.size(); ++i)
      b[at + i] = bytes[i];
    return b;
  };
  const struct
  {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"string count", patched(0, {0xFF, 0xFF, 0x00, 0x00})},
      {"block size", patched(4, {0xF0, 0xFF, 0xFF, 0x7F})},
      {"negative block size", patched(4, {0x00, 0x00, 0x00, 0x80})},
      {"offset", patched(8 + 4, {0xFF, 0xFF, 0x00, 0x00})},
      {"attribute index", patched(nodes + 1 + 2, {0xFF, 0x00})},
      {"child count", patched(nodes + 1 + 2 + 4, {0x09, 0x00})},
      {"negative body length", patched(bodyLength, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"body length", patched(bodyLength, {0xFF, 0x00, 0x00, 0x00})},
      {"cut", std::vector<uint8_t>(good.begin(), good.end() - 3)},
      {"empty", {}},
  };
  ASSERT_LT(bodyLength + 4, good.size());
  embedBytes("good", good);
  CObject* check = add(root, "check");
  ASSERT_EQ(firstLine(check->loadXMLData("good", true)), "");

  for (const auto& c : cases)
    embedBytes(std::string("damaged ") + c.what, c.bytes);
  const uint64_t liveBefore = zan::CMemPool::countLiveBlocks();
  for (const auto& c : cases) {
    const std::string name = std::string("damaged ") + c.what;
    CObject* o = add(root, "o");
    CError* report = o->loadXMLData(name.c_str(), true);
    ASSERT_NE(report, nullptr) << c.what;
    const std::string first = text(report->lines()[0]);
    CError::destroy(report);
    if (!c.bytes.empty()) {
      EXPECT_NE(first.find("'" + name + "' is damaged"), std::string::npos) << first;
    }
    CObject::destroyObject(o);
  }
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), liveBefore);
}

// A template body whose own flag says "deferred" would make the object being
// made replay itself for ever: refused when it is replayed.
TEST_F(DefinitionData, SelfDeferredBodyIsRefusedOnReplay)
{
  DefinitionNode topNode;
  DefinitionNode t = templateNode("t", "content");
  topNode.children = {t};
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(zandef::encodeDefinition(topNode, "t", bytes, error));
  // The body's flag byte follows its u32 type word at the very end.
  const size_t flag = bytes.size() - 5;
  ASSERT_EQ(bytes[flag], 0);
  bytes[flag] = 1;
  embedBytes("self", bytes);
  CObject* top = add(root, "top");
  ASSERT_EQ(firstLine(top->loadXMLData("self", true)), "");
  CObject* made = nullptr;
  CError* report = top->createChild(made, "t", "x", true, nullptr, nullptr);
  ASSERT_NE(report, nullptr);
  EXPECT_NE(text(report->lines()[0]).find("itself a template"), std::string::npos);
  CError::destroy(report);
}

// Bodies read from a file are copied: up to 64 bytes inside the node.
TEST_F(DefinitionData, FileBodiesAreCopiedInlineUpTo64Bytes)
{
  for (const uint32_t want : {64u, 65u}) {
    DefinitionNode topNode;
    DefinitionNode t = templateNode("t", "content");
    // Body: type word 4 + flag 1 + A 2 + C 2, then 4 bytes per attribute
    // pair and 9 per child without attributes or children.
    uint32_t rest = want - (4 + 1 + 2 + 2);
    uint32_t childCount = 0;
    while ((rest - 9 * childCount) % 4 != 0)
      ++childCount;
    for (uint32_t i = 0; i < (rest - 9 * childCount) / 4; ++i)
      t.attributes.emplace_back("k", "v");
    for (uint32_t i = 0; i < childCount; ++i) {
      DefinitionNode c;
      c.tag = "content";
      c.name = "c";
      t.children.push_back(c);
    }
    topNode.children = {t};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(zandef::encodeDefinition(topNode, "t", bytes, error));
    const std::string path = ::testing::TempDir() + "body" + std::to_string(want) + ".bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    CObject* top = add(root, "top");
    ASSERT_EQ(firstLine(top->loadXMLData(path.c_str(), true)), "");
    auto* body = static_cast<zan::CXMLDeferredNode*>(top->findChild("t")->templateBody.get());
    EXPECT_EQ(body->length(), want);
    EXPECT_EQ(body->copy().isInline(), want <= 64);
    CObject::destroyObject(top);
    std::remove(path.c_str());
  }
}

} // namespace
