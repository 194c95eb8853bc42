#pragma once
// Strict UTF-8: what text from one peer must be before the servers pass it to others.
// Overlong forms, surrogates, code points above U+10FFFF and cut-off sequences are invalid.

#include <optional>
#include <string>
#include <string_view>

namespace Korvane::Utf8 {

// The code points of `text`; none when it is not valid UTF-8.
std::optional<std::u32string> Decode(std::string_view text);

bool IsValid(std::string_view text);

}  // namespace Korvane::Utf8
