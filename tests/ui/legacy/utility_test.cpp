// The earlier menus' helper library: the short number and time texts, the parsers that never
// throw, the digest and the object helpers.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../toolkit/toolkit_test_support.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"
#include "ui/legacy/panel_framework.h"
#include "ui/legacy/utility.h"

namespace utilitytest {
namespace {

using namespace std::chrono_literals;
using F = Utility::FormatRelate;

// Long counts keep three digits and a letter for thousands, millions or billions. The rest is cut
// off and not rounded, so 1999 gives 1.99K and not 2.00K.
TEST(UtilityFormat, CountsShortenByTheirSize) {
  struct Case {
    int32_t value;
    const char* text;
  };
  // The last row matters most: the magnitude of INT32_MIN is 2147483648, one more than an int32_t
  // can hold, so the sign cannot be removed in 32 bits.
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

// The clock form leaves out leading units that are zero, down to bare seconds. The letter form
// starts at the largest unit present and then keeps the smaller ones even at zero, so 60s is
// "01:00" and "1m 0s".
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
  // The current time is taken once and passed to each call, so the expected values do not depend
  // on how fast the test runs.
  const DateTime now = std::chrono::system_clock::now();
  // A completion time already past gives a gap of zero and not -5s.
  EXPECT_EQ(Utility::TimeRelate::TimeGap(now - 5s, now), TimeSpan::zero());
  EXPECT_EQ(Utility::TimeRelate::SetTimeUI(slider, text, "Done", now - 5s, 10, now), TimeSpan::zero());
  EXPECT_EQ(text->text, "Done");
  EXPECT_EQ(slider->value(), 1);
  // The total of 10 is in minutes: 150s left of 600s is a quarter, so the slider stands at 1 -
  // 0.25 = 0.75.
  EXPECT_EQ(Utility::TimeRelate::SetTimeUI(slider, text, "Done", now + 150s, 10, now), TimeSpan(150s));
  EXPECT_EQ(text->text, "02:30");
  EXPECT_FLOAT_EQ(slider->value(), 0.75f);
  Utility::TimeRelate::SetTimeUI(nullptr, nullptr, "Done", now + 1s, 1, now);  // nothing to write
}

// The parsers report bad input through their result. The vector ones return an empty optional, and
// StringToBool returns false and logs the text it could not read.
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
  // A space before a number is accepted, and a two-part vector ignores the third part.
  auto v2 = Utility::TypeRelate::StringToVector2("4, 5,6");
  ASSERT_TRUE(v2.has_value());
  EXPECT_EQ(v2->y, 5);
  // These cover the empty text, a missing or empty part, letters, characters left over after a
  // number, a lone comma, and a number too large for a float.
  for (const char* bad : {"", "1", "1,", "a,b", "1,2x", ",", "1e99999,2"})
    EXPECT_FALSE(Utility::TypeRelate::StringToVector2(bad).has_value()) << bad;
  EXPECT_FALSE(Utility::TypeRelate::StringToVector3("1,2").has_value());
}

TEST(UtilityOther, DigestsAddressesAndColours) {
  // With both flags off the result is the full digest: 32 lower-case hexadecimal digits.
  EXPECT_EQ(Utility::SecureRelate::MD5Type("abc", false, false), "900150983cd24fb0d6963f7d28e17f72");
  // With both flags on, only the middle 16 digits are returned, in upper case. The first 8
  // (90015098) and the last 8 (28e17f72) are dropped.
  EXPECT_EQ(Utility::SecureRelate::MD5Type("abc", true, true), "3CD24FB0D6963F7D");
  EXPECT_TRUE(Utility::OtherRelate::IsUrl("https://example.com/a/b?x=1&y=%20"));
  EXPECT_TRUE(Utility::OtherRelate::IsUrl("http://a-b.c"));
  EXPECT_FALSE(Utility::OtherRelate::IsUrl("ftp://example.com"));
  EXPECT_FALSE(Utility::OtherRelate::IsUrl("https://example"));
  EXPECT_FALSE(Utility::OtherRelate::IsUrl("https://a." + std::string(100000, 'a'))) << "no crash on a long text";
  EXPECT_EQ(Utility::SystemRelate::LogServer("x"), "<color=fuchsia>x</color>");
  // The value is rounded to at most three decimals and trailing zeros are dropped, so -2 stays
  // "-2". A small negative that rounds to zero must read "0" and not "-0".
  EXPECT_EQ(F::FixedPoint(9.87654, 3), "9.877");
  EXPECT_EQ(F::FixedPoint(-2, 3), "-2");
  EXPECT_EQ(F::FixedPoint(-0.0001, 3), "0");
  std::map<std::string, int> dictionary{{"a", 1}};
  // The value moves to the new key and the old key is gone, so the map still holds one entry.
  Utility::Program::RenameKey(dictionary, std::string("a"), std::string("b"));
  EXPECT_EQ(dictionary, (std::map<std::string, int>{{"b", 1}}));
}

TEST(UtilityTransforms, LookAt2DTurnsByTheAngleLessTheFacing) {
  using T = Utility::TransformRelate;
  // The target lies straight up, at 90 degrees. Facing right takes nothing off that angle, while
  // facing down takes off 90 and leaves 0.
  EXPECT_NEAR(T::LookAt2DAngle({0, 0}, {0, 1}, T::FacingDirection::RIGHT).z, 90, 1e-3);
  EXPECT_NEAR(T::LookAt2DAngle({0, 0}, {0, 1}, T::FacingDirection::DOWN).z, 0, 1e-3);
  EXPECT_NEAR(T::LookAt2DAngle({1, 1}, {0, 1}, T::FacingDirection::UP).z, 270, 1e-3);  // 180 - 270, wrapped
  EXPECT_EQ(T::ChangeVector3({1, 2, 3}, std::nullopt, 5.0f).y, 5);
  // Vector3Abs works on each axis by itself, so -3 becomes 3.
  EXPECT_EQ(T::Vector3Abs({-1, 2, -3}).z, 3);
}

TEST(UtilityObjects, OneActiveSearchAndLayers) {
  engine::testing::Driver d;
  auto* root = engine::GameObject::Create("Root");
  auto* a = engine::GameObject::Create("TabA", root->transform());
  auto* b = engine::GameObject::Create("TabB", root->transform());
  auto* leaf = engine::GameObject::Create("Leaf", b->transform());
  int called = 0;
  // An index of -1 matches no object: all are switched off and null is returned, yet the callback
  // still runs once.
  EXPECT_EQ(Utility::GameObjectRelate::SetObjectArrayOneActive({a, b}, -1, [&] { ++called; }), nullptr);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
  EXPECT_EQ(called, 1);
  // A null callback is allowed, and the object at the index is both switched on and returned.
  EXPECT_EQ(Utility::GameObjectRelate::SetObjectArrayOneActive({a, b}, 1, nullptr), b);
  EXPECT_TRUE(b->activeSelf());
  // Leaf is a grandchild of Root, so the search must go deeper than the direct children.
  EXPECT_EQ(Utility::GameObjectRelate::SearchChild(root->transform(), "Leaf"), leaf->transform());
  EXPECT_EQ(Utility::GameObjectRelate::SearchChildsPartName(root->transform(), "Tab").size(), 2u);
  Utility::GameObjectRelate::SetLayerRecursively(root, 5);
  EXPECT_EQ(leaf->layer(), 5);
  // Made is created after the layer pass over Root, so its layer 5 comes from its parent b.
  auto* made = Utility::GameObjectRelate::InstantiateGameObject(b, "Made");
  EXPECT_EQ(made->transform()->parent(), b->transform());
  EXPECT_EQ(made->layer(), 5);
}

// A component whose base declares a field of its own, to see what a copy takes.
class CopiedBase : public engine::Behaviour {
  KORVANE_TYPE(CopiedBase, engine::Behaviour, "Test.Utility.CopiedBase")

