// The entrance's banned-account screen of data/ui/EntranceScreen.prefab: the ban's end when
// the refusal carries one, else the line without its placeholder.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/testing/driver.h"
#include "ui/menus/account_forms.h"
#include "ui/menus/entrance_test_support.h"
#include "ui/toolkit/probe.h"

namespace bannedscreentest {
namespace {

using namespace entrancetest;

class BannedScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSession();
    LoadEntranceScreen();
    d.Step();
    auto* screen = Korvane::UI::UIProbe::Find("Entrance/Banned");
    ASSERT_NE(screen, nullptr);
    screen->SetActive(true);  // as whatever opens it does
    ASSERT_NE(Korvane::UI::BannedUI::instance(), nullptr);
  }
  engine::testing::Driver d;
};

TEST_F(BannedScreen, TheLineCarriesTheBansEndOrDropsThePlaceholder) {
  auto* banned = Korvane::UI::BannedUI::instance();
  banned->Setup();
  const std::string line = Read("Entrance/Banned/Duration").text;
  EXPECT_EQ(line.find("{0}"), std::string::npos) << line;
  EXPECT_EQ(line, "Banned until") << "the term's text without its placeholder";

  using namespace std::chrono;
  banned->Setup(sys_days{year{2027} / 1 / 2} + hours(3) + minutes(4));
  EXPECT_EQ(Read("Entrance/Banned/Duration").text, "Banned until 2027-01-02 03:04 UTC");
  EXPECT_EQ(Read("Entrance/Banned/Description").text, "") << "not written";
}

}  // namespace
}  // namespace bannedscreentest
