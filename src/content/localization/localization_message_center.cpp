/*
 * Expands the header's term list twice, into the accessor bodies and into the table of pairs, so
 * both hold the same entries.
 */
#include "content/localization/localization_message_center.h"

#include "content/localization/localization_table.h"

#define KORVANE_DETAIL_TERM(Name, Term) \
  std::string LocalizationMessageCenter::Name() { return GetTermTranslation(Term); }
KORVANE_LOCALIZATION_MESSAGE_TERMS(KORVANE_DETAIL_TERM)
#undef KORVANE_DETAIL_TERM

std::string LocalizationMessageCenter::GetTermTranslation(std::string_view text) {
  return Korvane::LocalizationTable::instance().GetTranslation(text);
}

const std::vector<std::pair<std::string_view, std::string_view>>& LocalizationMessageCenter::AllTerms() {
  // Built on the first call and shared afterwards; the views refer to string literals, which live
  // as long as the program.
  static const std::vector<std::pair<std::string_view, std::string_view>> terms = {
#define KORVANE_DETAIL_TERM(Name, Term) {#Name, Term},
      KORVANE_LOCALIZATION_MESSAGE_TERMS(KORVANE_DETAIL_TERM)
#undef KORVANE_DETAIL_TERM
  };
  return terms;
}
