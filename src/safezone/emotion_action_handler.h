#pragma once
// Emotes of the hub avatar: each emote item of the item database whose trigger the avatar's
// animator has becomes an action of the avatar's ActionManager, with identifiers from 1000
// upward (above the shared soldier actions) in database order. The emote button of the touch
// input takes the action of the emote type it names; a firm push of the stick while an emote
// plays sets "CancelEmotionAction".

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "character/player/action_manager.h"
#include "content/items/weapons.h"
#include "engine/anim/animator.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"

namespace Korvane {

class EmotionActionHandler {
 public:
  static constexpr std::int32_t customEmotionStartID = 1000;
  // A stick pushed further than this (squared length) ends a playing emote.
  static constexpr float kCancelSqrMoveMagnitude = 0.5f;

  // Every emote of the item database, in its order (none without a database).
  static std::vector<const EmotionItem*> DatabaseEmotionItems();

  // Registers one action per emote of `items` whose trigger `animator` has.
  void Initialize(engine::Animator* animator, ActionManager* actionManager,
                  std::span<const EmotionItem* const> items);
  void Initialize(engine::Animator* animator, ActionManager* actionManager) {
    const std::vector<const EmotionItem*> items = DatabaseEmotionItems();
    Initialize(animator, actionManager, items);
  }

  // Once per update of the local avatar. True: the press was consumed (also when its type
  // names no emote), so the caller resets the emote button.
  bool HandleEmotionAction(engine::Vector3 moveVector, bool takeEmotionAction, const std::string& emotionActionType,
                           bool canTakeEmotionAction, bool canCancelEmotionAction);

  // The action identifier of an emote type, or -1.
  std::int32_t ActionIdOf(const std::string& emotionActionType) const;

 private:
  engine::Ref<engine::Animator> cAnimator_;
  ActionManager* actionManager_ = nullptr;
  std::int32_t nextCustomEmotionID_ = customEmotionStartID;
  std::unordered_map<std::string, std::int32_t> emotionActionTypeToIdDict_;
};

}  // namespace Korvane
