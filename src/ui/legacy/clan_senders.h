#pragma once
// What joins the legacy clan prototype to the live master: PlayerClanListUI hands every
// clan-list page the master pushes (asked by any screen) to the join carousel while it is
// shown; ClanJoiningSendingUI sends a join request (6000) for the clan selected there, one
// at a time, and shows the answer; ClanCreateModifySendingUI only checks the form, since
// clans are made on the master by the hub's own creation screen. Main thread only.

#include <string>

#include "client/session/korvane_clan_manager.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/legacy/clan_prototype.h"

class PlayerClanListUI : public engine::Behaviour, public Korvane::IClientClanEventListener {
  KORVANE_DECLARE_TYPE(PlayerClanListUI, engine::Behaviour, "PlayerClanListUI")

 public:
  engine::Ref<JoinClanScrollController> joinClanScrollController;

  void OnRefreshClanList(const std::vector<Korvane::PlayerClanInfo>& clans, std::uint32_t pageTotal) override;
  // Pages come only when another screen asks for them.
  void RequestRefreshClanList() {}

 protected:
  void Awake() override;
  void OnEnable() override { Korvane::KorvaneClanManager::RegisterEventListener(this); }
  void OnDisable() override { Korvane::KorvaneClanManager::UnregisterEventListener(this); }
  void OnDestroy() override { Korvane::KorvaneClanManager::UnregisterEventListener(this); }
};

namespace Korvane {

class ClanJoiningSendingUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ClanJoiningSendingUI, engine::Behaviour, "Korvane.ClanJoiningSendingUI")

 public:
  engine::Ref<JoinClanController> joinClanController;
  engine::Ref<ClanPanel> clanPanel;
  engine::Ref<engine::Button> joinBtn;
  engine::Ref<engine::Text> joinMessageText;
  bool sendingJoin = false;
  std::string SendingJoinText = "Sending Joining Clan...";
  std::string SentJoinText = "Joining Clan Sent";

  std::optional<PlayerClanInfo> clanInfo() const;
  void JoinAction();

  static void DeclareFields(engine::Fields<ClanJoiningSendingUI>& f) {
    f.Field("clanPanel", &ClanJoiningSendingUI::clanPanel)
        .Field("joinBtn", &ClanJoiningSendingUI::joinBtn)
        .Field("joinMessageText", &ClanJoiningSendingUI::joinMessageText)
        .Field("SendingJoinText", &ClanJoiningSendingUI::SendingJoinText)
        .Field("SentJoinText", &ClanJoiningSendingUI::SentJoinText);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;

 private:
  void Show(const std::string& text);
};

class ClanCreateModifySendingUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ClanCreateModifySendingUI, engine::Behaviour, "Korvane.ClanCreateModifySendingUI")

 public:
  engine::Ref<engine::InputField> clanNameInputField, clanDescriptionInputField;
  engine::Ref<engine::Text> statusText;
  bool sendingCreation = false;

  bool isClanInputAvailable() const;

  static void DeclareFields(engine::Fields<ClanCreateModifySendingUI>& f) {
    f.Field("clanNameInputField", &ClanCreateModifySendingUI::clanNameInputField)
        .Field("clanDescriptionInputField", &ClanCreateModifySendingUI::clanDescriptionInputField)
        .Field("statusText", &ClanCreateModifySendingUI::statusText);
  }

 protected:
  void OnEnable() override;
};

}  // namespace Korvane
