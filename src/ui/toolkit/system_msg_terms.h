#pragma once
// The player's text of a server message code, or of any localization term.

#include <string>
#include <string_view>

namespace SystemMsg {

// The translation of `term` in the current language; `term` itself when it has none (an
// unknown term, free text, or an empty translation). Never fails.
std::string GetTranslateSystemTerm(std::string_view term);

}  // namespace SystemMsg
