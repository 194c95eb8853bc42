// The earlier panel system's account forms of data/legacy/LegacyAccountForms.prefab beside the
// legacy flow, against the real master with its accounts database: the registration signs in
// with the login identifier and opens the character selection, the login forms open the main
// panel or show the master's refusal, and without a connection the forms say so.

#include <gtest/gtest.h>

#include <string>

#include "client/session/korvane_game_manager.h"
#include "client/session/session_fixture.h"
#include "engine/core/game_object.h"
#include "masterserver/net/system_terms.h"
#include "ui/legacy/legacy_account_forms.h"
#include "ui/legacy/panel_framework.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"
#include "ui/legacy/install.h"

namespace legacyaccountformstest {
namespace {

using Korvane::KorvaneGameManager;
using Korvane::Testing::ClientWorld;
using Korvane::UI::UIProbe;

template <class T>
T* At(const std::string& path) {
  engine::GameObject* object = UIProbe::Find("LegacyAccountForms/" + path);
  return object ? object->GetComponent<T>() : nullptr;
}
void Write(const std::string& path, const std::string& text) { At<engine::Text>(path)->text = text; }
std::string Text(const std::string& path) { return UIProbe::Read("LegacyAccountForms/" + path).text; }
bool Shown(const std::string& path) { return UIProbe::Read(path).active; }

class LegacyAccountForms : public ::testing::Test {
 protected:
  ClientWorld& Phone(bool connect = true) {
    ClientWorld& phone = f.NewClient();
    if (connect) {
      EXPECT_TRUE(f.Connect(phone));
    }
    phone.Do([] {
      Korvane::ui::legacy::RegisterTypes();
      ASSERT_TRUE(toolkittest::LoadTemplate("ui/CommonMessageManager.prefab"));
      ASSERT_TRUE(toolkittest::LoadTemplate("legacy/LegacyFlow.prefab"));
      ASSERT_TRUE(toolkittest::LoadTemplate("legacy/LegacyAccountForms.prefab"));
    });
    phone.Step(0.02);
    return phone;
  }
  // Registers Gil on the registration form; he is signed in after it.
  void RegisterGil(ClientWorld& phone) {
    phone.Do([] {
      Write("RegistrationForm/LoginID", "gil-login");
      Write("RegistrationForm/Username", "Gil");
      Write("RegistrationForm/Password", "gil-password");
      Write("RegistrationForm/Email", "gil@example.org");
      At<Korvane::KorvaneAccountRegistration>("RegistrationForm")->Register();
    });
    ASSERT_TRUE(f.Pump([&] { return phone.Get([] { return Shown("LegacyFlow/CharacterChoice"); }); }));
  }
  // Signs out and waits until the master has the account free again.
  void SignOut(ClientWorld& phone) {
    phone.Do([] { KorvaneGameManager::Logout(); });
    ASSERT_TRUE(f.Pump([&] { return phone.Get([] { return !KorvaneGameManager::IsLoggedIn(); }); }));
    // Signing out leaves the master: the phone connects again as its entrance would.
    if (!phone.Get([] { return KorvaneGameManager::IsConnected(); })) {
      ASSERT_TRUE(f.Connect(phone));
    }
  }
  Korvane::Testing::SessionFixture f;
};

TEST_F(LegacyAccountForms, TheRegistrationNeedsEveryFieldAndSignsInWithTheLoginIdentifier) {
  ClientWorld& phone = Phone();
  phone.Do([] {
    auto* form = At<Korvane::KorvaneAccountRegistration>("RegistrationForm");
    struct Case {
      const char *loginID, *username, *password, *email;
    };
    for (const Case& c : {Case{"", "Gil", "gil-password", "gil@example.org"}, Case{"gil-login", "", "pw", "a@b.c"},
                          Case{"gil-login", "Gil", "", "a@b.c"}, Case{"gil-login", "Gil", "pw", ""}}) {
      SCOPED_TRACE(c.loginID);
      Write("RegistrationForm/Error", "");
      form->Register(c.loginID, c.username, c.password, c.email);
      EXPECT_EQ(Text("RegistrationForm/Error"), Korvane::KorvaneAccountRegistration::kFieldsMissing);
    }
  });
  RegisterGil(phone);
  phone.Do([] {
    EXPECT_TRUE(KorvaneGameManager::IsLoggedIn());
    EXPECT_EQ(KorvaneGameManager::state().username.value_or(""), "Gil");
  });

  // The same login identifier again: the master's refusal, escaped, in the form.
  ClientWorld& other = Phone();
  other.Do([] { At<Korvane::KorvaneAccountRegistration>("RegistrationForm")->Register("gil-login", "Gil2", "pw2", "g2@example.org"); });
  ASSERT_TRUE(f.Pump([&] { return other.Get([] { return !Text("RegistrationForm/Error").empty(); }); }));
  other.Do([] {
    EXPECT_FALSE(KorvaneGameManager::IsLoggedIn());
    EXPECT_FALSE(Shown("LegacyFlow/CharacterChoice"));
  });
}

TEST_F(LegacyAccountForms, TheLoginFormsOpenTheirPanelOrShowTheRefusal) {
  ClientWorld& phone = Phone();
  RegisterGil(phone);
  SignOut(phone);

  // The form over input fields: a wrong password is refused in its error line; the right one
  // signs in and, without a character yet, opens the character selection.
  phone.Do([] {
    PanelManager::instance()->OpenStartLogoPanel();
    EXPECT_FALSE(Shown("LegacyFlow/CharacterChoice"));
    UIProbe::Find("LegacyAccountForms/LoginForm")->SetActive(false);
    UIProbe::Find("LegacyAccountForms/LoginForm")->SetActive(true);
    EXPECT_FALSE(Shown("LegacyAccountForms/LoginForm/Error")) << "hidden when shown";
    EXPECT_FALSE(Shown("LegacyAccountForms/LoginForm/LoggingBox"));
    At<engine::InputField>("LoginForm/Username")->text = "gil-login";
    At<engine::InputField>("LoginForm/Password")->text = "wrong-password";
    At<KorvaneAccountLogin>("LoginForm")->Login();
  });
  ASSERT_TRUE(f.Pump([&] { return phone.Get([] { return Shown("LegacyAccountForms/LoginForm/Error"); }); }));
  phone.Do([] {
    EXPECT_FALSE(Text("LoginForm/Error").empty());
    EXPECT_NE(Text("LoginForm/Error"), Vessik::Networking::SystemTerms::Translate("MSG_NCS")) << "the master's refusal";
    EXPECT_FALSE(KorvaneGameManager::IsLoggedIn());
    At<KorvaneAccountLogin>("LoginForm")->Login("gil-login", "gil-password");
  });
  ASSERT_TRUE(f.Pump([&] { return phone.Get([] { return Shown("LegacyFlow/CharacterChoice"); }); }))
      << phone.Get([] { return Text("LoginForm/Error"); });
  phone.Do([] { EXPECT_FALSE(Shown("LegacyFlow/MainUI")); });

  // The plain form opens the main panel.
  SignOut(phone);
  ClientWorld& plain = phone;
  plain.Do([] {
    Write("PlainLoginForm/Username", "gil-login");
    Write("PlainLoginForm/Password", "gil-password");
    At<Korvane::KorvaneAccountLogin>("PlainLoginForm")->Login();
  });
  ASSERT_TRUE(f.Pump([&] { return plain.Get([] { return Shown("LegacyFlow/MainUI"); }); }));
}

TEST_F(LegacyAccountForms, WithoutAConnectionTheFormsSaySo) {
  ClientWorld& phone = Phone(false);
  phone.Do([] {
    const std::string notConnected = Vessik::Networking::SystemTerms::Translate("MSG_NCS");
    At<Korvane::KorvaneAccountLogin>("PlainLoginForm")->Login("gil-login", "gil-password");
    EXPECT_EQ(Text("PlainLoginForm/Error"), notConnected);
    At<Korvane::KorvaneAccountRegistration>("RegistrationForm")->Register("gil-login", "Gil", "pw", "g@example.org");
    EXPECT_EQ(Text("RegistrationForm/Error"), notConnected);
    At<KorvaneAccountLogin>("LoginForm")->Login("gil-login", "gil-password");
    EXPECT_EQ(Text("LoginForm/Error"), notConnected);
  });
}

}  // namespace
}  // namespace legacyaccountformstest
