// The server's message codes and their text for the player.

#include <set>
#include <string>

#include "content/localization/localization_table.h"
#include "engine/testing/driver.h"
#include "foundation/system_msg.h"
#include "ui/toolkit/system_msg_terms.h"

#include <gtest/gtest.h>

namespace systemmsgtest {
namespace {

TEST(SystemMsgTable, HoldsTheCodesTheServerSendsEachOnce) {
  // The exact size has to be changed together with the table, so an entry cannot be added or
  // dropped unnoticed.
  EXPECT_EQ(SystemMsg::kAll.size(), 133u);
  std::set<std::string_view> codes, names;
  for (const auto& e : SystemMsg::kAll) {
    // insert reports false in second when the value is already in the set, so a repeated code or
    // name fails with its own text.
    EXPECT_TRUE(codes.insert(e.code).second) << e.code;
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
  }
  // The codes that are not the names' initials travel exactly so.
  EXPECT_EQ(SystemMsg::kAll.front().code, "HAJC-ISE");
  EXPECT_EQ(SystemMsg::kAll.back().code, "AccountIsTransferred");
  EXPECT_EQ(SystemMsg::PlayerNotFound, "PlayerNF");
  EXPECT_EQ(SystemMsg::InvalidPasswordLength, "IPLen");
  EXPECT_EQ(SystemMsg::InsecureRequest, "INSER");
  EXPECT_EQ(SystemMsg::AccountIsAlreadyRegistered, "GAAR");
  EXPECT_EQ(SystemMsg::YouAreAlreadyInvited, "MSG_YAAIBTI");
  EXPECT_EQ(SystemMsg::ServersAreCurrentlyBusy, "Servers are currently busy");
  EXPECT_EQ(SystemMsg::InvitationSent, "Invitation Sent");
}

TEST(SystemMsgTranslation, EveryCodeTranslatesAndAnythingWithoutATranslationComesBackUnchanged) {
  engine::testing::Driver d;
  auto& table = Korvane::LocalizationTable::instance();
  // The table is a single shared instance, so it is reset first to drop terms set elsewhere. The
  // texts given to SetTerm follow the order of the languages here: English, then Thai, which is
  // left empty on purpose.
  table.Reset({"English", "Thai"});
  for (const auto& e : SystemMsg::kAll) table.SetTerm(std::string(e.code), {"en:" + std::string(e.name), ""});
  for (const auto& e : SystemMsg::kAll)
    EXPECT_EQ(SystemMsg::GetTranslateSystemTerm(e.code), "en:" + std::string(e.name)) << e.code;
  // An empty translation in the current language gives the code back.
  ASSERT_TRUE(table.SetCurrentLanguage("Thai"));
  for (const auto& e : SystemMsg::kAll) EXPECT_EQ(SystemMsg::GetTranslateSystemTerm(e.code), e.code);
  ASSERT_TRUE(table.SetCurrentLanguage("English"));
  // None of these is a term. The last is a real code with a blank after it, which must come back
  // with its blank: codes are matched exactly, without trimming.
  for (const char* text : {"NOPE", "Unknown error", "Request timed out", "", "ISE "})
    EXPECT_EQ(SystemMsg::GetTranslateSystemTerm(text), text);
  // With the terms gone even a known code has no translation and comes back as it was sent.
  table.Reset({"English"});  // no terms at all
  EXPECT_EQ(SystemMsg::GetTranslateSystemTerm(SystemMsg::InternalServerError), "ISE");
}

}  // namespace
}  // namespace systemmsgtest
