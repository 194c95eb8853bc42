/*
 * Stores texts by position: the current language is an index into the language list, and the same
 * index picks the entry in a term's text list. Reset comes before SetTerm when filling the table,
 * because it drops the terms and puts the index back to zero. Of the methods here,
 * SetCurrentLanguage is the one that raises the event.
 */
#include "content/localization/localization_table.h"

#include "engine/core/world_local.h"

namespace Korvane {
namespace {
engine::WorldLocal<LocalizationTable> tables;
const std::string kNoLanguage;
}  // namespace

LocalizationTable& LocalizationTable::instance() { return tables.Get(); }

void LocalizationTable::Reset(std::vector<std::string> languages) {
  languages_ = std::move(languages);
  current_ = 0;
  terms_.clear();
}

bool LocalizationTable::SetCurrentLanguage(std::string_view language) {
  for (std::size_t i = 0; i < languages_.size(); ++i) {
    if (languages_[i] != language) continue;
    const bool changed = i != current_;
    current_ = i;
    // The index is already stored, so a subscriber that asks for a translation during the event
    // gets the new language.
    if (changed) languageChanged_.Invoke();
    return true;
  }
  return false;
}

const std::string& LocalizationTable::currentLanguage() const {
  return current_ < languages_.size() ? languages_[current_] : kNoLanguage;
}

void LocalizationTable::SetTerm(std::string term, std::vector<std::string> texts) {
  terms_.insert_or_assign(std::move(term), std::move(texts));
}

bool LocalizationTable::HasTerm(std::string_view term) const { return terms_.find(term) != terms_.end(); }

bool LocalizationTable::HasTranslation(std::string_view term) const {
  const auto it = terms_.find(term);
  // A term may have fewer texts than there are languages: with two texts and current_ at 2, the
  // bounds check answers false before the element is touched.
  return it != terms_.end() && current_ < it->second.size() && !it->second[current_].empty();
}

std::string LocalizationTable::GetTranslation(std::string_view term) const {
  const auto it = terms_.find(term);
  if (it == terms_.end()) return std::string(term);
  return current_ < it->second.size() ? it->second[current_] : std::string();
}

}  // namespace Korvane
