// The headless video player's reports, and the built-in clips read from a resource document.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/video_player.h"
#include "engine/testing/driver.h"

namespace {

TEST(VideoPlayerTest, ReportsItsEndAndErrorsAndLoadsBuiltInClipsFromADocument) {
  engine::testing::Driver d;
  auto* player = engine::GameObject::Create("Video")->AddComponent<engine::VideoPlayer>();
  std::vector<std::string> heard;
  player->errorReceived.Subscribe([&](engine::VideoPlayer*, const std::string& m) { heard.push_back("error " + m); });
  player->loopPointReached.Subscribe([&](engine::VideoPlayer*) { heard.push_back("end"); });
  player->Play();
  player->ReachEnd();
  EXPECT_FALSE(player->isPlaying());
  player->Fail("bad codec");
  EXPECT_EQ(heard, (std::vector<std::string>{"end", "error bad codec"}));

  EXPECT_TRUE(engine::BuiltInVideoClips::AddFromDocument(R"({"videoClips": [{"path": "Video/Intro", "length": 12.5}]})"));
  const auto clip = engine::BuiltInVideoClips::Load("Video/Intro");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name, "Intro");
  EXPECT_DOUBLE_EQ(clip->length, 12.5);
  EXPECT_FALSE(engine::BuiltInVideoClips::Load("Video/Missing"));
  for (const char* bad : {"", "[]", R"({"videoClips": [{"length": 1}]})", R"({"videoClips": [{"path": "X", "length": -1}]})"})
    EXPECT_FALSE(engine::BuiltInVideoClips::AddFromDocument(bad)) << bad;
  EXPECT_FALSE(engine::BuiltInVideoClips::Load("X"));
}

}  // namespace
