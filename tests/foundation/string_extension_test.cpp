#include "foundation/string_extension.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace Korvane {
namespace {

using Dictionary = std::map<std::string, std::string>;

TEST(StringExntensionXml, LeafElementsByName) {
  struct Case { const char* xml; Dictionary out; };
  const std::vector<Case> cases = {
      {"<root><item>a</item><item>b</item><item>c</item></root>",
       {{"item", "a"}, {"item_0", "b"}, {"item_1", "c"}}},
      {"<root><a>1</a><group><b>2</b><c/></group><d> spaced </d></root>",
       {{"a", "1"}, {"b", "2"}, {"c", ""}, {"d", " spaced "}}},
      // An element literally named like a generated key pushes the next repeat further on.
      {"<r><k>1</k><k_0>2</k_0><k>3</k></r>", {{"k", "1"}, {"k_0", "2"}, {"k_1", "3"}}},
      // Local names only; entities and CDATA are decoded.
      {"<p:r xmlns:p=\"urn:x\"><p:name>A &amp; B</p:name><x><![CDATA[<raw>]]></x></p:r>",
       {{"name", "A & B"}, {"x", "<raw>"}}},
      // A document that is a single leaf is itself the entry.
      {"<?xml version=\"1.0\"?><only>value</only>", {{"only", "value"}}},
      // Comments inside a leaf are not text.
      {"<r><v>ab<!-- note -->cd</v></r>", {{"v", "abcd"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(StringExntension::XmlToDictionary(c.xml), c.out) << c.xml;
}

TEST(StringExntensionXml, UnparsableTextThrowsTheParserMessage) {
  for (const char* bad : {"<root><a></root>", "", "not xml at all", "<a></b>"}) {
    try {
      StringExntension::XmlToDictionary(bad);
      ADD_FAILURE() << "no exception for \"" << bad << "\"";
    } catch (const std::invalid_argument& error) {
      EXPECT_STRNE(error.what(), "") << bad;
    }
  }
  try {
    StringExntension::XmlToDictionary("<root><a></root>");
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Start-end tags mismatch");
  }
}

}  // namespace
}  // namespace Korvane
