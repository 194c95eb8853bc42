#pragma once
// Localize: binds the text element on its object to a term of the localization table. While
// enabled it shows the term's translation in the current language (the term itself when the
// table has no text for it) and shows it anew whenever the language changes. Main thread only.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace Korvane {

class Localize : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Localize, engine::Behaviour, "Localize")

 public:
  const std::string& term() const { return term_; }
  // Keeps the term and shows its translation at once.
  void SetTerm(std::string term);
  void OnLocalize();

  static void DeclareFields(engine::Fields<Localize>& f) { f.Field("term", &Localize::term_); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::string term_;
  engine::EventToken languageChanged_;
};

}  // namespace Korvane
