// The localization table, the fixed interface texts and composite formatting.

#include <gtest/gtest.h>

#include <stdexcept>

#include "content/localization/composite_format.h"
#include "content/localization/localization_message_center.h"
#include "content/localization/localization_table.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

// Checks term lookup, language switching and composite formatting. The fixture refills the current
// world's table before each of its tests, and the tests read it directly through table() or
// through LocalizationMessageCenter, whose accessors look their terms up in the same table. The
// formatting test at the end needs neither the table nor the fixture.
class Localization : public ::testing::Test {
 protected:
  void SetUp() override {
    table().Reset({"English", "Deutsch"});
    table().SetTerm("MSG_PCYIC", {"Please check your internet connection", "Bitte Verbindung prüfen"});
    table().SetTerm("MSG_SIUM", {"Server is under maintenance", "Wartung"});
    table().SetTerm("Hours", {"Hours", "Stunden"});
    table().SetTerm("HINT Training", {"Go to training", "Zum Training"});
    table().SetTerm("HINT Goto Metro Station", {"Go to the Metro Station", "Zur U-Bahn"});
    // "Level" has an empty German text and "Day" has no German entry at all, so the two ways a
    // text can be absent are both covered.
    table().SetTerm("Level", {"Level", ""});
    table().SetTerm("Day", {"Day"});
  }
  static LocalizationTable& table() { return LocalizationTable::instance(); }
  engine::testing::Driver d;
};

TEST_F(Localization, AccessorsAskForTheirOwnTermsNotTheirNames) {
  // No language has been selected yet, so the expected texts are those of the first language given
  // to Reset.
  EXPECT_EQ(LocalizationMessageCenter::PleaseCheckYourConnection(), "Please check your internet connection");
  EXPECT_EQ(LocalizationMessageCenter::ServerUnderMaintenanceString(), "Server is under maintenance");
  EXPECT_EQ(LocalizationMessageCenter::HrsString(), "Hours");
  EXPECT_EQ(LocalizationMessageCenter::HintRachelTraining(), "Go to training");
  EXPECT_EQ(LocalizationMessageCenter::HintPVE(), "Go to the Metro Station");
  const auto& all = LocalizationMessageCenter::AllTerms();
  EXPECT_EQ(all.size(), 65u);
  EXPECT_EQ(all.front(), (std::pair<std::string_view, std::string_view>{"AreYouSureString", "Are you sure"}));
  EXPECT_EQ(all.back().second, "Account Register Is Not Available On This Server");
}

TEST_F(Localization, ALanguageSwitchShowsAtTheNextCall) {
  int changes = 0;
  table().languageChanged().Subscribe([&] { ++changes; });
  ASSERT_TRUE(table().SetCurrentLanguage("Deutsch"));
  EXPECT_EQ(LocalizationMessageCenter::PleaseCheckYourConnection(), "Bitte Verbindung prüfen");
  EXPECT_EQ(LocalizationMessageCenter::HrsString(), "Stunden");
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(table().SetCurrentLanguage("Klingon"));
  EXPECT_EQ(table().currentLanguage(), "Deutsch");
  // Selecting the language already in use succeeds, unlike an unknown one, but must not notify the
  // subscribers again.
  EXPECT_TRUE(table().SetCurrentLanguage("Deutsch"));
  EXPECT_EQ(changes, 1);  // no change, no event
}

TEST_F(Localization, UnknownTermsReadAsThemselvesAndEmptyTextsAsEmpty) {
  EXPECT_EQ(LocalizationMessageCenter::GetTermTranslation("NoSuchTerm"), "NoSuchTerm");
  EXPECT_EQ(LocalizationMessageCenter::CopperString(), "Copper");  // a term the table lacks
  ASSERT_TRUE(table().SetCurrentLanguage("Deutsch"));
  // A known term without a text gives an empty string; only an unknown term falls back to its own
  // name.
  EXPECT_EQ(table().GetTranslation("Level"), "");
  EXPECT_EQ(table().GetTranslation("Day"), "");  // no text for this language
  EXPECT_FALSE(table().HasTranslation("Level"));
  EXPECT_TRUE(table().HasTerm("Level"));
  EXPECT_TRUE(table().HasTranslation("Hours"));
}

TEST_F(Localization, EachWorldHasItsOwnTable) {
  engine::testing::MultiDriver worlds(2);
  // table() resolves the instance on each call, so the same expression reaches world 0 here and
  // world 1 after the next MakeCurrent.
  worlds.MakeCurrent(0);
  table().Reset({"English"});
  table().SetTerm("Day", {"Day"});
  worlds.MakeCurrent(1);
  // The count tells the two cases apart: "Day" below would read the same if world 0's table had
  // leaked into this one.
  EXPECT_EQ(table().termCount(), 0u);
  EXPECT_EQ(LocalizationMessageCenter::DayString(), "Day");  // unknown here: the term itself
}

TEST(CompositeFormat, FillsItemsAndRefusesMalformedOnes) {
  const std::vector<std::string> args = {"A", "Bee"};
  const struct {
    const char* format;
    const char* result;
  } good[] = {{"{0} {1}", "A Bee"}, {"{1}{0}{1}", "BeeABee"}, {"{{0}} {0}", "{0} A"}, {"[{0,3}]", "[  A]"},
              {"[{1,-5}]", "[Bee  ]"}, {"{0:N0}", "A"}, {"none", "none"}, {"", ""}};
  // A positive width pads on the left, so {0,3} turns "A" into two spaces and "A"; a negative one
  // pads on the right, so {1,-5} gives "Bee" and two spaces.
  for (const auto& c : good) EXPECT_EQ(FormatComposite(c.format, args), c.result) << c.format;
  // With two arguments the highest valid index is 1, so {2} is refused as well as the items with
  // broken syntax.
  for (const char* bad : {"{2}", "{0", "0}", "{x}", "{}", "{0,}", "{ 0}", "{0:{}"})
    EXPECT_THROW(FormatComposite(bad, args), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace Korvane
