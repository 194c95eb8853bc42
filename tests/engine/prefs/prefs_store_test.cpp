/*
 * Tests the PrefsStore table alone, with no engine world and no files. Values are set under int,
 * float or string, read back through the three typed getters, and passed through ToJson and
 * FromJson as text. The main rule is that a type is part of the value: a getter of another type
 * gives its default, and the JSON form has to keep the difference. The last tests feed FromJson
 * text that it must reject whole, and then text in which only some entries are usable.
 */
#include "engine/prefs/prefs_store.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using engine::PrefsStore;

TEST(PrefsStoreTest, ReadsGiveTheStoredValueOnlyForTheStoredType) {
  PrefsStore store;
  store.SetInt("LoginMethod", 3);
  store.SetFloat("MusicVolume", 0.25f);
  store.SetString("AutoLoginID", "alice");
  store.SetString("Empty", "");

  struct Case {
    const char* key;
    bool has;
    int asInt;           // GetInt(key, -7)
    float asFloat;       // GetFloat(key, -7.5f)
    std::string asText;  // GetString(key, "dflt")
  };
  // Each key is read through all three getters, so a stored 3 must give -7.5 and "dflt" through
  // the other two, never a converted 3.0 or "3".
  const std::vector<Case> cases = {
      {"LoginMethod", true, 3, -7.5f, "dflt"},
      {"MusicVolume", true, -7, 0.25f, "dflt"},
      {"AutoLoginID", true, -7, -7.5f, "alice"},
      {"Empty", true, -7, -7.5f, ""},
      {"Missing", false, -7, -7.5f, "dflt"},
      {"loginmethod", false, -7, -7.5f, "dflt"},  // keys are case-sensitive
      {"LoginMethod ", false, -7, -7.5f, "dflt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(store.HasKey(c.key), c.has);
    EXPECT_EQ(store.GetInt(c.key, -7), c.asInt);
    EXPECT_EQ(store.GetFloat(c.key, -7.5f), c.asFloat);
    EXPECT_EQ(store.GetString(c.key, "dflt"), c.asText);
  }
  // The defaults of the defaults.
  EXPECT_EQ(store.GetInt("Missing"), 0);
  EXPECT_EQ(store.GetFloat("Missing"), 0.0f);
  EXPECT_EQ(store.GetString("Missing"), "");
}

TEST(PrefsStoreTest, SetReplacesValueAndTypeAndDeleteRemovesOnlyThatKey) {
  PrefsStore store;
  store.SetInt("Resoultion", 1);
  store.SetInt("Resolution", 2);
  // The key now holds only the float; the int 1 is gone, not kept beside it.
  store.SetFloat("Resoultion", 1.5f);

  EXPECT_EQ(store.GetInt("Resoultion", -1), -1);
  EXPECT_EQ(store.GetFloat("Resoultion", -1.0f), 1.5f);
  EXPECT_EQ(store.GetInt("Resolution", -1), 2);

  // The result tells whether the key was there, so the second delete of the same key gives false.
  EXPECT_TRUE(store.DeleteKey("Resoultion"));
  EXPECT_FALSE(store.DeleteKey("Resoultion"));
  EXPECT_FALSE(store.HasKey("Resoultion"));
  EXPECT_EQ(store.GetInt("Resolution", -1), 2);

  store.DeleteAll();
  EXPECT_TRUE(store.empty());
  EXPECT_FALSE(store.HasKey("Resolution"));
}

// Every value must come back exactly, whatever its form, through the JSON text.
TEST(PrefsStoreTest, ValuesSurviveTheJsonFormExactly) {
  // JSON numbers have no infinity or NaN, so those need another form in the text. The smallest,
  // largest and next-after-one values show any digit lost on the way.
  const std::vector<float> floats = {
      0.0f, -0.0f, 0.5f, 0.1f, 1.0f, -3.25f, 1e20f, 123456789.0f,
      std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
      std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
      std::nextafter(1.0f, 2.0f),
      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
      std::numeric_limits<float>::quiet_NaN(),
      std::bit_cast<float>(std::uint32_t{0x7fc01234}),  // NaN with a payload
  };
  const std::vector<int> ints = {0, 1, -1, std::numeric_limits<int>::max(),
                                 std::numeric_limits<int>::min()};
  const std::vector<std::string> texts = {
      "", "plain", "quote \" backslash \\ slash /", "line\nbreak\ttab",
      std::string("nul\0inside", 10), "Ünïcødé 名前 🎯",
      R"({"walkZone":{"x":0.25},"controls":[1,2]})",
  };

  PrefsStore store;
  // The prefixes f, i and s keep the three groups apart, since a repeated key would replace the
  // earlier value.
  for (size_t i = 0; i < floats.size(); ++i) store.SetFloat("f" + std::to_string(i), floats[i]);
  for (size_t i = 0; i < ints.size(); ++i) store.SetInt("i" + std::to_string(i), ints[i]);
  for (size_t i = 0; i < texts.size(); ++i) store.SetString("s" + std::to_string(i), texts[i]);
  // The explicit length keeps the NUL and what follows it in the key. The empty key below is an
  // ordinary key as well.
  store.SetInt(std::string("key\0with nul", 12), 5);
  store.SetInt("", 6);

  PrefsStore loaded;
  std::string error;
  ASSERT_TRUE(loaded.FromJson(store.ToJson(), &error)) << error;
  EXPECT_EQ(loaded.size(), store.size());

  for (size_t i = 0; i < floats.size(); ++i) {
    std::string key = "f" + std::to_string(i);
    // Bits are compared because == would not do: NaN differs from itself, and -0.0 equals 0.0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(loaded.GetFloat(key, 42.0f)),
              std::bit_cast<std::uint32_t>(floats[i]))
        << key << " = " << floats[i];
    EXPECT_EQ(loaded.GetInt(key, 42), 42) << key;  // still a float, not an int
  }
  for (size_t i = 0; i < ints.size(); ++i) {
    std::string key = "i" + std::to_string(i);
    EXPECT_EQ(loaded.GetInt(key, 42), ints[i]) << key;
    EXPECT_EQ(loaded.GetFloat(key, 42.0f), 42.0f) << key;  // still an int
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(loaded.GetString("s" + std::to_string(i), "?"), texts[i]) << i;
  }
  EXPECT_EQ(loaded.GetInt(std::string("key\0with nul", 12)), 5);
  EXPECT_EQ(loaded.GetInt(""), 6);
}

