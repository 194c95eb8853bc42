#pragma once
// What the preview tests share: the content of data/ installed, and the bundles the rigs come
// from packed from data/ as the content build does: the rig templates and their animator
// controllers of data/ui, the gun, melee and worn models of data/character.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../toolkit/toolkit_test_support.h"
#include "ai/soldiers/soldier_content.h"
#include "character/equipment/equipment_support.h"
#include "client/playerdata/player_data_manager.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "engine/testing/driver.h"
#include "playerdata/player_data.h"
#include "ui/equipment/preview_handlers.h"
#include "ui/equipment/preview_rigs.h"
#include "character/equipment/install.h"
#include "combat/install.h"
#include "ui/equipment/install.h"

namespace previewtest {

using namespace Korvane;
using namespace Korvane::UI;

inline constexpr const char* kRigFiles[] = {"CharacterPreviewRig.prefab", "WeaponPreviewRig.prefab", "MeleePreviewRig.prefab",
                                            "CharacterPreview.controller", "EmotionPreview.controller"};
inline constexpr const char* kModelFolders[] = {"character/weapons", "character/melee", "character/equipment"};

inline constexpr const char* kPreviewBundles[] = {"ui", "character/weapons", "character/melee", "character/equipment"};

// The interface bundle's rig templates and controllers, read from data/ui, beside the model
// bundles of data/character, packed under `root` as the content build does; the site (empty
// on a failure, which is reported).
inline std::filesystem::path PackPreviewBundles(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  for (const char* file : kRigFiles) tree[std::string("ui/") + file] = toolkittest::ReadData(std::string("ui/") + file);
  for (const char* folder : kModelFolders) equipment_test::AddDataFolder(tree, folder);
  for (auto& [file, text] : tree) {
    if (!file.ends_with(".controller")) continue;
    const AnimatorInfoBake baked = BakeAnimatorInfo(text, file);
    EXPECT_TRUE(baked) << baked.error;
    if (!baked) return {};
    text = baked.text;
  }
  return bundletest::PackTree(root, tree);
}

class Previews : public ::testing::Test {
 protected:
  void SetUp() override {
    equipment_test::DataContent().Install();
    Korvane::combat::RegisterTypes();
    Korvane::character::equipment::RegisterTypes();
    Korvane::ui::equipment::RegisterTypes();
    root_ = std::filesystem::temp_directory_path() / ("korvane-previews-" + std::to_string(::getpid()));
    const auto site = PackPreviewBundles(root_);
    ASSERT_FALSE(site.empty());
    soldier_test::PointBundlesAt(site);
    auto init = AssetBundles::AssetBundleManager::Initialize();
    ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }, 600));
    for (const char* bundle : kPreviewBundles) {
      auto open = AssetBundles::AssetBundleManager::LoadAssetBundle(bundle);
      ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }, 600));
      ASSERT_FALSE(open->isError()) << bundle;
    }
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  template <class T>
  static const T* Item(std::uint32_t id) {
    return equipment_test::DataItem<T>(id);
  }

  // The player owns `owned` (level 0 unless given) and is of `type`.
  static void Own(const std::vector<std::uint32_t>& owned, CharacterType type = CharacterType::Female,
                  const std::map<std::uint32_t, std::uint32_t>& levels = {}) {
    auto inventory = std::make_shared<InventoryData>();
    for (std::uint32_t id : owned) inventory->items.push_back({id, levels.contains(id) ? levels.at(id) : 0});
    PlayerDataManager::SetInventoryData(inventory);
    PlayerDataManager::SetCharacterType(type);
  }

  // Every renderer under `object`, inactive ones included.
  static std::vector<engine::Renderer*> Renderers(engine::GameObject* object) {
    std::vector<engine::Renderer*> found;
    if (object) object->GetComponentsInChildren(found, /*includeInactive=*/true);
    return found;
  }

  engine::testing::Driver d;
  std::filesystem::path root_;
};

}  // namespace previewtest
