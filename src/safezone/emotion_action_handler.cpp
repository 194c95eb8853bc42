/*
 * Gives an action id to each emotion whose trigger the animator has, registers it with the action
 * manager, and later turns a player's request into that action. The dictionary filled by
 * Initialize links the two halves, so HandleEmotionAction does nothing until an animator and a
 * manager are set.
 */
#include "safezone/emotion_action_handler.h"

#include "character/animation/hash.h"
#include "content/items/databases.h"
#include "engine/anim/animator_controller.h"

namespace Korvane {

std::vector<const EmotionItem*> EmotionActionHandler::DatabaseEmotionItems() {
  const ItemDatabase* database = ItemDatabase::instance();
  return database ? database->GetItemsOfType<EmotionItem>() : std::vector<const EmotionItem*>{};
}

void EmotionActionHandler::Initialize(engine::Animator* animator, ActionManager* actionManager,
                                      std::span<const EmotionItem* const> items) {
  cAnimator_ = animator;
  actionManager_ = actionManager;
  // Cleared before the null check, so a call without an animator leaves no ids from an earlier
  // one.
  emotionActionTypeToIdDict_.clear();
  emotionActionTypeToIdDict_.reserve(items.size());
  if (!animator || !actionManager) return;
  const auto& parameters = animator->parameters();
  for (const EmotionItem* item : items) {
    if (!item) continue;
    const std::int32_t trigger = item->animatorTriggerHash;
    bool found = false;
    for (const auto& p : parameters) found = found || p.nameHash == trigger;
    // An emotion without a matching animator parameter gets no id, and ActionIdOf answers -1 for
    // it.
    if (!found) continue;
    const std::int32_t id = nextCustomEmotionID_++;
    // If two items share a type, the later id replaces the earlier one in the dictionary.
    emotionActionTypeToIdDict_[item->emotionActionType] = id;
    engine::Ref<engine::Animator> a(animator);
    actionManager->RegisterTrigger(id, [a] { return a.Get(); }, trigger);
  }
}

std::int32_t EmotionActionHandler::ActionIdOf(const std::string& emotionActionType) const {
  const auto it = emotionActionTypeToIdDict_.find(emotionActionType);
  return it == emotionActionTypeToIdDict_.end() ? -1 : it->second;
}

bool EmotionActionHandler::HandleEmotionAction(engine::Vector3 moveVector, bool takeEmotionAction,
                                               const std::string& emotionActionType, bool canTakeEmotionAction,
                                               bool canCancelEmotionAction) {
  engine::Animator* a = cAnimator_.Get();
  if (!a || !actionManager_ || actionManager_->ActionHasBeenTaken()) return false;
  // Written before the request is checked, so the flag also drops back to false once movement
  // stops. The threshold is compared with a squared length.
  a->SetBool(Hash::cancelEmotionActionBool,
             canCancelEmotionAction && moveVector.sqrMagnitude() > kCancelSqrMoveMagnitude);
  if (!takeEmotionAction || !canTakeEmotionAction || a->IsInTransition(0)) return false;
  const std::int32_t id = ActionIdOf(emotionActionType);
  if (id >= 0) actionManager_->TakeAction(id);
  // True means the request passed the checks, even if its type has no id and no action was taken.
  return true;
}

}  // namespace Korvane
