#pragma once
// What a user name may hold, the key under which names are unique and looked up, and the
// stored form of e-mail addresses. Every place that finds a user by name (the signed-in
// table, chat, profiles, the account store) goes through UsernameKey, so two spellings
// that differ only in letter case can never name two different users.

#include <cstddef>
#include <string>
#include <string_view>

namespace Vessik::MasterServer {

// The name's lookup key: its NFKC case fold (Unicode's form for comparing identifiers
// without regard to case), so "Ann", "ANN", "ann" and a fullwidth "ＡＮＮ" share one key.
// ASCII names are simply lower-cased. A stored name that is not valid UTF-8 (accounts older
// than the printable-name rule) keys as its bytes with ASCII letters lower-cased, which can
// never equal the key of a valid name.
std::string UsernameKey(std::string_view username);

// Whether every character of the name may be shown to other players: valid UTF-8 made of
// letters, marks, numbers, punctuation and symbols (Unicode general categories L, M, N, P
// and S), not starting with a mark. Refused: controls (terminal escapes), format
// characters (zero-width, bidirectional overrides), every other invisible (default
// ignorable) code point such as fillers and variation selectors, separators (the space
// included), private use, surrogates and unassigned code points.
bool IsPrintableName(std::string_view name);

// The length the name limits count: UTF-16 code units of valid UTF-8, bytes otherwise.
std::size_t NameLength(std::string_view name);

// ASCII lower case: the form addresses are stored, looked up and rate-limited in.
std::string NormalizeEmail(std::string_view email);

}  // namespace Vessik::MasterServer
