// The earlier menus' helper library: the short number and time texts, the parsers that never
// throw, the digest and the object helpers.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../toolkit/toolkit_test_support.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "ui/legacy/utility.h"

namespace utilitytest {
namespace {

using namespace std::chrono_literals;
using F = Utility::FormatRelate;

TEST(UtilityFormat, CountsShortenByTheirSize) {
  struct Case {
    int32_t value;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{999, "999"},
                                         {0, "0"},
                                         {1234, "1.23K"},
                                         {1999, "1.99K"},
                                         {12345, "12.3K"},
                                         {123456, "123K"},
                                         {1234567, "1.23M"},
                                         {12345678, "12.3M"},
                                         {123456789, "123M"},
                                         {1500000000, "1.50B"},
                                         {-1500, "-1.50K"},
                                         {-999, "-999"},
                                         {INT32_MIN, "-2.14B"}})
    EXPECT_EQ(F::ValueToString(c.value), c.text) << c.value;
}

TEST(UtilityFormat, TimeSpansReadAsClockAndLetters) {
  struct Case {
    TimeSpan span;
    const char* clock;
    const char* letters;
  };
  const TimeSpan day = 24h;
  for (const Case& c : std::vector<Case>{{0s, "00", "0s"},
                                         {59s, "59", "59s"},
                                         {60s, "01:00", "1m 0s"},
                                         {61s, "01:01", "1m 1s"},
                                         {1h + 1s, "01:00:01", "1h 0m 1s"},
                                         {1h, "01:00:00", "1h 0m 0s"},
                                         // Whole hours go on counting past a day.
                                         {day + 2h + 3min + 4s, "26:03:04", "1d 2h 3m 4s"},
                                         {day, "24:00:00", "1d 0h 0m 0s"},
                                         {26h, "26:00:00", "1d 2h 0m 0s"}})
    EXPECT_EQ(std::make_pair(F::TimeSpanToString(c.span), F::TimeSpanToStringLetter(c.span)),
              std::make_pair(std::string(c.clock), std::string(c.letters)));
}

TEST(UtilityTime, APastCompletionShowsTheMessageWithAFullSlider) {
  engine::testing::Driver d;
  auto* slider = engine::GameObject::Create("Slider")->AddComponent<engine::Slider>();
  auto* text = engine::GameObject::Create("Text")->AddComponent<engine::Text>();
  const DateTime now = std::chrono::system_clock::now();
  EXPECT_EQ(Utility::TimeRelate::TimeGap(now - 5s, now), TimeSpan::zero());
  EXPECT_EQ(Utility::TimeRelate::SetTimeUI(slider, text, "Done", now - 5s, 10, now), TimeSpan::zero());
  EXPECT_EQ(text->text, "Done");
  EXPECT_EQ(slider->value(), 1);
  EXPECT_EQ(Utility::TimeRelate::SetTimeUI(slider, text, "Done", now + 150s, 10, now), TimeSpan(150s));
  EXPECT_EQ(text->text, "02:30");
  EXPECT_FLOAT_EQ(slider->value(), 0.75f);
  Utility::TimeRelate::SetTimeUI(nullptr, nullptr, "Done", now + 1s, 1, now);  // nothing to write
}

TEST(UtilityParse, MalformedTextYieldsNothingOrFalse) {
  engine::testing::Driver d;
  EXPECT_TRUE(Utility::TypeRelate::StringToBool("T"));
  EXPECT_FALSE(Utility::TypeRelate::StringToBool("F"));
  EXPECT_FALSE(Utility::TypeRelate::StringToBool("yes"));
  EXPECT_TRUE(toolkittest::HasLog(d, "Unable to convert value:[yes]"));
  auto v3 = Utility::TypeRelate::StringToVector3("1,2.5,-3");
  ASSERT_TRUE(v3.has_value());
  EXPECT_EQ(v3->y, 2.5f);
  EXPECT_EQ(v3->z, -3);
  auto v2 = Utility::TypeRelate::StringToVector2("4, 5,6");
  ASSERT_TRUE(v2.has_value());
  EXPECT_EQ(v2->y, 5);
  for (const char* bad : {"", "1", "1,", "a,b", "1,2x", ",", "1e99999,2"})
    EXPECT_FALSE(Utility::TypeRelate::StringToVector2(bad).has_value()) << bad;
  EXPECT_FALSE(Utility::TypeRelate::StringToVector3("1,2").has_value());
}

TEST(UtilityOther, DigestsAddressesAndColours) {
  EXPECT_EQ(Utility::SecureRelate::MD5Type("abc", false, false), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Utility::SecureRelate::MD5Type("abc", true, true), "3CD24FB0D6963F7D");
  EXPECT_TRUE(Utility::OtherRelate::IsUrl("https://example.com/a/b?x=1&y=%20"));
  EXPECT_TRUE(Utility::OtherRelate::IsUrl("http://a-b.c"));
  EXPECT_FALSE(Utility::OtherRelate::IsUrl("ftp://example.com"));
  EXPECT_FALSE(Utility::OtherRelate::IsUrl("https://example"));
  EXPECT_FALSE(Utility::OtherRelate::IsUrl("https://a." + std::string(100000, 'a'))) << "no crash on a long text";
  EXPECT_EQ(Utility::SystemRelate::LogServer("x"), "<color=fuchsia>x</color>");
  EXPECT_EQ(F::FixedPoint(9.87654, 3), "9.877");
  EXPECT_EQ(F::FixedPoint(-2, 3), "-2");
  EXPECT_EQ(F::FixedPoint(-0.0001, 3), "0");
  std::map<std::string, int> dictionary{{"a", 1}};
  Utility::Program::RenameKey(dictionary, std::string("a"), std::string("b"));
  EXPECT_EQ(dictionary, (std::map<std::string, int>{{"b", 1}}));
}

TEST(UtilityTransforms, LookAt2DTurnsByTheAngleLessTheFacing) {
  using T = Utility::TransformRelate;
  EXPECT_NEAR(T::LookAt2DAngle({0, 0}, {0, 1}, T::FacingDirection::RIGHT).z, 90, 1e-3);
  EXPECT_NEAR(T::LookAt2DAngle({0, 0}, {0, 1}, T::FacingDirection::DOWN).z, 0, 1e-3);
  EXPECT_NEAR(T::LookAt2DAngle({1, 1}, {0, 1}, T::FacingDirection::UP).z, 270, 1e-3);  // 180 - 270, wrapped
  EXPECT_EQ(T::ChangeVector3({1, 2, 3}, std::nullopt, 5.0f).y, 5);
  EXPECT_EQ(T::Vector3Abs({-1, 2, -3}).z, 3);
}

TEST(UtilityObjects, OneActiveSearchAndLayers) {
  engine::testing::Driver d;
  auto* root = engine::GameObject::Create("Root");
  auto* a = engine::GameObject::Create("TabA", root->transform());
  auto* b = engine::GameObject::Create("TabB", root->transform());
  auto* leaf = engine::GameObject::Create("Leaf", b->transform());
  int called = 0;
  EXPECT_EQ(Utility::GameObjectRelate::SetObjectArrayOneActive({a, b}, -1, [&] { ++called; }), nullptr);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
  EXPECT_EQ(called, 1);
  EXPECT_EQ(Utility::GameObjectRelate::SetObjectArrayOneActive({a, b}, 1, nullptr), b);
  EXPECT_TRUE(b->activeSelf());
  EXPECT_EQ(Utility::GameObjectRelate::SearchChild(root->transform(), "Leaf"), leaf->transform());
  EXPECT_EQ(Utility::GameObjectRelate::SearchChildsPartName(root->transform(), "Tab").size(), 2u);
  Utility::GameObjectRelate::SetLayerRecursively(root, 5);
  EXPECT_EQ(leaf->layer(), 5);
  auto* made = Utility::GameObjectRelate::InstantiateGameObject(b, "Made");
  EXPECT_EQ(made->transform()->parent(), b->transform());
  EXPECT_EQ(made->layer(), 5);
}

}  // namespace
}  // namespace utilitytest
