// The host side of definition documents: the authored text, the compiler's
// errors and limits, and the dumper's way back to text.

#include "tools/definitions/DefinitionBinary.h"
#include "tools/definitions/DefinitionText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using zandef::DefinitionNode;

namespace {

std::string readFile(const char* path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string compileError(const std::string& text)
{
  DefinitionNode top;
  std::vector<uint8_t> bytes;
  std::string error;
  if (zandef::parseDefinitionText(text, "doc.xml", top, error) && zandef::encodeDefinition(top, "doc.xml", bytes, error))
    return "";
  return error;
}

std::string roundTrip(const std::vector<uint8_t>& bytes)
{
  DefinitionNode top;
  std::string error;
  EXPECT_TRUE(zandef::decodeDefinition(bytes.data(), bytes.size(), top, error)) << error;
  return zandef::printDefinitionText(top);
}

} // namespace

// The build's output, dumped, gives the source back; compiling the dump gives
// the same bytes.
TEST(DefinitionTools, CompiledDocumentDumpsToItsSource)
{
  const std::string source = readFile(ZAN_TEST_DEFINITION_SOURCE);
  const std::string compiled = readFile(ZAN_TEST_DEFINITION_COMPILED);
  ASSERT_FALSE(compiled.empty());
  DefinitionNode parsed;
  std::string error;
  ASSERT_TRUE(zandef::parseDefinitionText(source, "Definitions.xml", parsed, error)) << error;
  const std::vector<uint8_t> bytes(compiled.begin(), compiled.end());
  const std::string dumped = roundTrip(bytes);
  EXPECT_EQ(dumped, zandef::printDefinitionText(parsed));

  DefinitionNode again;
  std::vector<uint8_t> recompiled;
  ASSERT_TRUE(zandef::parseDefinitionText(dumped, "dump.xml", again, error)) << error;
  ASSERT_TRUE(zandef::encodeDefinition(again, "dump.xml", recompiled, error)) << error;
  EXPECT_EQ(recompiled, bytes);
}

// Names and values the plain form cannot carry go through the element forms
// and come back unchanged, in order.
TEST(DefinitionTools, OddNamesAndValuesSurviveTheTextForm)
{
  DefinitionNode top;
  top.attributes = {{"a", "x"}, {"b#1", "tab\there\nline \"q\" <&>"}, {"c", ""}, {"zan:name", "reserved"}};
  DefinitionNode child;
  child.tag = "odd tag";
  child.name = "n";
  child.deferred = false;
  DefinitionNode deferredOddly;
  deferredOddly.tag = "content";
  deferredOddly.name = "t";
  deferredOddly.deferred = true;
  deferredOddly.type = "";
  DefinitionNode notDeferred;
  notDeferred.tag = "template";
  notDeferred.name = "plain";
  top.children = {child, deferredOddly, notDeferred};

  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(zandef::encodeDefinition(top, "t", bytes, error)) << error;
  const std::string text = roundTrip(bytes);
  DefinitionNode parsed;
  ASSERT_TRUE(zandef::parseDefinitionText(text, "t", parsed, error)) << error << "\n" << text;
  std::vector<uint8_t> again;
  ASSERT_TRUE(zandef::encodeDefinition(parsed, "t", again, error)) << error;
  EXPECT_EQ(again, bytes) << text;
}

// The string table: index 0 the empty text, indices in the order a reader
// meets the texts, the texts themselves packed in byte order.
TEST(DefinitionTools, StringTableIndicesFollowFirstUseTextsLieInByteOrder)
{
  DefinitionNode top;
  top.attributes = {{"zeta", "b"}, {"alpha", "zeta"}};
  DefinitionNode child;
  child.tag = "ui:knob";
  child.name = "Knob";
  child.deferred = true;
  child.type = "core:object";
  child.attributes = {{"\xC3\xA9t\xC3\xA9", "alpha"}};
  top.children = {child};
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(zandef::encodeDefinition(top, "t", bytes, error)) << error;

  auto u32 = [&](size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
  };
  const std::vector<std::string> firstUse = {"", "zeta", "b", "alpha", "ui:knob", "Knob", "core:object", "\xC3\xA9t\xC3\xA9"};
  ASSERT_EQ(u32(0), firstUse.size());
  const size_t block = 8;
  std::vector<std::pair<uint32_t, std::string>> byOffset;
  size_t sizes = 0;
  for (size_t i = 0; i < firstUse.size(); ++i) {
    const uint32_t offset = u32(block + 4 * i);
    const char* at = reinterpret_cast<const char*>(bytes.data() + block + offset);
    EXPECT_EQ(std::string(at), firstUse[i]) << i;
    byOffset.emplace_back(offset, at);
    sizes += firstUse[i].size() + 1;
  }
  EXPECT_EQ(u32(4), 4 * firstUse.size() + sizes);
  std::sort(byOffset.begin(), byOffset.end());
  uint32_t expected = uint32_t(4 * firstUse.size());
  for (size_t i = 0; i < byOffset.size(); ++i) {
    EXPECT_EQ(byOffset[i].first, expected) << byOffset[i].second;
    if (i > 0) {
      EXPECT_LT(byOffset[i - 1].second, byOffset[i].second);
    }
    expected += uint32_t(byOffset[i].second.size() + 1);
  }
}

TEST(DefinitionTools, MalformedSourcesAreReportedWithFileAndLine)
{
  const struct
  {
    const char* text;
    const char* expected;
  } cases[] = {
      {"<zan:definition>\n  <a zan:name=\"x\">\n  </b>\n</zan:definition>\n", "doc.xml:3: error: malformed XML"},
      {"<other/>\n", "doc.xml:1: error: the root element must be"},
      {"<zan:definition>\n\n  <template zan:name=\"t\"/>\n</zan:definition>", "doc.xml:3: error: a template needs zan:type"},
      {"<zan:definition>\n  <a zan:type=\"x\"/>\n</zan:definition>", "doc.xml:2: error: zan:type belongs on templates"},
      {"<zan:definition>\n  <a zan:nmae=\"x\"/>\n</zan:definition>", "doc.xml:2: error: unknown reserved attribute"},
      {"<zan:definition>\n  <a>\n    text\n  </a>\n</zan:definition>", "doc.xml:2: error: text inside an element"},
      {"<zan:definition>\n\n\n  <zan:thing/>\n</zan:definition>", "doc.xml:4: error: unknown reserved element"},
      {"<zan:definition>\n  <zan:attr name=\"a\"/>\n</zan:definition>", "doc.xml:2: error: <zan:attr> takes"},
  };
  for (const auto& c : cases) {
    const std::string error = compileError(c.text);
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.text << "\n=> " << error;
  }
}

// The widths of the precompiled form: 65,536 strings, 65,535 attributes and
// 65,535 children per node; one more is refused at the node that crossed.
TEST(DefinitionTools, LimitsOfTheFormAreEnforced)
{
  auto document = [](int attributes, int children, int distinct) {
    std::string text = "<zan:definition>\n<a";
    for (int i = 0; i < attributes; ++i)
      text += i < distinct ? " a" + std::to_string(i) + "=\"v" + std::to_string(i) + "\""
                           : " a" + std::to_string(i % 1000) + "=\"v\"";
    text += ">\n";
    for (int i = 0; i < children; ++i)
      text += "<c/>\n";
    return text + "</a>\n</zan:definition>\n";
  };
  // Repeated names keep the string count low where it is not under test.
  EXPECT_EQ(compileError(document(65535, 0, 0)), "");
  EXPECT_EQ(compileError(document(65536, 0, 0)).rfind("doc.xml:2: error: more than 65535 attributes", 0), 0u);
  EXPECT_EQ(compileError(document(0, 65535, 0)), "");
  EXPECT_EQ(compileError(document(0, 65536, 0)).rfind("doc.xml:65538: error: more than 65535 children", 0), 0u);
  // 2 + 32767 names and 32767 values: 65536 strings with the empty one and "v".
  EXPECT_EQ(compileError(document(32767, 0, 32767)), "");
  EXPECT_EQ(compileError(document(32768, 0, 32768)).rfind("doc.xml:2: error: more than 65536 different strings", 0), 0u);
}

TEST(DefinitionTools, DamagedBinariesAreRefused)
{
  DefinitionNode top;
  top.attributes = {{"a", "b"}};
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(zandef::encodeDefinition(top, "t", bytes, error));
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    DefinitionNode decoded;
    EXPECT_FALSE(zandef::decodeDefinition(bytes.data(), cut, decoded, error)) << cut;
  }
}