 public:
  int inherited = 0;
  // The base declares this field for itself. Copied does not declare it again, and the copy test
  // below depends on that.
  static void DeclareFields(engine::Fields<CopiedBase>& f) { f.Field("inherited", &CopiedBase::inherited); }
};
class Copied : public CopiedBase {
  KORVANE_TYPE(Copied, CopiedBase, "Test.Utility.Copied")

 public:
  int own = 0;
  std::string label;
  // Lists only the two fields added here. A field left out of this list would not be carried over
  // by GetCopyOf.
  static void DeclareFields(engine::Fields<Copied>& f) { f.Field("own", &Copied::own).Field("label", &Copied::label); }
};

TEST(UtilityObjects, ChildrenSortByNameAsTheInvariantCultureOrdersThem) {
  engine::testing::Driver d;
  auto* root = engine::GameObject::Create("Root");
  // The names are created out of order and differ in case and digits, so that sorting by character
  // code would give another result: A, C, Tab10, Tab2, a, b.
  for (const char* name : {"b", "Tab2", "A", "a", "Tab10", "C"}) engine::GameObject::Create(name, root->transform());
  Utility::GameObjectRelate::SortHierarchyObjectChildByName(root->transform());
  std::vector<std::string> names;
  for (int i = 0; i < root->transform()->childCount(); ++i) names.push_back(root->transform()->GetChild(i)->gameObject()->name());
  // Letters are compared before case, and lower case comes first on a tie, hence a, A, b, C.
  // Digits are compared one by one and not as numbers, so Tab10 precedes Tab2.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "A", "b", "C", "Tab10", "Tab2"}));
  // Sorting must only reorder the children, so each one still has to hang under Root.
  for (int i = 0; i < root->transform()->childCount(); ++i)
    EXPECT_EQ(root->transform()->GetChild(i)->parent(), root->transform());
}

TEST(UtilityObjects, AComponentCopiesTheFieldsItsTypeDeclaresIntoOneOfTheSameType) {
  engine::testing::Driver d;
  ASSERT_TRUE(toolkittest::LoadTemplate("ui/LegacyMenu.prefab"));
  d.Step();
  WeaponListPanel* list = PanelManager::instance()->weaponListPanel.Get();
  ASSERT_NE(list, nullptr);
  // Both flags are set by hand, so the checks below look at values given to this instance.
  list->isWeapon = true;
  list->first = true;
  auto* other = engine::GameObject::Create("Other");
  // AddComponent makes a new component on the other object and fills it from the given one. It
  // must not hand back the source itself.
  WeaponListPanel* copy = Utility::GameObjectRelate::AddComponent(other, list);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, list);
  EXPECT_TRUE(copy->isWeapon);
  EXPECT_TRUE(copy->first);

