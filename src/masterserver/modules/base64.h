#pragma once
// Standard base64 (RFC 4648 alphabet, '=' padding), as the key documents, password hashes
// and encrypted texts carry it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vessik::MasterServer {

std::string Base64Encode(std::span<const std::uint8_t> bytes);

// Empty for anything but padded base64: a length that is a multiple of 4, only alphabet
// characters, and at most two '=' at the very end. Whitespace is refused too, since nothing
// this system writes contains any.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace Vessik::MasterServer
