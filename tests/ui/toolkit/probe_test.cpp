// The object-path probe that screen tests read.

#include <algorithm>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "toolkit_test_support.h"

namespace probetest {
namespace {

using Korvane::UI::UIProbe;

// Builds a small screen and reads it back by path, changing one thing at a time to see which
// readings follow. Values combine down the path: the group's alpha 0.5 times the image's 0.8 reads
// as 0.4, a group that refuses input makes the button below it unusable, and an inactive panel
// makes its children read as inactive though they are still found. A leading slash changes
// nothing. A path with a missing child or root gives a reading with found false.
TEST(UIProbe, ReadsTextActiveAlphaInteractableAndSpriteDownAPathInactiveObjectsIncluded) {
  engine::testing::Driver d;
  auto* screen = engine::GameObject::Create("Screen");
  auto* panel = engine::GameObject::Create("Panel", screen->transform());
  auto* group = panel->AddComponent<engine::CanvasGroup>();
  group->SetAlpha(0.5f);
  auto* icon = engine::GameObject::Create("Icon", panel->transform());
  auto* image = icon->AddComponent<engine::Image>();
  image->sprite = "Coin";
  image->color.a = 0.8f;
  auto* buy = engine::GameObject::Create("Buy", panel->transform());
  buy->AddComponent<engine::Button>();
  buy->AddComponent<engine::Text>()->text = "Buy";

  auto r = UIProbe::Read("Screen/Panel/Icon");
  EXPECT_TRUE(r.found);
  EXPECT_TRUE(r.active);
  EXPECT_FLOAT_EQ(r.alpha, 0.4f);
  EXPECT_EQ(r.sprite, "Coin");
  EXPECT_FALSE(r.interactable) << "no button";

  r = UIProbe::Read("/Screen/Panel/Buy");
  EXPECT_EQ(r.text, "Buy");
  EXPECT_TRUE(r.interactable);
  group->interactable = false;
  EXPECT_FALSE(UIProbe::Read("Screen/Panel/Buy").interactable) << "a group above takes input away";

  panel->SetActive(false);
  r = UIProbe::Read("Screen/Panel/Buy");
  EXPECT_TRUE(r.found) << "inactive objects are found";
  EXPECT_FALSE(r.active);

  EXPECT_FALSE(UIProbe::Read("Screen/Nothing").found);
  EXPECT_FALSE(UIProbe::Read("Nowhere").found);
  EXPECT_FALSE(UIProbe::Read("").found);
}

// A template sleeps in a scene that is not loaded (a bundle's templates do): the path names
// the copy made from it, even where the template's scene comes first.
TEST(UIProbe, APathNamesTheCopyMadeFromATemplateNotTheSleepingTemplate) {
  engine::testing::Driver d;
  engine::World& world = engine::World::Current();
  // Created before the other scene, so a search that took scenes in order without regard to
  // loading would meet the template first.
  const engine::Scene templates = world.CreateScene("Templates", {}, -1, /*loaded=*/false);
  const engine::Scene screen = world.CreateScene("Screen");
  auto* menu = engine::GameObject::Create("Menu");
  engine::GameObject::Create("Bar", menu->transform());
  // The template has to be moved before it is copied and the copy placed in the loaded scene, so
  // the two objects named Menu differ by their scene.
  world.MoveGameObjectToScene(menu, templates);
  auto* made = engine::Object::Instantiate(menu);
  world.MoveGameObjectToScene(made, screen);
  // The copy must keep the plain name. If it were named differently, the path would fit the
  // template alone and the checks below would prove nothing.
  ASSERT_EQ(made->name(), "Menu");

  const auto r = UIProbe::Read("Menu/Bar");
  EXPECT_TRUE(r.found);
  EXPECT_TRUE(r.active) << "the copy, awake in its loaded scene";
  // Compares the object itself, because a reading could look the same for template and copy.
  EXPECT_TRUE(UIProbe::Find("Menu") == made);
  std::vector<engine::GameObject*> roots;
  UIProbe::Roots(roots);
  EXPECT_EQ(std::count(roots.begin(), roots.end(), menu), 0) << "the template is no root the probe reads";
}

}  // namespace
}  // namespace probetest
