/*
 * Tries the localization table first and falls back to the term itself, so an exception or empty
 * result still yields text.
 */
#include "ui/toolkit/system_msg_terms.h"

#include <exception>

#include "content/localization/localization_table.h"

namespace SystemMsg {

std::string GetTranslateSystemTerm(std::string_view term) {
  try {
    std::string text = Korvane::LocalizationTable::instance().GetTranslation(term);
    if (!text.empty()) return text;
  } catch (const std::exception&) {
  }
  return std::string(term);
}

}  // namespace SystemMsg
