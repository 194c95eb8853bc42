#pragma once
// The localization table: the game's terms with one text per supported language, and the
// current language. One table per world, filled from the language source at start-up.
// An unknown term reads as the term itself; a term whose text for the current language is
// empty (or missing) reads as empty, and the callers decide what to show instead.
// Main thread only.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/event.h"

namespace Korvane {

class LocalizationTable {
 public:
  // The table of the current world.
  static LocalizationTable& instance();

  // Replaces the languages and every term; the current language becomes the first.
  void Reset(std::vector<std::string> languages);
  const std::vector<std::string>& languages() const { return languages_; }
  // False (and no change) for a language the table does not have.
  bool SetCurrentLanguage(std::string_view language);
  const std::string& currentLanguage() const;
  // The term's texts in the order of languages(); a second call for one term replaces it.
  void SetTerm(std::string term, std::vector<std::string> texts);
  bool HasTerm(std::string_view term) const;
  // True when the term has a non-empty text in the current language.
  bool HasTranslation(std::string_view term) const;
  std::string GetTranslation(std::string_view term) const;
  std::size_t termCount() const { return terms_.size(); }

  // Raised after the current language changed.
  engine::Event<>& languageChanged() { return languageChanged_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::vector<std::string> languages_;
  std::size_t current_ = 0;
  std::unordered_map<std::string, std::vector<std::string>, Hash, std::equal_to<>> terms_;
  engine::Event<> languageChanged_;
};

}  // namespace Korvane
