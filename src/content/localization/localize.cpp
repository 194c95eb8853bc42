/*
 * Copies a term's text into the Text component of the same object when enabled, when given a new
 * term and when the language changes. OnEnable keeps the token that OnDisable needs to
 * unsubscribe.
 */
#include "content/localization/localize.h"

#include "content/localization/localization_table.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"

namespace Korvane {

void Localize::SetTerm(std::string term) {
  term_ = std::move(term);
  OnLocalize();
}

void Localize::OnLocalize() {
  if (term_.empty()) return;
  auto* text = gameObject()->GetComponent<engine::Text>();
  if (!text) return;
  const auto& table = LocalizationTable::instance();
  // HasTranslation is false for an unknown term and for an empty text alike, so both show the
  // term.
  text->text = table.HasTranslation(term_) ? table.GetTranslation(term_) : term_;
}

void Localize::OnEnable() {
  engine::Ref<Localize> self(this);
  languageChanged_ = LocalizationTable::instance().languageChanged().Subscribe([self] {
    // The callback goes through the Ref and does nothing once it yields null.
    if (auto* me = self.Get()) me->OnLocalize();
  });
  OnLocalize();
}

void Localize::OnDisable() {
  LocalizationTable::instance().languageChanged().Unsubscribe(languageChanged_);
  languageChanged_ = {};
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::Localize)