  auto* source = other->AddComponent<Copied>();
  // The three values are not the defaults, so a field that was skipped shows up as 0 or as an
  // empty text in the target.
  source->inherited = 7;
  source->own = 3;
  source->label = "kept";
  auto* target = engine::GameObject::Create("Target")->AddComponent<Copied>();
  EXPECT_EQ(Utility::GameObjectRelate::GetCopyOf(target, source), target);
  EXPECT_EQ(target->own, 3);
  EXPECT_EQ(target->label, "kept");
  EXPECT_EQ(target->inherited, 0) << "a base's fields are the base's";
  // The types have to match. A copy from Copied into a WeaponListPanel is refused with null.
  EXPECT_EQ(Utility::GameObjectRelate::GetCopyOf(copy, source), nullptr) << "types differ";
  // The cast gives the null pointer a component type. A null source yields null instead of a new
  // component.
  EXPECT_EQ(Utility::GameObjectRelate::AddComponent(other, static_cast<const engine::Component*>(nullptr)), nullptr);
}

TEST(UtilityTransforms, AWorldPointLandsOnTheCanvasFromItsCentre) {
  engine::testing::Driver d;
  auto* canvasObject = engine::GameObject::Create("Canvas");
  canvasObject->AddComponent<engine::RectTransform>()->sizeDelta = {1000, 500};
  auto* canvas = canvasObject->AddComponent<engine::Canvas>();
  // Without a camera there is nothing to project through, and the result is zero.
  EXPECT_EQ(Utility::TransformRelate::WorldToCanvas(canvas, {0, 0, 0}).x, 0) << "no camera";

  auto* cameraObject = engine::GameObject::Create("Camera");
  cameraObject->transform()->SetPosition({0, 0, -10});
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  camera->orthographic = true;
  // The orthographic size is half the visible height. The view therefore reaches 5 units up from
  // the centre and 5 * 16 / 9, about 8.89, to the side.
  camera->orthographicSize = 5;
  camera->aspect = 16.0f / 9.0f;
  const engine::Vector2 centre = Utility::TransformRelate::WorldToCanvas(canvas, {0, 0, 0}, camera);
  EXPECT_NEAR(centre.x, 0, 1e-3);
  EXPECT_NEAR(centre.y, 0, 1e-3);
  // The upper right corner of the view maps to the canvas's own corner. Measured from the centre,
  // that is half of 1000 by 500: (500, 250).
  const engine::Vector2 corner = Utility::TransformRelate::WorldToCanvas(canvas, {5 * 16.0f / 9.0f, 5, 0}, camera);
  EXPECT_NEAR(corner.x, 500, 1e-2);
  EXPECT_NEAR(corner.y, 250, 1e-2);
}

