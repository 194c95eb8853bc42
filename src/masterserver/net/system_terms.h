#pragma once
// The texts behind the master's short message codes ("IR", "ISE" ...) belong to the user
// interface's localized table, a layer above the framework. That layer installs its lookup
// here at start-up; until then, and whenever the lookup has no text, a code stands for
// itself. One lookup per world.

#include <functional>
#include <string>
#include <string_view>

namespace Vessik::Networking {

struct SystemTerms {
  // Returns the current-language text of a code, or the code itself.
  using Translator = std::function<std::string(std::string_view code)>;

  // An empty translator removes the installed one.
  static void SetTranslator(Translator translator);
  static std::string Translate(std::string_view code);
  // Whether a refusal's text stands for `code`, as it came or in the current language.
  static bool Names(std::string_view text, std::string_view code);
};

}  // namespace Vessik::Networking
