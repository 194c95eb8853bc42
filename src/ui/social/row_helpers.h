#pragma once
// What the social lists' rows share: switching optional parts, rebinding a button (rows come
// back from a pool, so a set-up replaces what a button ran for the row's last owner), and a
// row's request, during which its buttons take no click. Main thread only.

#include <functional>
#include <string>
#include <utility>

#include "client/session/korvane_game_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/menus/entrance_text.h"
#include "ui/toolkit/system_msg_terms.h"

namespace Korvane::UI {

inline void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (auto* o = object.Get()) o->SetActive(active);
}

// Replaces whatever the button ran before with `action`; nothing without a button.
inline void RebindButton(engine::Button* button, std::function<void()> action) {
  if (!button) return;
  button->onClick.Clear();
  if (action) button->onClick.Subscribe(std::move(action));
}

// The row's ChangeOperationState brackets the request; the row may be gone by the answer.
template <class Row, class Send>
void RowRequest(Row* row, Send send) {
  if (!row) return;
  row->ChangeOperationState(true);
  send([ref = engine::Ref<Row>(row)](bool, const OptionalText&) {
    if (auto* r = ref.Get()) r->ChangeOperationState(false);
  });
}

// A refusal as the player reads it: the master's code in the player's language, as plain text.
inline std::string RefusalText(const OptionalText& error) {
  return EscapeRichText(SystemMsg::GetTranslateSystemTerm(error.value_or("Unknown error")));
}

}  // namespace Korvane::UI
