// Skill conditions: the weighted pick, the trial and skill cool-downs, combo-only and
// continuous trials, the custom conditions named by a content document (and a document that
// names an unknown one), and the identified-data dictionary.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_skill_condition.h"
#include "engine/core/random.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"

namespace skill_condition_test {

using Korvane::AISkillCondition;

class Controller final : public Korvane::ISkillUser {
 public:
  float distance = 0;
  std::vector<std::string> used;
  const Korvane::AnimatorInfoManager* GetAnimatorInfoManager() override { return nullptr; }
  bool TryUsingSkill(const std::string& id) override {
    used.push_back(id);
    return true;
  }
};

// Fulfilled while the controller is within `distance`; counts its calls.
class CloseEnough final : public Korvane::CustomAISkillTriggerConditionOf<Controller> {
  KORVANE_TYPE(CloseEnough, Korvane::CustomAISkillTriggerCondition, "AITest.CloseEnough")

 public:
  float distance = 0;
  int calls = 0;
  void ReadSettings(Korvane::ObjectReader& r) override { r("distance", distance); }
  bool IsFulfilled(Controller& c, bool, float) override {
    ++calls;
    return c.distance <= distance;
  }
};

std::vector<AISkillCondition> Shipped() {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/ai/TestUnitSkills.json", text));
  std::vector<AISkillCondition> conditions;
  const auto errors = Korvane::LoadSkillConditions("TestUnitSkills.json", text, conditions);
  for (const auto& e : errors) ADD_FAILURE() << e.ToString();
  return conditions;
}

TEST(SkillPick, AZeroChanceIsNeverPicked) {
  engine::testing::Driver d;
  AISkillCondition c;
  c.skills = {{"a", 1, nullptr}, {"b", 0, nullptr}, {"c", 3, nullptr}};
  Korvane::AISkillConditionOf<Controller> condition(c);
  Controller controller;
  condition.Setup(&controller);
  ASSERT_EQ(condition.totalChance(), 4);
  const int expected[] = {0, 2, 2, 2};
  for (int r = 0; r < 4; ++r) EXPECT_EQ(condition.PickSkillIndex(r), expected[r]) << r;
  EXPECT_EQ(condition.PickSkillIndex(4), -1);
  AISkillCondition none;
  none.skills = {{"zero", 0, nullptr}};
  Korvane::AISkillConditionOf<Controller> empty(none);
  empty.Setup(&controller);
  EXPECT_EQ(empty.PickSkillIndex(0), -1);
}

TEST(SkillTrials, AZeroTrialCooldownTriesAtEveryCallWhileTheSkillCooldownSpacesTheUses) {
  engine::testing::Driver d;
  std::vector<AISkillCondition> shipped = Shipped();
  ASSERT_EQ(shipped.size(), 2u);
  Korvane::AISkillConditionOf<Controller> condition(shipped[0]);
  Controller controller;
  controller.distance = 10;  // too far for the set's own condition
  condition.Setup(&controller);
  auto* whole = dynamic_cast<CloseEnough*>(condition.customCondition.get());
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->distance, 5);
  // The first use waits one skill cool-down (1 s): nothing is tried before.
  for (int i = 0; i < 50; ++i) {
    EXPECT_FALSE(condition.TryToTrigger(false, 0.016f));
    d.Step();
  }
  EXPECT_EQ(whole->calls, 0);
  d.Steps(20);
  // Refused by the condition: tried again at every call.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(condition.TryToTrigger(false, 0.016f));
  EXPECT_EQ(whole->calls, 10);
  // Within reach: one use, then none until a second has passed.
  controller.distance = 1;
  int uses = 0;
  for (int i = 0; i < 150; ++i) {
    if (condition.TryToTrigger(false, 0.016f)) ++uses;
    d.Step();
  }
  EXPECT_EQ(uses, 3);  // at 0 s, 1 s and 2 s of the 2.5 s
  EXPECT_EQ(controller.used.size(), 3u);
  for (const std::string& id : controller.used) EXPECT_TRUE(id == "Jump" || id == "Throw") << id;
  // Out of the throw's own reach a pick of it uses nothing, yet the use counts.
  controller.used.clear();
  controller.distance = 4;
  int started = 0;
  for (int i = 0; i < 60 * 40; ++i) {
    if (condition.TryToTrigger(false, 0.016f)) ++started;
    d.Step();
  }
  EXPECT_GE(started, 38);
  EXPECT_LT(controller.used.size(), static_cast<std::size_t>(started));
  for (const std::string& id : controller.used) EXPECT_EQ(id, "Jump");
}

