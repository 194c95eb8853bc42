#pragma once
// Texts of the entrance screens that come from outside (server names, region names, user
// names, the master's notices): shown as plain text, never as markup.

#include <optional>
#include <string>
#include <string_view>

#include "client/session/master_server_info.h"

namespace Korvane::UI {

// The text with every markup tag opener broken by an invisible mark, so that "<b>" shows
// as typed instead of turning bold; the visible characters stay the same.
std::string EscapeRichText(std::string_view text);

// The translation of the server's name term when the localization table has one, else the
// term itself; escaped.
std::string ServerDisplayName(const MasterServerInfo& info);

// The translation of a term that came from a peer (a region name), else the term; escaped.
std::string TranslatedOutsideTerm(std::string_view term);

// The master's text of a failure, as plain text.
inline std::string TextOf(const std::optional<std::string>& text) { return EscapeRichText(text.value_or("")); }

// An input's text, empty without the input.
template <class Field>
std::string InputText(const Field& field) {
  auto* f = field.Get();
  return f ? f->text : std::string();
}

// The fixed text of a server list without any server to choose.
inline constexpr const char* kNoServerAvailable = "No server available";

}  // namespace Korvane::UI
