// What a user name may hold and the key that makes names unique without regard to case.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "masterserver/modules/account_names.h"

namespace Vessik::MasterServer {
namespace {

// An empty name is expected to pass, so this predicate sets no minimum length; a caller that needs
// one has to check it separately.
TEST(AccountNames, OnlyPrintableNamesAreAccepted) {
  struct Case {
    const char* what;
    std::string name;
    bool printable;
  };
  // Some literals are split, as in "\xE2\x81\xA6" "Ann", because a hex escape swallows all hex
  // digits after it and the A would join it. The NUL case gives its length of 4, since a plain
  // literal would end at the NUL.
  const std::vector<Case> cases = {
      {"ASCII letters and digits", "Ann42", true},
      {"punctuation and symbols", "[K]ill_er-#1+$", true},
      {"accented, precomposed", "Zo\xC3\xAB", true},
      {"accented, combining mark", "Zoe\xCC\x88", true},
      {"CJK", "\xE7\x8E\xA9\xE5\xAE\xB6", true},
      {"Cyrillic", "\xD0\x98\xD0\xB3\xD1\x80\xD0\xBE\xD0\xBA", true},
      {"emoji without selector", "Ann\xF0\x9F\x94\xA5", true},
      {"empty", "", true},
      {"ASCII space", "A nn", false},
      {"tab", "Ann\t", false},
      {"terminal escape", "\x1B[31mAnn", false},
      {"NUL", std::string("An\0n", 4), false},
      {"DEL", "Ann\x7F", false},
      {"C1 control", "Ann\xC2\x9B", false},
      {"no-break space", "A\xC2\xA0nn", false},
      {"ideographic space", "A\xE3\x80\x80nn", false},
      {"line separator", "Ann\xE2\x80\xA8", false},
      {"zero-width space", "An\xE2\x80\x8Bn", false},
      {"zero-width joiner", "An\xE2\x80\x8Dn", false},
      {"soft hyphen", "An\xC2\xADn", false},
      {"right-to-left override", "\xE2\x80\xAEnnA", false},
      {"left-to-right isolate", "\xE2\x81\xA6" "Ann", false},
      {"byte order mark", "\xEF\xBB\xBF" "Ann", false},
      {"Hangul filler", "\xE3\x85\xA4", false},
      {"variation selector", "Ann\xEF\xB8\x8F", false},
      {"tag character", "Ann\xF3\xA0\x80\x81", false},
      {"private use", "Ann\xEE\x80\x80", false},
      {"supplementary private use", "Ann\xF4\x8F\xBF\xBD", false},
      {"unassigned", "Ann\xCD\xB8", false},
      {"noncharacter", "Ann\xEF\xBF\xBE", false},
      {"leading combining mark", "\xCC\x88" "Ann", false},
      {"invalid UTF-8", "Ann\xFF", false},
      {"encoded surrogate", "Ann\xED\xA0\x80", false},
      {"overlong slash", "Ann\xC0\xAF", false},
      {"cut-off sequence", "Ann\xE7\x8E", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPrintableName(c.name), c.printable) << c.what;
}

TEST(AccountNames, NamesThatDifferOnlyInCaseShareOneKey) {
  const std::vector<std::vector<std::string>> sameKey = {
      {"Ann", "ANN", "ann", "aNn", "\xEF\xBC\xA1\xEF\xBD\x8E\xEF\xBD\x8E"},  // the last one fullwidth
      {"Zo\xC3\xAB", "ZO\xC3\x8B", "Zoe\xCC\x88"},                           // precomposed or combined
      {"\xCE\xA3\xCE\xB1\xCF\x82", "\xCF\x83\xCE\xB1\xCF\x83", "\xCE\xA3\xCE\x91\xCE\xA3"},  // Greek final sigma
      {"Stra\xC3\x9F" "e", "STRASSE"},
      {"\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0", "\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0"},
  };
  for (const auto& group : sameKey) {
    // Each name is compared with the first of its group, so a failure prints the spelling that
    // strayed.
    for (const auto& name : group) EXPECT_EQ(UsernameKey(name), UsernameKey(group.front())) << name;
  }
  // Pins the key's exact text, not just equality, because keys are stored in documents: another
  // folding would no longer match those already saved.
  EXPECT_EQ(UsernameKey("Ann"), "ann");
  EXPECT_NE(UsernameKey("Ann"), UsernameKey("Anne"));
  EXPECT_NE(UsernameKey("Ann"), UsernameKey("Ann1"));
  // Names stored before the printable rule keep keys of their own.
  EXPECT_EQ(UsernameKey("An\xFFN"), "an\xFFn");
  // Invalid bytes are kept as they are while the ASCII around them is folded. Two names that
  // differ only in a bad byte therefore stay two accounts instead of sharing one key.
  EXPECT_NE(UsernameKey("An\xFFN"), UsernameKey("An\xFEN"));
}

TEST(AccountNames, LengthCountsUtf16UnitsAndEmailsAreLowerCased) {
  EXPECT_EQ(NameLength("Ann"), 3u);
  // Four bytes but 3 units: Z, o, and one for the two-byte letter.
  EXPECT_EQ(NameLength("Zo\xC3\xAB"), 3u);
  EXPECT_EQ(NameLength("\xE7\x8E\xA9\xE5\xAE\xB6"), 2u);
  // One character above U+FFFF needs a surrogate pair in UTF-16, hence 2 for a single emoji, the
  // same as for the two CJK characters above.
  EXPECT_EQ(NameLength("\xF0\x9F\x94\xA5"), 2u);
  // An invalid byte counts as one unit, so A plus 0xFF gives 2.
  EXPECT_EQ(NameLength("A\xFF"), 2u);
  EXPECT_EQ(NormalizeEmail("Ann.Smith@Example.COM"), "ann.smith@example.com");
}

}  // namespace
}  // namespace Vessik::MasterServer
