// The hub avatar's loadout upload through the real client and game server in process: a
// loadout changed in the hub reaches the server once (15000) and the loadout file is saved
// once when the equipment panel closes; closing it without changes sends and saves nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "character/equipment/saved_loadouts.h"
#include "engine/core/game_object.h"
#include "match/match_worlds.h"
#include "playerdata/player_data.h"
#include "safezone/safezone_inventory_update_event_handler.h"
#include "safezone/safezone_ui_event_handler.h"

namespace Korvane {
namespace {

using match_test::kServer;
using match_test::MatchWorlds;

TEST(SafeZoneLoadoutUpload, AChangedLoadoutIsSentAndSavedOnceWhenThePanelCloses) {
  MatchWorlds m(1);
  auto rule = std::make_shared<match_test::TimedRule>();
  rule->minPlayerCountToStart = 99;
  m.StartServer(rule);
  m.Join(1, "alpha");
  ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(1, "alpha") && m.Props(kServer, "alpha"); }));
  m.Steps(2);

  bool dirty = false;
  auto owned = std::make_shared<InventoryData>();
  SafeZoneUIEventHandler* events = nullptr;
  m.In(1, [&] {
    SafeZoneInventoryUpdateEventHandler::clientLoadout.Get() = {
        [&] { return dirty; }, [&] { dirty = false; }, [owned]() -> const InventoryData* { return owned.get(); }};
    events = engine::GameObject::Create("SafeZoneUI")->AddComponent<SafeZoneUIEventHandler>();
    m.Props(1, "alpha")->gameObject()->AddComponent<SafeZoneInventoryUpdateEventHandler>();
  });
  m.Steps(2);
  const std::string file = m.In(1, [] { return SavedLoadouts::FilePath(); });
  std::filesystem::remove(file);
  auto received = [&] { return m.In(kServer, [&] { return m.Props(kServer, "alpha")->playerInventoryData(); }); };
  const auto before = received();

  m.In(1, [&] { events->onEquipmentPanelClose.Invoke(); });  // nothing changed
  m.Steps(12);
  EXPECT_EQ(received(), before) << "nothing sent";
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing saved";

  dirty = true;  // the player changed a loadout in the hub
  m.In(1, [&] { events->onEquipmentPanelClose.Invoke(); });
  m.Steps(12);
  const auto sent = received();
  EXPECT_NE(sent, before) << "the loadout reached the hub server";
  EXPECT_TRUE(std::filesystem::exists(file)) << "saved";
  EXPECT_FALSE(dirty);

  std::filesystem::remove(file);
  m.In(1, [&] { events->onEquipmentPanelClose.Invoke(); });  // closed again: sent and saved once
  m.Steps(12);
  EXPECT_EQ(received(), sent);
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace Korvane
