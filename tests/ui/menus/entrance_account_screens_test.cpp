// The entrance's small account screens of data/ui/EntranceScreen.prefab without a master:
// the banned-account screen and the e-mail step of a forgotten password.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/testing/driver.h"
#include "ui/menus/account_forms.h"
#include "ui/menus/entrance_test_support.h"
#include "content/localization/localization_message_center.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/system_msg_terms.h"

namespace entranceaccountscreenstest {
namespace {

using namespace entrancetest;

// Runs the banned, report and e-mail screens with a session installed but no master connected, so
// a request fails on the client's side. SetUp loads the entrance and opens the banned screen;
// tests that need another screen find it by path and activate it themselves. Inputs are written
// straight into the widgets, buttons are clicked, and the result is read back from a label or the
// notice dialog. The address format test needs no screen and calls the static check directly.
class EntranceAccountScreens : public ::testing::Test {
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

TEST_F(EntranceAccountScreens, TheLineCarriesTheBansEndOrDropsThePlaceholder) {
  auto* banned = Korvane::UI::BannedUI::instance();
  banned->Setup();
  // Setup without a date must also drop the space before the placeholder: the dated text has
  // "until 2027", while this one ends right after "until".
  const std::string line = Read("Entrance/Banned/Duration").text;
  EXPECT_EQ(line.find("{0}"), std::string::npos) << line;
  EXPECT_EQ(line, "Banned until") << "the term's text without its placeholder";

  using namespace std::chrono;
  banned->Setup(sys_days{year{2027} / 1 / 2} + hours(3) + minutes(4));
  EXPECT_EQ(Read("Entrance/Banned/Duration").text, "Banned until 2027-01-02 03:04 UTC");
  EXPECT_EQ(Read("Entrance/Banned/Description").text, "") << "not written";
}

TEST_F(EntranceAccountScreens, TheReportFormWaitsItsCoolDownAndARefusalKeepsTheInputs) {
  auto* screen = Korvane::UI::UIProbe::Find("Entrance/Report");
  ASSERT_NE(screen, nullptr);
  auto* form = screen->GetComponent<Korvane::UI::ReportUI>();
  ASSERT_NE(form, nullptr);
  form->Show(true);
  form->emailInput.Get()->text = "ann@example.com";
  form->titleInput.Get()->text = "stuck";
  form->contentInput.Get()->text = "in a wall";
  d.Step();
  ASSERT_TRUE(form->submitButton.Get()->Click());
  EXPECT_FALSE(Korvane::UI::NoticeDialog::instance()->opened()) << "the first 30 s of game time wait";
  // 124 steps of 0.25 s make 31 s of game time, just past the 30 s wait, so the second click is
  // let through.
  for (int frame = 0; frame < 124; ++frame) d.Step(0.25);
  EXPECT_FALSE(Shown("Entrance/Report/Cooldown"));
  ASSERT_TRUE(form->submitButton.Get()->Click());
  d.Step();
  ASSERT_TRUE(Korvane::UI::NoticeDialog::instance()->opened());
  // The operations' own refusal while the master is down.
  EXPECT_EQ(Read("Dialogs/NoticeDialog/Content/Text").text, SystemMsg::GetTranslateSystemTerm("IO"));
  EXPECT_EQ(form->titleInput.Get()->text, "stuck") << "kept for another try";
  EXPECT_TRUE(form->submitButton.Get()->interactable);
  Korvane::UI::NoticeDialog::instance()->Confirm();
  EXPECT_TRUE(Shown("Entrance/Report")) << "a refusal's confirmation leaves the form open";
}

TEST(EmailFormat, AnAddressIsDotAtomsAroundOneAtSign) {
  using Step = KorvaneUI::KorvaneSafeZoneVeritfyEmail;
  for (const char* good : {"a@b", "ann.lee@example.com", "x+tag@mail.example.org", "o'neil@ex.io"})
    EXPECT_TRUE(Step::IsEmailFormatValid(good)) << good;
  // The bad list covers an empty text, a missing at sign, either side empty, two dots in a row, a
  // dot at an edge, a space and a second at sign.
  for (const char* bad : {"", "ann", "ann@", "@example.com", "ann..lee@ex.com", ".ann@ex.com", "ann@ex..com",
                          "ann@ex.com.", "an n@ex.com", "ann@@ex.com"})
    EXPECT_FALSE(Step::IsEmailFormatValid(bad)) << bad;
}

TEST_F(EntranceAccountScreens, TheEmailStepChecksTheAddressBeforeAnyRequest) {
  auto* screen = Korvane::UI::UIProbe::Find("Entrance/AccountPanels/VerifyEmail");
  ASSERT_NE(screen, nullptr);
  // Walks from the panel up to the root, because an object is active in the scene only when all
  // its parents are active too.
  for (auto* at = screen; at; at = at->transform()->parent() ? at->transform()->parent()->gameObject() : nullptr)
    at->SetActive(true);
  d.Step();
  auto* step = screen->GetComponent<KorvaneUI::KorvaneSafeZoneVeritfyEmail>();
  ASSERT_NE(step, nullptr);
  // Reads the message right after the click with no step between, so the three answers below must
  // be set by the click itself.
  const auto press = [&](const std::string& address) {
    step->verifyEmailInput.Get()->text = address;
    EXPECT_TRUE(step->requestCodeBtn.Get()->Click());
    return step->verifyMessageText.Get()->text;
  };
  // With no connection in any of the three cases, the first two still get their own texts, which
  // shows that the empty and format checks come before the connection check.
  EXPECT_EQ(press(""), LocalizationMessageCenter::InputFieldIsEmptyString());
  EXPECT_EQ(press("ann@"), LocalizationMessageCenter::EmailFormatIsWorngString());
  EXPECT_EQ(press("ann@example.com"), SystemMsg::GetTranslateSystemTerm("MSG_NCS")) << "no master connection";
  EXPECT_EQ(step->emailInput.Get()->text, "") << "the address goes on only after a code was sent";
}

}  // namespace
}  // namespace entranceaccountscreenstest
