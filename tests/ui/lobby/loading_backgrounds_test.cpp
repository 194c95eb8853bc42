// The loading screens' backgrounds of data/ui/LoadingBackgrounds.prefab: each loading screen shows
// one of them, and the shipped template keeps the first pick for the world's later screens.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/testing/driver.h"
#include "ui/lobby/hub_status.h"
#include "ui/lobby/install.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"

namespace loadingbackgroundstest {
namespace {

using Korvane::UI::UIProbe;

// The backgrounds shown on the current loading screen.
std::vector<std::string> Shown() {
  std::vector<std::string> shown;
  engine::GameObject* list = UIProbe::Find("LoadingBackgrounds/Backgrounds");
  if (!list) return shown;
  for (int i = 0; i < list->transform()->childCount(); ++i)
    if (engine::GameObject* background = list->transform()->GetChild(i)->gameObject(); background->activeSelf())
      shown.push_back(background->name());
  return shown;
}

TEST(LoadingBackgrounds, EveryLoadingScreenOfTheWorldShowsTheSameOneBackground) {
  engine::testing::Driver d;
  Korvane::ui::lobby::RegisterTypes();
  ASSERT_TRUE(toolkittest::LoadTemplate("ui/LoadingBackgrounds.prefab"));
  const std::vector<std::string> first = Shown();
  ASSERT_EQ(first.size(), 1u);
  for (int screen = 0; screen < 6; ++screen) {
    engine::Object::DestroyImmediate(UIProbe::Find("LoadingBackgrounds"));
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/LoadingBackgrounds.prefab"));
    EXPECT_EQ(Shown(), first) << "screen " << screen;
  }
  // Shown again on the same screen, it still picks among its own three.
  engine::GameObject* screen = UIProbe::Find("LoadingBackgrounds");
  auto* manager = screen->GetComponent<Korvane::UI::SceneLoadingBackGroundManager>();
  ASSERT_TRUE(manager);
  screen->SetActive(false);
  screen->SetActive(true);
  EXPECT_EQ(Shown(), first);
  EXPECT_EQ(manager->loadingContentList.size(), 3u) << "the list does not grow at each showing";
}

}  // namespace
}  // namespace loadingbackgroundstest
