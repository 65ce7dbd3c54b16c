/*
 * Checks that each tag and template type in the product's definition documents names a registered
 * type or template. compiled() decodes the binary files the build wrote, and authored() turns
 * inline text into the same decoded form by parsing, encoding and decoding it.
 * DefinitionTagCheck::run takes each document name with its tree and returns one line per problem.
 */
#include "tests/product/registry/DefinitionTagCheck.h"
#include "tests/product/registry/ProductTypesWorld.h"
#include "tools/definitions/DefinitionBinary.h"
#include "tools/definitions/DefinitionText.h"

#include <fstream>
#include <iterator>

namespace {

class DefinitionTags : public zantest::ProductTypesWorld
{
protected:
  // Failures here are only recorded (EXPECT, not ASSERT); an unreadable file comes back as an
  // empty node, which the test's non-empty checks catch.
  static zandef::DefinitionNode compiled(const char* path)
  {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    // The extra parentheses keep the declaration from being read as a function.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    zandef::DefinitionNode top;
    std::string error;
    EXPECT_TRUE(zandef::decodeDefinition(bytes.data(), bytes.size(), top, error)) << path << ": " << error;
    return top;
  }

  // An authored document passed through the compiled form, as the build does.
  static zandef::DefinitionNode authored(const char* text)
  {
    zandef::DefinitionNode parsed;
    std::string error;
    EXPECT_TRUE(zandef::parseDefinitionText(text, "fixture.xml", parsed, error)) << error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(zandef::encodeDefinition(parsed, "fixture.xml", bytes, error)) << error;
    zandef::DefinitionNode top;
    EXPECT_TRUE(zandef::decodeDefinition(bytes.data(), bytes.size(), top, error)) << error;
    return top;
  }
};

// The product's documents as the build compiled them.
TEST_F(DefinitionTags, EveryTagOfTheProductsDocumentsHasACreator)
{
  const zandef::DefinitionNode shared = compiled(ZAN_SHARED_DATA);
  const zandef::DefinitionNode editor = compiled(ZAN_USER_INTERFACE);
  // Guards against an empty document, where no problem would be found and the test would pass for
  // nothing.
  ASSERT_FALSE(shared.children.empty());
  ASSERT_FALSE(editor.children.empty());
  const std::vector<std::string> problems =
      zantest::DefinitionTagCheck::run({{"SharedData.xml", &shared}, {"UserInterface.xml", &editor}});
  for (const std::string& problem : problems)
    ADD_FAILURE() << problem << " makes a plain object: no type or template of that name";
}

TEST_F(DefinitionTags, MisspeltTagsAndTemplateTypesAreNamedWithTheirPath)
{
  const zandef::DefinitionNode shared = authored(R"(<zan:definition>
  <template zan:name="ui:gain-knob" zan:type="ui:knob"/>
  <template zan:name="ui:typo-template" zan:type="ui:knbo"/>
</zan:definition>)");
  const zandef::DefinitionNode editor = authored(R"(<zan:definition>
  <ui:view zan:name="ui">
    <ui:view zan:name="main">
      <ui:knbo zan:name="gain"/>
      <ui:gain-knob zan:name="mix"/>
      <content zan:name="text"><ui:textview-br/></content>
      <ui:control-surface zan:name="eq"><ui:cs-point/></ui:control-surface>
      <core:object><ui:typo-template zan:name="deep"/></core:object>
    </ui:view>
  </ui:view>
</zan:definition>)");
  const std::vector<std::string> problems =
      zantest::DefinitionTagCheck::run({{"SharedData.xml", &shared}, {"UserInterface.xml", &editor}});
  // Paths join zan:name values with dots, and an unnamed element appears as <tag>. Tags that
  // exist, including ui:gain-knob through its template, are not reported.
  EXPECT_EQ(problems, (std::vector<std::string>{"SharedData.xml: template type 'ui:knbo' at ui:typo-template",
                                                "UserInterface.xml: tag 'ui:knbo' at ui.main.gain",
                                                "UserInterface.xml: tag 'ui:typo-template' at ui.main.<core:object>.deep"}));
}

} // namespace