TEST(UtilityInterface, WhatLiesUnderThePointerAndACanvassOwnHits) {
  engine::testing::Driver d;
  // Builds a canvas that can be hit, holding one 200 by 200 image centred on the given point. The
  // sorting order decides which canvas lies on top.
  const auto canvasWithImage = [](const char* name, int order, engine::Vector2 at) {
    auto* object = engine::GameObject::Create(name);
    object->AddComponent<engine::Canvas>()->sortingOrder = order;
    object->AddComponent<engine::GraphicRaycaster>();
    auto* image = engine::GameObject::Create(std::string(name) + "Image", object->transform());
    auto* rect = image->AddComponent<engine::RectTransform>();
    rect->anchorMin = rect->anchorMax = {0, 0};  // from the screen's lower left
    rect->anchoredPosition = at;
    rect->sizeDelta = {200, 200};
    image->AddComponent<engine::Image>();
    return object;
  };
  auto* back = canvasWithImage("Back", 0, {300, 300});
  // Back's image spans x from 200 to 400 and Front's from 300 to 500, so they overlap between 300
  // and 400. The point (350, 300) lies on both.
  auto* front = canvasWithImage("Front", 1, {400, 300});
  EXPECT_FALSE(Utility::UGUIRelate::IsPointerOverUIObject()) << "no finger on the screen";
  d.input().TouchDown(1, {350, 300});
  // The touch only counts after a step, so each change of the finger is followed by one before the
  // query.
  d.Step();
  EXPECT_TRUE(Utility::UGUIRelate::IsPointerOverUIObject());
  // The same finger moves to a point outside both images.
  d.input().TouchMove(1, {900, 900});
  d.Step();
  EXPECT_FALSE(Utility::UGUIRelate::IsPointerOverUIObject());

  EXPECT_EQ(Utility::UGUIRelate::UIRaycast(back->GetComponent<engine::Canvas>(), {350, 300}),
            std::vector<engine::GameObject*>{engine::GameObject::Find("Back/BackImage")})
      << "only its own canvas's hits, also under another canvas";
  // These forms take a canvas and a point, so the finger, now far away, plays no part. Front's
  // image holds x = 450 but not x = 250, where only Back's lies.
  EXPECT_TRUE(Utility::UGUIRelate::IsPointerOverUIObject(front->GetComponent<engine::Canvas>(), {450, 300}));
  EXPECT_FALSE(Utility::UGUIRelate::IsPointerOverUIObject(front->GetComponent<engine::Canvas>(), {250, 300}));
  // A null canvas gives an empty list.
  EXPECT_TRUE(Utility::UGUIRelate::UIRaycast(nullptr, {350, 300}).empty());
}

TEST(UtilityAssets, SpritesAndTextFilesByNameAndTheMissingOnesLogged) {
  engine::testing::Driver d;
  // Sprites are registered under their full path but asked for by bare name, as the loader puts
  // "Sprites/" in front. The logged path for Gem shows the same.
  Utility::AssetRelate::RegisterSprite("Sprites/Coin", "coin_sprite");
  // The text has a carriage return and line feed between its lines, and each line is then looked
  // for in the log by itself.
  Utility::AssetRelate::RegisterText("Notes/Credits", "first line\r\nsecond line");
  EXPECT_EQ(Utility::AssetRelate::ResourcesLoadSprite("Coin"), "coin_sprite");
  EXPECT_EQ(Utility::AssetRelate::ResourcesLoadSprite("Gem"), std::nullopt);
  EXPECT_TRUE(toolkittest::HasLog(d, "Resources.Load [ Sprites/Gem ] is Null !!"));
  // Text files, unlike sprites, are asked for by the full path they were registered under.
  Utility::AssetRelate::LoadFile("Notes/Credits");
  EXPECT_TRUE(toolkittest::HasLog(d, "first line"));
  EXPECT_TRUE(toolkittest::HasLog(d, "second line"));
  Utility::AssetRelate::LoadFile("Notes/Missing");
  EXPECT_TRUE(toolkittest::HasLog(d, "Resources.Load [ Notes/Missing ] is Null !!"));
  // The default is the type's zero value: 0 for a number and null for a pointer.
  EXPECT_EQ(Utility::TypeRelate::GetDefaultValue<int>(), 0);
  EXPECT_EQ(Utility::TypeRelate::GetDefaultValue<engine::GameObject*>(), nullptr);
}

}  // namespace
}  // namespace utilitytest
