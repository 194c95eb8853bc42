// The legacy clan prototype of data/legacy against the real master: the join carousel fills
// from clan-list pages only while shown, and the join button sends one request for the
// selected clan and shows the master's answer.

#include <gtest/gtest.h>

#include <string>

#include "client/session/korvane_clan_manager.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/session_fixture.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "playerdata/korvane_op_code.h"
#include "ui/legacy/clan_senders.h"
#include "ui/legacy/legacy_menu.h"
#include "ui/toolkit/probe.h"
#include "ui/menus/entrance_text.h"
#include "masterserver/net/system_terms.h"
#include "ui/toolkit/toolkit_test_support.h"

namespace clansendersroadtest {
namespace {

using Korvane::ClanStatus;
using Korvane::KorvaneClanManager;
using Korvane::OptionalText;
using Korvane::SuccessCallback;
using Korvane::Testing::ClientWorld;
using Korvane::UI::UIProbe;

// Each test drives simulated clients against the session in f. Phone makes a client that is
// connected and signed in as a guest, and Ask sends one request as that client and pumps until its
// callback has run. Panels and managers are reached through the client's own Do and Get, Step
// gives it a frame, and f.Pump keeps the session going until a condition holds. Widgets are named
// by their path from the template's root.
class ClanSendersRoad : public ::testing::Test {
 protected:
  // Connecting comes first, then registering, since GuestLogin takes what RegisterGuest returns.
  // The checks are EXPECTs because an ASSERT cannot leave a function that returns a value.
  ClientWorld& Phone(const std::string& name) {
    ClientWorld& client = f.NewClient();
    EXPECT_TRUE(f.Connect(client));
    EXPECT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, name)).hadAccount);
    return client;
  }
  // Returns the success flag handed to the callback, or false when the callback has not run by the
  // time Pump gives up. A request that is answered with a refusal therefore still ends the wait.
  bool Ask(ClientWorld& phone, const std::function<void(SuccessCallback)>& request) {
    bool done = false, ok = false;
    phone.Do([&] { request([&](bool success, const OptionalText&) { done = true, ok = success; }); });
    EXPECT_TRUE(f.Pump([&] { return done; }));
    return ok;
  }
  // False for a missing path, for an object without a Button and for a click the button does not
  // take, so ASSERT_TRUE around it also checks the path.
  static bool Click(const std::string& path) {
    engine::GameObject* object = UIProbe::Find(path);
    auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
    return button && button->Click();
  }
  static std::string Text(const char* path) { return UIProbe::Read(path).text; }

  Korvane::Testing::SessionFixture f;
};

