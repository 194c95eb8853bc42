#pragma once
// When a computer-driven unit uses a special skill (a grenade, a jump attack, a roar):
// AISkillConditionOf<T> decides, over the species' controller type T, when a trial happens
// (discrete: spaced by a random trial cool-down; continuous: with a probability per second),
// checks the combo requirement, the requested animator states (the animator must be wholly
// in them) and an optional custom condition, then picks one skill of a weighted list and asks
// the controller to use it. A use is spaced from the next by the skill cool-down, which also
// runs once from Setup.
//
// Custom conditions are registered classes deriving from CustomAISkillTriggerConditionOf<T>;
// a settings document names one by its registered type in "kind" (ReadSkillCondition).
//
// Also the small records that settings documents name values with: DataWithIdentifier<T>
// (RangeWithIdentifier, FloatWithIdentifier), the dictionary DataDict<T>, AIArea and AIPoint.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "character/animation/animator_info_manager.h"
#include "character/animation/animator_state_sets.h"
#include "content/items/content_reader.h"
#include "engine/core/fields.h"
#include "engine/core/random.h"
#include "engine/core/type_registry.h"
#include "engine/math/vector3.h"
#include "foundation/cooldown_timer.h"
#include "foundation/range.h"

namespace Korvane {

// The controller's side of a skill.
class ISkillUser {
 public:
  virtual ~ISkillUser() = default;
  virtual const AnimatorInfoManager* GetAnimatorInfoManager() = 0;
  virtual bool TryUsingSkill(const std::string& skillIdentifier) = 0;
};

class CustomAISkillTriggerCondition {
  KORVANE_DECLARE_TYPE(CustomAISkillTriggerCondition, void, "Korvane.CustomAISkillTriggerCondition")

 public:
  virtual ~CustomAISkillTriggerCondition() = default;
  // Its own settings, from the document object that named it (every other key is refused).
  virtual void ReadSettings(ObjectReader& /*reader*/) {}
};

template <class T>
class CustomAISkillTriggerConditionOf : public CustomAISkillTriggerCondition {
 public:
  virtual bool IsFulfilled(T& controller, bool combo, float deltaTime) = 0;
};

class AISkillCondition {
 public:
  enum class TrialType { Discrete = 0, Continuous = 1 };

  struct Skill {
    std::string skillIdentifier;
    int chance = 0;
    std::shared_ptr<CustomAISkillTriggerCondition> customCondition;
  };

  bool isCombo = false;
  bool requestAnimatorStates = false;
  AnimatorStates requestedAnimatorStates;
  TrialType trialType = TrialType::Discrete;
  // Stored with every condition; no trial reads it.
  float discreteProbability = 1;
  float continuousProbability = 1;
  RandomCooldownTimer discreteTrialCooldown{0, 0};
  RandomCooldownTimer skillCooldown{0, 0};
  std::shared_ptr<CustomAISkillTriggerCondition> customCondition;
  std::vector<Skill> skills;

  int totalChance() const { return totalChance_; }
  // The skill that r (in [0, totalChance)) falls on, walking the running sum of chances;
  // -1 for none (no skills, a total of 0, r out of range).
  int PickSkillIndex(int r) const;

 protected:
  void ComputeTotalChance();
  int totalChance_ = 0;
};

template <class T>
class AISkillConditionOf : public AISkillCondition {
 public:
  AISkillConditionOf() = default;
  explicit AISkillConditionOf(const AISkillCondition& settings) : AISkillCondition(settings) {}

  void Setup(T* controller) {
    controller_ = controller;
    skillUser_ = controller;
    ComputeTotalChance();
    skillCooldown.Trigger();
  }

  // One trial; true when a skill use was started (even if the picked skill's own condition
  // then refused it).
  bool TryToTrigger(bool combo, float deltaTime) {
    if (!controller_ || !skillCooldown.IsCooldownFinish() || !ShouldTrigger(combo, deltaTime)) return false;
    skillCooldown.Trigger();
    UseSkill(PickSkillIndex(engine::Random::Range(0, totalChance_)), combo, deltaTime);
    return true;
  }

  T* controller() const { return controller_; }

 protected:
  virtual bool ShouldTrigger(bool combo, float deltaTime) {
    if (trialType == TrialType::Continuous) {
      if (engine::Random::value() > continuousProbability * deltaTime) return false;
    } else if (!discreteTrialCooldown.IsCooldownFinish()) {
      return false;
    }
    if (isCombo && !combo) return false;
    if (requestAnimatorStates) {
      const AnimatorInfoManager* cache = skillUser_->GetAnimatorInfoManager();
      if (!cache || requestedAnimatorStates.GetWeight(*cache, true) < 1.0f) return false;
    }
    if (!Fulfilled(customCondition.get(), combo, deltaTime)) return false;
    if (trialType == TrialType::Discrete) discreteTrialCooldown.Trigger();
    return true;
  }

 private:
  bool Fulfilled(CustomAISkillTriggerCondition* condition, bool combo, float deltaTime) {
    auto* typed = dynamic_cast<CustomAISkillTriggerConditionOf<T>*>(condition);
    return !typed || typed->IsFulfilled(*controller_, combo, deltaTime);
  }
  void UseSkill(int index, bool combo, float deltaTime) {
    if (index < 0) return;
    const Skill& skill = skills[static_cast<std::size_t>(index)];
    if (!Fulfilled(skill.customCondition.get(), combo, deltaTime)) return;
    skillUser_->TryUsingSkill(skill.skillIdentifier);
  }

  T* controller_ = nullptr;
  ISkillUser* skillUser_ = nullptr;
};

// ---- reading from settings documents
//
// A condition: {"isCombo", "requestAnimatorStates", "requestedAnimatorStates": {"fullPaths"},
// "trialType": "Discrete" | "Continuous", "discreteProbability", "continuousProbability",
// "discreteTrialCooldown": {"min", "max"}, "skillCooldown": {...}, "customCondition",
// "skills": [{"skillIdentifier", "chance", "customCondition"}]}; a custom condition is
// {"kind": <registered type>, ...its settings}. A kind that names no custom condition is an
// error of that field.
void ReadSkillCondition(LoadContext& ctx, const Json& in, const std::string& path, AISkillCondition& out);
// A document {"conditions": [condition, ...]}; the errors name the file and the field.
std::vector<LoadError> LoadSkillConditions(const std::string& file, const std::string& text,
                                           std::vector<AISkillCondition>& out);

// ---- identified data

template <class T>
struct DataWithIdentifier {
  std::string identifier;
  T data{};
  static void DeclareFields(engine::Fields<DataWithIdentifier>& f) {
    f.Field("identifier", &DataWithIdentifier::identifier).Field("data", &DataWithIdentifier::data);
  }
};
using RangeWithIdentifier = DataWithIdentifier<Range>;
using FloatWithIdentifier = DataWithIdentifier<float>;

template <class T>
class DataDict : public std::unordered_map<std::string, T> {
 public:
  // A later entry with the same identifier replaces an earlier one.
  void Initialize(const std::vector<DataWithIdentifier<T>>& dataset) {
    for (const DataWithIdentifier<T>& entry : dataset) (*this)[entry.identifier] = entry.data;
  }
};

struct AIPoint {
  int index = 0;
  engine::Vector3 position{};
  std::vector<int> visiblePoints;
};

struct AIArea {
  std::vector<AIPoint> points;
};

}  // namespace Korvane
