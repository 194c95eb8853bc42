/*
 * Looks outside terms up in the localization table and escapes the result either way, so a
 * translation gets no more trust than the raw term.
 */
#include "ui/menus/entrance_text.h"

#include "content/localization/localization_table.h"

namespace Korvane::UI {

std::string EscapeRichText(std::string_view text) {
  static constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out.push_back(c);
    // The mark follows the bracket: "<b>" grows from 3 to 6 bytes, past the reserved size.
    if (c == '<') out.append(kZeroWidthSpace);
  }
  return out;
}

std::string TranslatedOutsideTerm(std::string_view term) {
  const auto& table = LocalizationTable::instance();
  if (table.HasTranslation(term)) return EscapeRichText(table.GetTranslation(term));
  return EscapeRichText(term);
}

std::string ServerDisplayName(const MasterServerInfo& info) { return TranslatedOutsideTerm(info.serverNameKey); }

}  // namespace Korvane::UI
