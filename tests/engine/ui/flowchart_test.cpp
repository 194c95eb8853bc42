// The dialogue flowchart stand-in: a message reaches the blocks that listen and is recorded;
// a broadcast and a language change reach every enabled flowchart and no disabled one.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/ui/flowchart.h"
#include "engine/testing/driver.h"

namespace {

TEST(FlowchartTest, BroadcastsAndLanguageReachOnlyEnabledFlowcharts) {
  engine::testing::Driver d;
  auto* first = engine::GameObject::Create("First")->AddComponent<engine::Flowchart>();
  auto* second = engine::GameObject::Create("Second")->AddComponent<engine::Flowchart>();
  std::vector<std::string> heard;
  first->onMessage.Subscribe([&](const std::string& m) { heard.push_back(m); });
  first->SendFlowchartMessage("Hello");
  second->SetEnabled(false);
  engine::Flowchart::BroadcastFlowchartMessage("Skip");
  engine::Flowchart::SetLanguageOfAll("Thai");
  EXPECT_EQ(heard, (std::vector<std::string>{"Hello", "Skip"}));
  EXPECT_EQ(first->receivedMessages, (std::vector<std::string>{"Hello", "Skip"}));
  EXPECT_TRUE(second->receivedMessages.empty());
  EXPECT_EQ(first->language, "Thai");
  EXPECT_EQ(second->language, "");
  engine::Object::Destroy(first->gameObject());
  d.Step();
  EXPECT_EQ(engine::Flowchart::All().size(), 0u);
}

}  // namespace