// The steps build on each other: Ann's clan is the single entry Bob can list, his first join
// leaves a request pending, the second join runs into it, and the offline join reuses the
// selection the second one left.
TEST_F(ClanSendersRoad, TheJoinButtonSendsOneRequestForTheSelectedClanAndShowsTheAnswer) {
  ClientWorld& ann = Phone("Ann");
  ASSERT_TRUE(Ask(ann, [](SuccessCallback c) {
    KorvaneClanManager::SendCreateClanRequest("Wolves", "a pack", 0, 0, 0, ClanStatus::Private, std::move(c));
  }));
  ClientWorld& bob = Phone("Bob");
  bob.Do([] {
    ASSERT_TRUE(toolkittest::LoadTemplate("legacy/LegacyClanPanel.prefab"));
    UIProbe::Find("LegacyClanPanel")->GetComponent<ClanPanel>()->OpenPanel();
  });
  bob.Step(0.02);
  auto carouselClans = [&] {
    return bob.Get([] {
      return UIProbe::Find("LegacyClanPanel/Join/Clans")->GetComponent<JoinClanScrollController>()->clansList.size();
    });
  };

  // A page asked for while the panel is hidden leaves the carousel as it was.
  ASSERT_TRUE(Ask(bob, [](SuccessCallback c) { KorvaneClanManager::SendClanListRequest(0, std::move(c)); }));
  // The request has already succeeded by now, so after one more frame a zero means the page was
  // ignored and not that it is still on its way.
  bob.Step(0.02);
  EXPECT_EQ(carouselClans(), 0u);

  bob.Do([] { UIProbe::Find("LegacyClanPanel")->GetComponent<ClanPanel>()->SwitchClanPanel(ClanPnaelMode::JoinPanel); });
  bob.Step(0.02);
  // The click itself is taken with nothing selected, so it is the handler that must decide to send
  // nothing; the empty status shows that it did not begin.
  bob.Do([] { ASSERT_TRUE(Click("LegacyClanPanel/Join/JoinButton")); });
  EXPECT_EQ(bob.Get([] { return Text("LegacyClanPanel/Join/JoinStatus"); }), "") << "nothing selected, nothing sent";

  ASSERT_TRUE(Ask(bob, [](SuccessCallback c) { KorvaneClanManager::SendClanListRequest(0, std::move(c)); }));
  // Ask waits for the request's callback, which need not be the moment the carousel is filled, so
  // the list is awaited separately.
  ASSERT_TRUE(f.Pump([&] { return carouselClans() == 1u; }));
  bob.Step(0.02);

  // A page that cannot be read (five clans promised, none sent) leaves the carousel as it was.
  {
    engine::LogCapture logs;
    f.PushTo("Bob", Korvane::KorvaneOpCode::ClientRefreshClanList, {5});
    ASSERT_TRUE(f.Pump([&] { return logs.Count(engine::LogSeverity::Error, "Unreadable clan push") > 0; }));
    bob.Step(0.02);
    EXPECT_EQ(carouselClans(), 1u);
    // The wait above ends at the first matching line. Counting after a further frame catches a
    // repeat, and the longer text pins down which push was unreadable.
    EXPECT_EQ(logs.Count(engine::LogSeverity::Error, "Unreadable clan push: clan list"), 1u);
  }

  // Two quick clicks: one request, answered once.
  bob.Do([] {
    ASSERT_TRUE(Click("LegacyClanPanel/Join/Clans/Content/2/Select"));
    ASSERT_TRUE(Click("LegacyClanPanel/Join/JoinButton"));
    // The second click is taken as well, so the button stays clickable and the pending send has to
    // be what holds back another request. No pump runs between the clicks and the check of the
    // label.
    ASSERT_TRUE(Click("LegacyClanPanel/Join/JoinButton"));
    EXPECT_EQ(Text("LegacyClanPanel/Join/JoinStatus"), "Sending Joining Clan...");
  });
  // The flag drops on success, on a refusal and on the offline error alike, so the same wait
  // serves all three joins.
  auto sending = [&] {
    return bob.Get([] { return UIProbe::Find("LegacyClanPanel/Join")->GetComponent<Korvane::ClanJoiningSendingUI>()->sendingJoin; });
  };
  ASSERT_TRUE(f.Pump([&] { return !sending(); }));
  bob.Step(0.02);
  EXPECT_EQ(bob.Get([] { return Text("LegacyClanPanel/Join/JoinStatus"); }), "Joining Clan Sent");
  // A successful join leaves the join sub-panel, which is why the next part has to switch back to
  // it first.
  EXPECT_TRUE(bob.Get([] { return UIProbe::Read("LegacyClanPanel/Clan").active; }));

  // A second request while the first is pending is refused; the label shows why.
  bob.Do([] {
    UIProbe::Find("LegacyClanPanel")->GetComponent<ClanPanel>()->SwitchClanPanel(ClanPnaelMode::JoinPanel);
  });
  bob.Step(0.02);
  bob.Do([] {
    ASSERT_TRUE(Click("LegacyClanPanel/Join/Clans/Content/2/Select"));
    ASSERT_TRUE(Click("LegacyClanPanel/Join/JoinButton"));
  });
  ASSERT_TRUE(f.Pump([&] { return !sending(); }));
  // Translated inside Bob's client, where the label gets its text too. The label holds the escaped
  // form, so the expected text is escaped before comparing.
  const std::string refusal = bob.Get([] { return Vessik::Networking::SystemTerms::Translate("YAAC"); });
  EXPECT_EQ(bob.Get([] { return Text("LegacyClanPanel/Join/JoinStatus"); }), Korvane::UI::EscapeRichText(refusal));
  // If the term had no text, both sides above could be empty and still match; this rules that out.
  EXPECT_FALSE(bob.Get([] { return Text("LegacyClanPanel/Join/JoinStatus"); }).empty());
  EXPECT_TRUE(bob.Get([] { return UIProbe::Read("LegacyClanPanel/Join").active; })) << "stays on the join sub-panel";
  EXPECT_TRUE(bob.Get([] {
    return UIProbe::Find("LegacyClanPanel/Join")->GetComponent<JoinClanController>()->currentSelectClan().has_value();
  })) << "the selection is kept";

  // Without a connection the join is refused on the phone with its text, the selection kept.
  bob.Do([] { Korvane::KorvaneGameManager::Disconnect(); });
  // The click has to wait until the client itself reports being offline, or it could still meet
  // the old connection.
  ASSERT_TRUE(f.Pump([&] { return bob.Get([] { return !Korvane::KorvaneGameManager::IsConnected(); }); }));
  // Nothing is selected again here. Had the refusal dropped the selection, this click would send
  // nothing and the old refusal would stay on the label.
  bob.Do([] { ASSERT_TRUE(Click("LegacyClanPanel/Join/JoinButton")); });
  ASSERT_TRUE(f.Pump([&] { return !sending(); }));
  bob.Do([] {
    EXPECT_EQ(Text("LegacyClanPanel/Join/JoinStatus"),
              Korvane::UI::EscapeRichText(Vessik::Networking::SystemTerms::Translate("MSG_NCS")));
    EXPECT_TRUE(UIProbe::Find("LegacyClanPanel/Join")->GetComponent<JoinClanController>()->currentSelectClan().has_value());
  });
}

