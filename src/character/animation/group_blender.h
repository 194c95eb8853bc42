#pragma once
// GroupBlenderBase<T>: blends setting records of animator state groups by how strongly the
// animator is in each group's states. Groups sit in group layers (priority levels): a full
// group layer hides the lower ones, a partial one lets the lower result show through. The
// result is cached until a layer of the animator is in a transition, changes its current
// state or moves its weight by more than 0.005.

#include <algorithm>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "character/animation/animator_info_manager.h"
#include "character/animation/animator_state_sets.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/debug.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/mathf.h"

namespace Korvane {

// The arithmetic a setting record offers the blender. T also names its blender's registered
// type in kGroupBlenderTypeName.
template <class T>
concept IGroupSettingArithmetic = std::default_initializable<T> && requires(T a, const T& b, float s) {
  a.Reset();
  { a.Add(b) } -> std::same_as<T>;
  { a.Multiply(s) } -> std::same_as<T>;
  { T::kGroupBlenderTypeName } -> std::convertible_to<const char*>;
};

struct GroupBase {
  int layerIndex = 0;  // the group layer (a priority level, not an animator layer)
  AnimatorStateGroup animatorStateGroup;
};

template <class T>
struct Group : GroupBase {
  T groupSetting{};
  static void DeclareFields(engine::Fields<Group>& f) {
    f.Field("layerIndex", static_cast<int Group::*>(&Group::layerIndex))
        .Field("animatorStateGroup", static_cast<AnimatorStateGroup Group::*>(&Group::animatorStateGroup))
        .Field("groupSetting", &Group::groupSetting);
  }
};

// Whether the animator moved since the last check: per layer its weight (1 for layer 0)
// and current state, and whether it is in a transition.
class AnimatorStateChangeCheck {
 public:
  struct LayerInfo {
    float layerWeight = 0;
    int32_t fullPathHash = 0;
  };

  AnimatorStateChangeCheck(engine::Animator* animator, int layerCount)
      : animator_(animator), lastLayerInfos(static_cast<std::size_t>(layerCount)), layerCount(layerCount) {}

  // Every layer is visited (and its last values stored), changed or not.
  bool CheckChange() {
    const std::shared_ptr<AnimatorInfoManager>& cache = RefreshAnimatorInfoManager(_animatorInfoManager, animator_.Get());
    if (!cache) return true;
    bool changed = false;
    const int layers = std::min(layerCount, cache->layerCount());
    for (int l = 0; l < layers; ++l) {
      const float w = l == 0 ? 1.0f : cache->GetLayerWeight(l);
      const int32_t h = cache->GetCurrentStateSnapshot(l).fullPathHash;
      LayerInfo& last = lastLayerInfos[l];
      if (cache->IsInTransition(l) || std::abs(w - last.layerWeight) > 0.005f || h != last.fullPathHash) changed = true;
      last.layerWeight = w;
      last.fullPathHash = h;
    }
    return changed;
  }

 private:
  engine::Ref<engine::Animator> animator_;
  std::shared_ptr<AnimatorInfoManager> _animatorInfoManager;

 public:
  std::vector<LayerInfo> lastLayerInfos;
  int layerCount = 0;
};

template <IGroupSettingArithmetic T>
class GroupBlenderBase : public engine::Behaviour {
  KORVANE_TYPE(GroupBlenderBase, engine::Behaviour, T::kGroupBlenderTypeName)

 public:
  static constexpr float ApproxZero = 0.015f;
  static constexpr float ApproxOne = 0.985f;

  struct GroupSettingContribution {
    float weight = 0;
    T setting{};
  };

  class GroupLayerContribution {
   public:
    GroupLayerContribution() { settingContributions.reserve(32); }
    void Reset() {
      totalWeight = 0;
      settingContributions.clear();
    }
    void SetContribution(const T& setting) {
      settingContributions.clear();
      settingContributions.push_back({1, setting});
      totalWeight = 1;
    }
    void SetContribution(float weight, const T& setting) {
      const float remaining = 1 - totalWeight;
      if (!(remaining > 0)) return;
      float w = std::min(remaining, weight);
      totalWeight += w;
      if (totalWeight > ApproxOne) {
        totalWeight = 1;
        w = remaining;
      }
      settingContributions.push_back({w, setting});
    }
    // Lays this group layer over `setting`, the result of the lower ones.
    void AddContribution(T& setting) {
      contribution.Reset();
      for (const GroupSettingContribution& c : settingContributions)
        contribution = contribution.Add(T(c.setting).Multiply(c.weight));
      if (1 - totalWeight > 0) setting = contribution.Add(T(setting).Multiply(1 - totalWeight));
      else setting = contribution;
    }

    float totalWeight = 0;
    std::vector<GroupSettingContribution> settingContributions;
    T contribution{};
  };

  std::string defaultGroupJsonString;
  std::vector<std::string> groupJsonStrings;
  engine::Ref<engine::Animator> targetAnimator;
  Group<T> defaultGroup;
  std::vector<Group<T>> groups;

  std::vector<int> groupLayerIndexList;
  std::vector<GroupLayerContribution> layerContributions;
  std::unique_ptr<AnimatorStateChangeCheck> animatorStateChangeCheck;
  int layerCount = 0;
  std::optional<T> blendedGroupSetting;

