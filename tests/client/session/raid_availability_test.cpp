// When the hub asks again whether a raid is open, and what the entrance shows.

#include <gtest/gtest.h>

#include "client/session/raid_game_availability_check.h"
#include "client/session/session_fixture.h"
#include "engine/core/game_object.h"

namespace Korvane::Testing {
namespace {

TEST(RaidAvailabilityTest, AnswersSetTheNextQuestionAndOnlyAFlipRaisesTheEvent) {
  ClientWorld client;
  client.Do([] {
    auto* check = engine::GameObject::Create("Raid")->AddComponent<RaidGameAvailabilityCheck>();
    std::vector<bool> raised;
    check->OnAvailabilityChanged().Subscribe([&raised](bool available) { raised.push_back(available); });
    // Never connected: nothing is asked.
    EXPECT_FALSE(check->checkedOnce());
    EXPECT_FALSE(check->isChecking());

    const auto now = std::chrono::system_clock::now();
    // A window that opened a minute ago and ends in an hour, so it is open at the time of the
    // answer.
    const MatchingAvailability window{now - std::chrono::minutes(1), now + std::chrono::hours(1), true, false};
    check->OnAnswer(true, window);
    EXPECT_TRUE(check->checkedOnce());
    EXPECT_EQ(raised, std::vector<bool>{true});
    // A repeated "available" raises nothing. Of the three answers only the first and the last
    // change the state, which leaves true, false in the list.
    check->OnAnswer(true, window);
    check->OnAnswer(false, {now, now, false, false});
    EXPECT_EQ(raised, (std::vector<bool>{true, false}));
    EXPECT_FALSE(check->isAvailable());
  });
}

TEST(RaidAvailabilityTest, TheEntranceShowsOneSetOfObjectsOrTheOther) {
  ClientWorld client;
  client.Do([] {
    auto* check = engine::GameObject::Create("Raid")->AddComponent<RaidGameAvailabilityCheck>();
    engine::GameObject* open = engine::GameObject::Create("Open");
    engine::GameObject* closed = engine::GameObject::Create("Closed");
    engine::GameObject* holder = engine::GameObject::Create("Entrance");
    // Kept inactive until the check and both object lists are set, so the entrance does not start
    // working with empty fields.
    holder->SetActive(false);
    auto* entrance = holder->AddComponent<RaidGameEntrance>();
    entrance->availabilityCheck = check;
    entrance->availableObjects = {open};
    entrance->unavailableObjects = {closed};
    holder->SetActive(true);
    entrance->Refresh();
    // Before any answer a raid counts as closed, so the entrance never opens on a guess.
    EXPECT_FALSE(open->activeSelf());
    EXPECT_TRUE(closed->activeSelf());
    // The test does not call Refresh again: the entrance has to follow the availability change by
    // itself.
    check->OnAnswer(true, {});
    EXPECT_TRUE(open->activeSelf());
    EXPECT_FALSE(closed->activeSelf());
  });
}

}  // namespace
}  // namespace Korvane::Testing
