#pragma once
// What the clan screens share inside the social library: the notices, floating labels, the
// player's name and the small drawing steps of the clan pages.

#include <functional>
#include <optional>
#include <string>

#include "client/session/korvane_game_manager.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui.h"
#include "ui/menus/entrance_text.h"
#include "ui/social/clan_screens.h"
#include "ui/toolkit/common_messages.h"
#include "ui/toolkit/ui_sound.h"
#include "ui/toolkit/ui_helpers.h"

namespace Korvane::UI {

// Runs `action` on the hub's notice registry when there is one.
inline void Notices(const std::function<void(SafeZoneClanNoticeManager&)>& action) {
  if (auto* notices = SafeZoneClanNoticeManager::instance()) action(*notices);
}

// Shows `text` on the label, floating from `start` to `end` over `seconds` when the hub's
// message manager is there; without it the label simply shows the text.
inline void FloatLabel(engine::Text* label, const std::string& text, float start, float end, float seconds,
                       std::function<void()> done = nullptr) {
  if (!label) {
    if (done) done();
    return;
  }
  label->text = text;
  if (auto* messages = CommonMessageManager::instance()) {
    messages->ShowVerticalMeassge(label, start, end, seconds, std::move(done));
    return;
  }
  label->gameObject()->SetActive(true);
  if (done) done();
}

// A notice's message: shown, and floating 0 to -25 over 2 s with `hasAnim`.
inline void ShowLabel(engine::Text* label, const std::string& text, bool hasAnim) {
  if (hasAnim) return FloatLabel(label, text, 0, -25, 2);
  label->text = text;
  label->gameObject()->SetActive(true);
}

inline std::string PlayerName() { return KorvaneGameManager::state().username.value_or(""); }

inline void SetShown(engine::Behaviour* component, bool shown) {
  if (component) component->gameObject()->SetActive(shown);
}
inline void SetLabel(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (auto* l = label.Get()) l->text = text;
}

// The button's one action from now on.
inline void ReplaceAction(const engine::Ref<engine::Button>& button, std::function<void()> action) {
  if (auto* b = button.Get()) {
    b->onClick.Clear();
    b->onClick.Subscribe(std::move(action));
  }
}

inline void PlaySound(UISoundType type) { UISoundEffectClipManager::PlaySFX(type); }

// The labels and images a clan's summary is drawn on.
struct ClanSummaryView {
  engine::Text* name = nullptr;
  engine::Text* members = nullptr;
  engine::Text* level = nullptr;
  engine::Text* description = nullptr;
  engine::Image* frame = nullptr;
  engine::Image* icon = nullptr;
  engine::GameObject* openType = nullptr;
  engine::GameObject* closedType = nullptr;
};
// Name, emblem (a custom icon keeps the images' colour), type, "members/capacity",
// "LV  level", description.
void DrawClanSummary(const ClanSummaryView& view, const PlayerClanInfo& clan, std::int32_t capacity);

// The withdraw flow of a pending join request (notice 4), shared by the clan pages.
// With an icon the notice shows it (and loses it when the pending request cannot be read).
void OpenWithdrawNotice(const std::string& clanname, const std::optional<std::string>& iconSprite,
                        std::function<void()> withdrawn);

}  // namespace Korvane::UI