TEST(SkillTrials, ComboOnlyNeedsACallerCombo) {
  engine::testing::Driver d;
  std::vector<AISkillCondition> shipped = Shipped();
  ASSERT_EQ(shipped.size(), 2u);
  shipped[1].continuousProbability = 1000;  // every trial passes the random test
  Korvane::AISkillConditionOf<Controller> condition(shipped[1]);
  Controller controller;
  condition.Setup(&controller);
  d.Step();
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(condition.TryToTrigger(false, 0.016f));
  EXPECT_TRUE(condition.TryToTrigger(true, 0.016f));
  EXPECT_EQ(controller.used, std::vector<std::string>{"Combo"});
}

TEST(SkillTrials, AContinuousTrialPassesWithItsProbabilityPerSecond) {
  engine::testing::Driver d;
  engine::Random::InitState(7);
  std::vector<AISkillCondition> shipped = Shipped();
  Korvane::AISkillConditionOf<Controller> condition(shipped[1]);
  Controller controller;
  condition.Setup(&controller);
  d.Step();
  int passed = 0;
  const int trials = 20000;
  for (int i = 0; i < trials; ++i)
    if (condition.TryToTrigger(true, 0.016f)) ++passed;
  // 2 per second over 0.016 s: 3.2 % of the frames.
  EXPECT_NEAR(static_cast<double>(passed) / trials, 0.032, 0.006);
}

TEST(SkillDocuments, ADocumentThatNamesAnUnknownConditionIsRefusedWithItsFileAndField) {
  const std::string text = R"({"conditions": [{"skills": [{"skillIdentifier": "a", "chance": 1},
      {"skillIdentifier": "b", "chance": 1, "customCondition": {"kind": "AITest.NoSuchCondition", "x": 1}}]}]})";
  std::vector<AISkillCondition> out;
  const auto errors = Korvane::LoadSkillConditions("Broken.json", text, out);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].file, "Broken.json");
  EXPECT_EQ(errors[0].field, "conditions[0].skills[1].customCondition.kind");
  EXPECT_NE(errors[0].message.find("AITest.NoSuchCondition"), std::string::npos);
  EXPECT_TRUE(out.empty());
  // Other mistakes name their field too.
  struct Case {
    std::string text, field;
  };
  for (const Case& c : {Case{R"({"conditions": [{"trialType": "Sometimes"}]})", "conditions[0].trialType"},
                        Case{R"({"conditions": [{"chance": 1}]})", "conditions[0].chance"},
                        Case{R"({"conditions": [{"customCondition": {"distance": 1}}]})", "conditions[0].customCondition.kind"}}) {
    const auto e = Korvane::LoadSkillConditions("Broken.json", c.text, out);
    ASSERT_FALSE(e.empty()) << c.text;
    EXPECT_EQ(e[0].field, c.field) << c.text;
  }
}

TEST(IdentifiedData, ALaterEntryReplacesAnEarlierOne) {
  Korvane::DataDict<Korvane::Range> ranges;
  ranges.Initialize({{"cover", {1, 2}}, {"flee", {3, 4}}, {"cover", {5, 6}}});
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges.at("cover").min, 5);
  EXPECT_EQ(ranges.at("flee").max, 4);
}

}  // namespace skill_condition_test
