// The ladder badge of a named player: without a current season nothing is asked; asked of
// the real master on loopback, no place in the season shows the Undetermined badge and a place
// shows the season's rank for it.

#include <gtest/gtest.h>

#include "client/session/korvane_game_manager.h"
#include "client/session/session_fixture.h"
#include "content/items/progression.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "engine/net/network_writer.h"
#include "playerdata/korvane_op_code.h"
#include "playerdata/match_results.h"
#include "ui/social/ladder_badge.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace ladderbadgeroadtest {
namespace {

using Korvane::KorvaneGameManager;
using Korvane::UI::GameUISettingCenter;
using Korvane::UI::LadderRank;

// Asks for a player's ladder badge through SetLadderRankImage and reads the outcome from the image
// alone: whether its object is active and which sprite name it holds. MakeBadge builds the
// settings center and the image in the world that is current when it runs, so the road test calls
// it inside client.Do and touches the pointers only there. The first test never connects, so no
// season is known; the second logs in first, then swaps the master's handler and asks again with
// the same badge.
struct Badge {
  GameUISettingCenter* center = nullptr;
  engine::Image* image = nullptr;
};

Badge MakeBadge() {
  Badge b;
  auto* object = engine::GameObject::Create("GameUISettingCenter");
  // Inactive while the component is added and its list filled, so whatever it does on activation
  // finds the nine sprites in place.
  object->SetActive(false);
  b.center = object->AddComponent<GameUISettingCenter>();
  // Each sprite is named after its rank's number, rank 3 getting "badge3", so a sprite name tells
  // which rank was chosen.
  for (int rank = 0; rank <= 8; ++rank)
    b.center->ladderRankSprite.push_back({static_cast<LadderRank>(rank), "badge" + std::to_string(rank), ""});
  object->SetActive(true);
  b.image = engine::GameObject::Create("Badge")->AddComponent<engine::Image>();
  return b;
}

TEST(LadderBadge, WithoutACurrentSeasonTheBadgeStaysHiddenAndNothingIsAsked) {
  engine::testing::Driver d;
  Badge badge = MakeBadge();
  engine::GameObject* holder = badge.image->gameObject();
  Korvane::UI::SetLadderRankImage(*badge.center, "Ann", badge.image, true);
  d.Steps(5);
  EXPECT_FALSE(holder->activeSelf()) << "an answer, even a failed one, would show the Undetermined badge";
  EXPECT_EQ(badge.image->sprite, "");
  // Shown by hand, so that the call with false can be seen to leave the object's state alone,
  // where true hid it.
  holder->SetActive(true);
  Korvane::UI::SetLadderRankImage(*badge.center, "Ann", badge.image, false);
  d.Steps(5);
  EXPECT_TRUE(holder->activeSelf());
  EXPECT_EQ(badge.image->sprite, "");
}

TEST(LadderBadgeRoad, APlayerWithoutAPlaceShowsUndeterminedAndAPlaceShowsItsRank) {
  Korvane::Testing::SessionFixture f;
  Korvane::Testing::ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  const std::string token = f.RegisterGuest(client, "Ann");
  ASSERT_TRUE(f.GuestLogin(client, token).hadAccount);
  // Without a season the call below would ask nothing, as in the test above, and the badge would
  // stay hidden.
  ASSERT_TRUE(client.Get([] { return KorvaneGameManager::state().currentRankedBattleSeasonInfo.has_value(); }));

  Badge badge;
  client.Do([&] {
    badge = MakeBadge();
    Korvane::UI::SetLadderRankImage(*badge.center, "Ann", badge.image, true);
    EXPECT_FALSE(badge.image->gameObject()->activeSelf()) << "hidden while asking";
  });
  ASSERT_TRUE(f.Pump([&] { return client.Get([&] { return badge.image->gameObject()->activeSelf(); }); }));
  EXPECT_EQ(client.Get([&] { return badge.image->sprite; }), "badge0") << "no place: Undetermined";

  // A place of 1 among 100 players, in the master's answer form.
  f.ReplaceHandler(Korvane::KorvaneOpCode::GetPlayerBattleRankingDataInfo,
                   [](const Vessik::Networking::IncommingMessagePtr& message) {
                     engine::NetworkWriter writer;
                     writer.WritePackedUInt32(1);
                     writer.WritePackedUInt32(100);
                     Korvane::PlayerBattleRankingDataInfo{}.Serialize(writer);
                     message->Respond(writer.ToArray(), Vessik::Networking::ResponseStatus::Success);
                   });
  // Taken from the season's own rule rather than written down, so new rank limits in the content
  // do not break the test.
  const std::string expected = client.Get([] {
    const auto* season = KorvaneGameManager::SeasonOf(*KorvaneGameManager::state().currentRankedBattleSeasonInfo);
    return season ? "badge" + std::to_string(static_cast<int>(season->GetLadderRank(1, 100))) : std::string("none");
  });
  ASSERT_NE(expected, "none");
  // With "badge0" expected, the sprite left by the first answer would pass the last check.
  ASSERT_NE(expected, "badge0") << "the best place of a hundred has a rank";
  // Passing true hides the badge again; otherwise the pump would end at once on the badge still
  // shown from the first answer.
  client.Do([&] { Korvane::UI::SetLadderRankImage(*badge.center, "Ann", badge.image, true); });
  ASSERT_TRUE(f.Pump([&] { return client.Get([&] { return badge.image->gameObject()->activeSelf(); }); }));
  EXPECT_EQ(client.Get([&] { return badge.image->sprite; }), expected);
}

}  // namespace
}  // namespace ladderbadgeroadtest