TEST(PrefsStoreTest, WholeNumberFloatsAndIntsKeepTheirTypesInTheText) {
  PrefsStore store;
  store.SetFloat("Sensitivity", 5.0f);
  store.SetInt("Framerate", 5);
  store.SetString("Resoultion", "1280x720");
  // The exact text is fixed: keys in sorted order, not the order they were set, two spaces of
  // indent and a final newline. The float keeps its ".0", the only thing that tells it from the
  // int 5 on reading.
  EXPECT_EQ(store.ToJson(),
            "{\n"
            "  \"Framerate\": 5,\n"
            "  \"Resoultion\": \"1280x720\",\n"
            "  \"Sensitivity\": 5.0\n"
            "}\n");
}

TEST(PrefsStoreTest, BadTextLeavesTheTableEmpty) {
  // Some of these, such as "42" and "null", are valid JSON, but the top level has to be an object.
  const std::vector<std::string> bad = {
      "", "   ", "{", "{\"a\": 1,}", "not json", "[1, 2]", "\"text\"", "42", "null",
      std::string("{\"a\"\0: 1}", 9), "{\"a\": \"\xff\"}",
  };
  for (const auto& text : bad) {
    PrefsStore store;
    // An entry from before the load, to show that a failed load empties the store instead of
    // keeping the old table.
    store.SetInt("before", 1);
    std::string error;
    EXPECT_FALSE(store.FromJson(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_TRUE(store.empty()) << text;
  }
}

TEST(PrefsStoreTest, EntriesOfUnknownFormAreSkippedAndTheRestLoad) {
  PrefsStore store;
  // Not a count the load could give here, so a skipped that was never written would show.
  size_t skipped = 99;
  // Four entries load and eight are skipped. 2147483648 is one past the largest int and is
  // dropped, not turned into a float; 4294967296 is one past what 32 bits hold. 1e3 has no point
  // but still loads as a float.
  ASSERT_TRUE(store.FromJson(R"({
      "int": 7, "float": 2.5, "text": "t", "exponent": 1e3,
      "null": null, "bool": true, "array": [1], "object": {"a": 1},
      "tooBig": 2147483648, "tooSmall": -2147483649,
      "badBits": {"floatBits": -1}, "hugeBits": {"floatBits": 4294967296}
  })",
                             nullptr, &skipped));
  EXPECT_EQ(skipped, 8u);
  EXPECT_EQ(store.size(), 4u);
  EXPECT_EQ(store.GetInt("int"), 7);
  EXPECT_EQ(store.GetFloat("float"), 2.5f);
  EXPECT_EQ(store.GetFloat("exponent"), 1000.0f);
  EXPECT_EQ(store.GetString("text"), "t");
  EXPECT_FALSE(store.HasKey("null"));
}

}  // namespace