  engine::Animator* animator() {
    if (!targetAnimator) targetAnimator = GetComponent<engine::Animator>();
    return targetAnimator.Get();
  }
  const std::shared_ptr<AnimatorInfoManager>& animatorInfoManager() {
    return RefreshAnimatorInfoManager(_animatorInfoManager, animator());
  }

  T CalculateBlendedGroupSetting() {
    if (blendedGroupSetting && animatorStateChangeCheck && !animatorStateChangeCheck->CheckChange()) return *blendedGroupSetting;
    T setting = defaultGroup.groupSetting;
    for (GroupLayerContribution& c : layerContributions) c.Reset();
    if (const std::shared_ptr<AnimatorInfoManager>& cache = animatorInfoManager()) {
      for (int i = static_cast<int>(groupLayerIndexList.size()) - 1; i >= 0; --i) {
        Collect(*cache, layerContributions[i], groupLayerIndexList[i]);
        if (layerContributions[i].totalWeight > ApproxOne) break;
      }
    }
    for (std::size_t i = 0; i < layerContributions.size(); ++i)
      if (layerContributions[i].totalWeight > ApproxZero) layerContributions[i].AddContribution(setting);
    blendedGroupSetting = OnCaculateBlendedGroupSetting(setting);
    return *blendedGroupSetting;
  }

  // Only after a first blend.
  T GetBlendedGroupSetting() const { return blendedGroupSetting.value_or(T{}); }

  virtual void OnBeforeSerialize() {
    for (Group<T>& g : groups) g.animatorStateGroup.animatorStates.OnBeforeSerialize();
    defaultGroupJsonString = engine::ToJson(defaultGroup);
    groupJsonStrings.clear();
    for (const Group<T>& g : groups) groupJsonStrings.push_back(engine::ToJson(g));
  }

  virtual void OnAfterDeserialize() {
    engine::FromJsonOverwrite(defaultGroupJsonString, defaultGroup);
    if (groups.size() == groupJsonStrings.size()) {
      for (std::size_t i = 0; i < groups.size(); ++i) engine::FromJsonOverwrite(groupJsonStrings[i], groups[i]);
    } else {
      groups.clear();
      for (const std::string& text : groupJsonStrings) {
        Group<T>& g = groups.emplace_back();
        engine::FromJsonOverwrite(text, g);
      }
    }
    for (Group<T>& g : groups) g.animatorStateGroup.animatorStates.OnAfterDeserialize();
  }

  static void DeclareFields(engine::Fields<GroupBlenderBase>& f) {
    f.Field("defaultGroupJsonString", &GroupBlenderBase::defaultGroupJsonString)
        .Field("groupJsonStrings", &GroupBlenderBase::groupJsonStrings)
        .Field("targetAnimator", &GroupBlenderBase::targetAnimator);
  }

 protected:
  // The creation step: builds the group-layer tables once. Derived blenders call it first.
  void Awake() override {
    const std::shared_ptr<AnimatorInfoManager>& cache = animatorInfoManager();
    if (!cache) engine::Debug::LogError("Group blender on '" + name() + "': the animator has no AnimatorInfoManager");
    layerCount = cache ? cache->layerCount() : 0;
    groupLayerIndexList.clear();
    for (Group<T>& g : groups) {
      g.animatorStateGroup.animatorStates.Init();
      groupLayerIndexList.push_back(g.layerIndex);
    }
    std::sort(groupLayerIndexList.begin(), groupLayerIndexList.end());
    groupLayerIndexList.erase(std::unique(groupLayerIndexList.begin(), groupLayerIndexList.end()), groupLayerIndexList.end());
    layerContributions.assign(groupLayerIndexList.size(), GroupLayerContribution());
    for (GroupLayerContribution& c : layerContributions) c.settingContributions.reserve(32);
    animatorStateChangeCheck = std::make_unique<AnimatorStateChangeCheck>(animator(), layerCount);
  }

  virtual T OnCaculateBlendedGroupSetting(T setting) { return setting; }

 private:
  void Collect(const AnimatorInfoManager& cache, GroupLayerContribution& c, int groupLayer) {
    const int layers = std::min(layerCount, cache.layerCount());
    for (int l = 0; l < layers; ++l) {
      if (cache.IsSyncLayer(l)) continue;
      const float f = l == 0 ? 1.0f : cache.GetLayerWeight(l);
      if (l != 0 && f < ApproxZero) continue;
      const bool inTransition = cache.IsInTransition(l);
      const engine::StateSnapshot& current = cache.GetCurrentStateSnapshot(l);
      const engine::StateSnapshot& next = cache.GetNextStateSnapshot(l);
      const engine::TransitionSnapshot& transition = cache.GetTransitionSnapshot(l);
      for (const Group<T>& g : groups) {
        if (g.layerIndex != groupLayer) continue;
        const float weight = f * g.animatorStateGroup.animatorStates.GetWeight(l, inTransition, current, next, transition);
        if (!(weight > ApproxZero)) continue;
        // A full group takes the whole group layer, also over what earlier animator layers
        // gave; once the group layer is full, partial groups of this layer add nothing.
        if (weight > ApproxOne) c.SetContribution(g.groupSetting);
        else c.SetContribution(weight, g.groupSetting);
        if (c.totalWeight > ApproxOne) break;
      }
    }
  }

  std::shared_ptr<AnimatorInfoManager> _animatorInfoManager;
};

}  // namespace Korvane