// The same OnClick is tried in three states: without a connection it opens nothing, connected it
// opens the account panel, and signed in it opens the main panel.
TEST_F(ClanSendersRoad, TheLogoScreenWaitsForTheMasterThenOpensTheAccountOrTheMainPanel) {
  ClientWorld& phone = f.NewClient();
  phone.Do([] {
    ASSERT_TRUE(toolkittest::LoadTemplate("legacy/LegacyFlow.prefab"));
  });
  phone.Step(0.02);
  auto logo = [] { return UIProbe::Find("LegacyFlow/StartLogo")->GetComponent<StartLogoPanel>(); };
  phone.Do([&] {
    PanelManager::instance()->OpenStartLogoPanel();
    EXPECT_EQ(Text("LegacyFlow/StartLogo/Status"), "Connect Server");
    logo()->OnClick();
    EXPECT_FALSE(UIProbe::Read("LegacyFlow/Account").active) << "no connection yet";
  });
  ASSERT_TRUE(f.Connect(phone));
  // No click is needed for this change: the status follows the connection while the panel is open.
  ASSERT_TRUE(f.Pump([&] { return phone.Get([] { return Text("LegacyFlow/StartLogo/Status") == "TAP TO CONTINUE"; }); }));
  phone.Do([&] {
    logo()->OnClick();
    EXPECT_TRUE(UIProbe::Read("LegacyFlow/Account").active) << "connected, not signed in";
    // Opening while already connected must take the text from the present state, as no new
    // connection event will come to change it.
    PanelManager::instance()->OpenStartLogoPanel();
    EXPECT_EQ(Text("LegacyFlow/StartLogo/Status"), "TAP TO CONTINUE") << "shown again while connected";
  });
  ASSERT_TRUE(f.GuestLogin(phone, f.RegisterGuest(phone, "Dee")).hadAccount);
  phone.Do([&] {
    logo()->OnClick();
    EXPECT_TRUE(UIProbe::Read("LegacyFlow/MainUI").active) << "signed in";
  });
}

}  // namespace
}  // namespace clansendersroadtest
