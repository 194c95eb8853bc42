// The hub avatar assembled from data/ alone: its template names the animator controller by
// bundle and asset, the avatar plays it once the bundle is open and
// takes its emotes from the shipped item database, and a template whose
// controller is missing is refused with the template named.

#include <gtest/gtest.h>

#include <string>

#include "character/animation/hash.h"
#include "engine/core/game_object.h"
#include "engine/prefs/files.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"
#include "safezone/safezone_player_controller.h"
#include "safezone_content.h"

namespace Korvane {
namespace {

// A failed read is recorded as a non-fatal failure naming the file, and whatever text there is
// still goes back to the caller, because an ASSERT cannot return a value from here.
std::string ReadTemplateText(const std::string& relative) {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/" + relative, text)) << relative;
  return text;
}

// Each test gets a fresh driver and an already opened bundle, so the controller reference in the
// template can be resolved as soon as an avatar is spawned. A fatal failure while opening keeps
// the test body from running.
class SafeZoneAvatarTemplate : public ::testing::Test {
 protected:
  engine::testing::Driver d;
  // Declared after the driver, so it is destroyed first and removes its temporary folder while the
  // driver still exists.
  safezone_test::SafeZoneBundle bundle{"korvane-safezone-template"};

  void SetUp() override {
    // There is a single world here, so each step is run directly instead of being switched into a
    // process.
    bundle.Open(d, [](const std::function<void()>& f) { f(); });
    // Lines logged while the bundle opened are dropped, so Errors() reports only what the test
    // itself caused.
    d.ClearLogs();
  }

  // The avatar of the shipped template with its text changed from `from` to `to`.
  SafeZonePlayerController* Spawn(const std::string& from = {}, const std::string& to = {}) {
    std::string text = ReadTemplateText("safezone/SafeZonePlayer.prefab");
    if (!from.empty()) {
      // Only the first occurrence is replaced. A text that is not found fails the test and leaves
      // the template unchanged, so a row cannot pass by silently testing the shipped version.
      const auto at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    engine::SceneDocument document;
    EXPECT_TRUE(document.Parse(text, "SafeZonePlayer.prefab"));
    document.Instantiate();
    // The lookup is by name, so a test that spawns repeatedly has to destroy the previous avatar
    // first.
    engine::GameObject* go = engine::GameObject::Find("SafeZonePlayer");
    return go ? go->GetComponent<SafeZonePlayerController>() : nullptr;
  }

  std::string Errors() const {
    std::string said;
    for (const engine::LogLine& line : d.logs())
      if (line.severity == engine::LogSeverity::Error) said += line.text + "\n";
    return said;
  }
};

TEST_F(SafeZoneAvatarTemplate, TheShippedTemplatePlaysItsControllerFromTheBundle) {
  SafeZonePlayerController* avatar = Spawn();
  ASSERT_NE(avatar, nullptr);
  d.Steps(3);
  engine::Animator* a = avatar->cAnimator();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->runtimeAnimatorController(), nullptr) << Errors();
  EXPECT_EQ(Errors(), "");
  float weight = 0;
  EXPECT_TRUE(avatar->InLocomotion(weight)) << "the controller's default state is locomotion";
  EXPECT_EQ(weight, 1);
  EXPECT_FALSE(a->isActiveAndEnabled()) << "stepped by hand";
  EXPECT_TRUE(avatar->updatedOnce);
}

TEST_F(SafeZoneAvatarTemplate, TheShippedEmotesTakeIdentifiersFromAThousandInDatabaseOrder) {
  // The item database is installed before the spawn, since the identifiers are checked without a
  // single step in between.
  equipment_test::DataContent().Install();
  SafeZonePlayerController* avatar = Spawn();
  ASSERT_NE(avatar, nullptr);
  EXPECT_EQ(avatar->emotionActionHandler.ActionIdOf("Wave"), 1000);
  EXPECT_EQ(avatar->emotionActionHandler.ActionIdOf("Salute"), 1001);
  EXPECT_EQ(avatar->emotionActionHandler.ActionIdOf("Dance"), -1) << "the avatar's controller has no such trigger";
}

TEST_F(SafeZoneAvatarTemplate, AMissingControllerIsRefusedWithTheTemplateNamed) {
  struct Case {
    const char* what;
    std::string from, to, said;
  };
  const Case cases[] = {
      {"no such asset", "\"assetName\": \"SafeZonePlayerAnimator\"", "\"assetName\": \"Nothing\"",
       "the bundle \"safezone\" has no controller \"Nothing\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d.ClearLogs();
    SafeZonePlayerController* avatar = Spawn(c.from, c.to);
    ASSERT_NE(avatar, nullptr);
    d.Steps(2);
    EXPECT_EQ(avatar->cAnimator()->runtimeAnimatorController(), nullptr);
    const std::string said = Errors();
    // The first search checks the path of object, component and field in the message, the second
    // the cause, so both parts must be logged.
    EXPECT_NE(said.find("SafeZonePlayer: SafeZonePlayerController: animatorController: "), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    // Destroyed at once, so that the next row's Find cannot return this avatar.
    engine::Object::DestroyImmediate(avatar->gameObject());
  }
}

}  // namespace
}  // namespace Korvane
