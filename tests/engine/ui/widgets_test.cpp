// The widgets' own rules: what they clamp and when they answer.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "engine/ui/ui.h"

namespace {

class WidgetTest : public ::testing::Test {
 protected:
  engine::testing::Driver d;
};

TEST_F(WidgetTest, SlidersClampAndButtonsAnswerOnlyWhenTheyCan) {
  auto* slider = engine::GameObject::Create("Slider")->AddComponent<engine::Slider>();
  for (auto [in, out] : std::vector<std::pair<float, float>>{{-1, 0}, {0.25f, 0.25f}, {2, 1}}) {
    slider->SetValue(in);
    EXPECT_FLOAT_EQ(slider->value(), out) << in;
  }
  auto* button = engine::GameObject::Create("Button")->AddComponent<engine::Button>();
  int clicks = 0;
  button->onClick.Subscribe([&] { ++clicks; });
  button->interactable = false;
  EXPECT_FALSE(button->Click());
  button->interactable = true;
  button->SetEnabled(false);
  EXPECT_FALSE(button->Click());
  button->SetEnabled(true);
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
