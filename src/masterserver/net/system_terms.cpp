/*
 * Keeps one code-to-text lookup per world; with none installed Translate hands the code back, so
 * Names then accepts only a text equal to the code itself.
 */
#include "masterserver/net/system_terms.h"

#include "engine/core/world_local.h"

namespace Vessik::Networking {

namespace {
engine::WorldLocal<SystemTerms::Translator> translator;
}  // namespace

void SystemTerms::SetTranslator(Translator lookup) { translator.Get() = std::move(lookup); }

std::string SystemTerms::Translate(std::string_view code) {
  const Translator& lookup = translator.Get();
  return lookup ? lookup(code) : std::string(code);
}

bool SystemTerms::Names(std::string_view text, std::string_view code) { return text == code || text == Translate(code); }

}  // namespace Vessik::Networking
