#pragma once
// The hub's friend page. The master owns every friendship: the lists here are redrawn only
// from its pushes (the friends list and the received invitations, heard through the session's
// listener and read from NetworkEventListener when a list is shown), and every button only
// sends a request.
//
// FriendsListUI: the friends, online ones first, each group in the master's order; a row
//   removes its friend (after the popup's confirmation when one is configured).
// FriendInvitationsListUI: the received invitations, each with accept and decline.
// FriendInfoComponent: the row of both lists; every set-up replaces the bindings of its
//   buttons, so a pooled row acts only on the friend it shows.
// FriendInvitationSendingUI: the form that invites by name or by user id; the id travels as a
//   signed 32-bit value, so only 0 to 2147483647 is sent. One request at a time.
// FriendPopupNotice: the small confirmation and answer popup.
// FriendRequestMaskUI: the mark shown while invitations wait; FriendsCountDisplay: the friend
//   counter ("5 ALLIES"); FriendUIPanel: the hub panel that holds them.
// A friend's row shows his ladder badge, asked of the master. Names from the master are shown
// as plain text, never as markup. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/session/client_event_listener.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/ui/ui.h"
#include "ui/menus/safe_zone_ui_panel.h"
#include "ui/toolkit/list_panel.h"

class FriendPopupNotice : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(FriendPopupNotice, engine::Behaviour, "FriendPopupNotice")

 public:
  engine::Ref<engine::Text> tittleText;
  engine::Ref<engine::Text> contentText;
  engine::Ref<engine::Button> comfirmBtn;
  engine::Ref<engine::Button> cancelBtn;

  // Title and content are terms or plain texts; either may be empty, the action absent.
  void Show(const std::string& title, const std::string& content, std::function<void()> comfirmAction);

  static void DeclareFields(engine::Fields<FriendPopupNotice>& f) {
    f.Field("tittleText", &FriendPopupNotice::tittleText)
        .Field("contentText", &FriendPopupNotice::contentText)
        .Field("comfirmBtn", &FriendPopupNotice::comfirmBtn)
        .Field("cancelBtn", &FriendPopupNotice::cancelBtn);
  }

 protected:
  // The cancel button only closes the popup: the confirm action does not run.
  void Awake() override;
};

class FriendRequestMaskUI : public engine::Behaviour, public Korvane::IClientEventListener {
  KORVANE_DECLARE_TYPE(FriendRequestMaskUI, engine::Behaviour, "FriendRequestMaskUI")

 public:
  engine::Ref<engine::GameObject> requestMarkImage;

  void OnRefreshFriendInvitations(const std::vector<Korvane::PlayerFriendInfo>& inviters) override;

  static void DeclareFields(engine::Fields<FriendRequestMaskUI>& f) {
    f.Field("requestMarkImage", &FriendRequestMaskUI::requestMarkImage);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

namespace Korvane {

class FriendInvitationSendingUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(FriendInvitationSendingUI, engine::Behaviour, "Korvane.FriendInvitationSendingUI")

 public:
  static constexpr const char* kBadIdTerm = "Please Enter Correct Player ID";

  engine::Ref<engine::InputField> inviteeInput;
  engine::Ref<engine::InputField> inviteeIdInput;
  engine::Ref<engine::Text> userNameMessageText;
  engine::Ref<engine::Text> userIdMessageText;
  engine::Ref<engine::Text> userInfoText;
  engine::Ref<engine::Button> sendInvitationButton;
  engine::Ref<engine::Button> sendInvitationByIdButton;
  engine::Ref<FriendPopupNotice> noticePopup;
  std::string SentInvitationText = "Invitation Sent";

  bool sendingInvitation() const { return sendingInvitation_; }
  // A user id as typed: decimal, blanks around it and a sign allowed, 0 to 2147483647.
  static std::optional<std::int32_t> ParseUserId(std::string_view text);

  void SendInvitation();
  void SendInvitationById();

  static void DeclareFields(engine::Fields<FriendInvitationSendingUI>& f) {
    f.Field("inviteeInput", &FriendInvitationSendingUI::inviteeInput)
        .Field("inviteeIdInput", &FriendInvitationSendingUI::inviteeIdInput)
        .Field("userNameMessageText", &FriendInvitationSendingUI::userNameMessageText)
        .Field("userIdMessageText", &FriendInvitationSendingUI::userIdMessageText)
        .Field("userInfoText", &FriendInvitationSendingUI::userInfoText)
        .Field("sendInvitationButton", &FriendInvitationSendingUI::sendInvitationButton)
        .Field("sendInvitationByIdButton", &FriendInvitationSendingUI::sendInvitationByIdButton)
        .Field("noticePopup", &FriendInvitationSendingUI::noticePopup)
        .Field("SentInvitationText", &FriendInvitationSendingUI::SentInvitationText);
  }

 protected:
  void OnEnable() override;

 private:
  void ShowAnswer(bool success, const std::optional<std::string>& error);

  bool sendingInvitation_ = false;
  std::string sentText_;
};

}  // namespace Korvane

namespace Korvane::UI {

class FriendInfoComponent;

struct FriendsListUIElement {
  PlayerFriendInfo friendInfo;
  bool isOnline = false;
  // Online before offline; nothing else orders them.
  bool operator<(const FriendsListUIElement& other) const { return isOnline && !other.isOnline; }
};

struct FriendsListUIElementInfo {
  engine::RectTransform* transform = nullptr;
  FriendsListUIElement element;
  FriendInfoComponent* component = nullptr;
};

struct FriendsInvitationListUIElement {
  PlayerFriendInfo friendInfo;
};

struct FriendsInvitationListUIElementInfo {
  engine::RectTransform* transform = nullptr;
  FriendsInvitationListUIElement element;
  FriendInfoComponent* component = nullptr;
};

class FriendInfoComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(FriendInfoComponent, engine::Behaviour, "Korvane.UI.FriendInfoComponent")

 public:
  engine::Ref<engine::Text> usernameText;
  engine::Ref<engine::Text> statusText;
  engine::Color onlineColor{0, 1, 0, 1};
  engine::Color offlineColor{1, 0, 0, 1};
  engine::Ref<engine::GameObject> friendInfoSpecifiedObject;
  engine::Ref<engine::GameObject> invitationSpecifiedObject;
  engine::Ref<engine::Button> acceptInvitationButton;
  engine::Ref<engine::Button> declineInvitationButton;
  engine::Ref<engine::Button> friendRemovalButton;
  engine::Ref<engine::GameObject> maskImage;
  engine::Ref<engine::Image> rankImage;
  engine::Ref<engine::Button> privateTalkButton;

  const std::string& username() const { return username_; }

  void SetupFriendInfo(const FriendsListUIElement& element, std::function<void()> onRemoveFriend);
  void SetupInvitationInfo(const FriendsInvitationListUIElement& element, std::function<void()> onAcceptInvitation,
                           std::function<void()> onDeclineInvitation);
  void Setup(const PlayerFriendInfo& info);
  void ChangeInvitationOperationState(bool processing);
  void ChangeOperationState(bool processing) { ChangeInvitationOperationState(processing); }

  static void DeclareFields(engine::Fields<FriendInfoComponent>& f) {
    f.Field("usernameText", &FriendInfoComponent::usernameText)
        .Field("statusText", &FriendInfoComponent::statusText)
        .Field("onlineColor", &FriendInfoComponent::onlineColor)
        .Field("offlineColor", &FriendInfoComponent::offlineColor)
        .Field("friendInfoSpecifiedObject", &FriendInfoComponent::friendInfoSpecifiedObject)
        .Field("invitationSpecifiedObject", &FriendInfoComponent::invitationSpecifiedObject)
        .Field("acceptInvitationButton", &FriendInfoComponent::acceptInvitationButton)
        .Field("declineInvitationButton", &FriendInfoComponent::declineInvitationButton)
        .Field("friendRemovalButton", &FriendInfoComponent::friendRemovalButton)
        .Field("maskImage", &FriendInfoComponent::maskImage)
        .Field("rankImage", &FriendInfoComponent::rankImage)
        .Field("privateTalkButton", &FriendInfoComponent::privateTalkButton);
  }

 private:
  std::string username_;
};

class FriendsListUI : public ListPanel<FriendsListUIElement, FriendsListUIElementInfo>, public IClientEventListener {
  KORVANE_DECLARE_TYPE(FriendsListUI, engine::Behaviour, "Korvane.UI.FriendsListUI")

 public:
  engine::Ref<::FriendPopupNotice> friendPopupNotice;
  std::string friendTittle = "DELETE FRIEND";
  engine::Ref<engine::Text> notFriendMessageText;

  const std::vector<FriendsListUIElement>& list() const { return list_; }

  void OnRefreshFriendsList(const std::vector<PlayerFriendInfo>& onlineFriends,
                            const std::vector<PlayerFriendInfo>& offlineFriends) override;

  static void DeclareFields(engine::Fields<FriendsListUI>& f) {
    f.Field("content", &FriendsListUI::content)
        .Field("scrollbar", &FriendsListUI::scrollbar)
        .Field("spawnPool", &FriendsListUI::spawnPool)
        .Field("elementPrefab", &FriendsListUI::elementPrefab)
        .Field("friendPopupNotice", &FriendsListUI::friendPopupNotice)
        .Field("friendTittle", &FriendsListUI::friendTittle)
        .Field("notFriendMessageText", &FriendsListUI::notFriendMessageText);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  FriendsListUIElementInfo OnAddListElement(const FriendsListUIElement& element, engine::GameObject* row) override;

 private:
  std::vector<FriendsListUIElement> list_;
};

class FriendInvitationsListUI
    : public ListPanel<FriendsInvitationListUIElement, FriendsInvitationListUIElementInfo>,
      public IClientEventListener {
  KORVANE_DECLARE_TYPE(FriendInvitationsListUI, engine::Behaviour, "Korvane.UI.FriendInvitationsListUI")

 public:
  engine::Ref<::FriendPopupNotice> friendPopupNotice;
  std::string friendAcceptTitle = "ACCEPT FRIEND";
  std::string friendRejectTitle = "REJECT FRIEND";
  engine::Ref<engine::Text> notInviteFriendText;

  void OnRefreshFriendInvitations(const std::vector<PlayerFriendInfo>& inviters) override;

  static void DeclareFields(engine::Fields<FriendInvitationsListUI>& f) {
    f.Field("content", &FriendInvitationsListUI::content)
        .Field("scrollbar", &FriendInvitationsListUI::scrollbar)
        .Field("spawnPool", &FriendInvitationsListUI::spawnPool)
        .Field("elementPrefab", &FriendInvitationsListUI::elementPrefab)
        .Field("friendPopupNotice", &FriendInvitationsListUI::friendPopupNotice)
        .Field("friendAcceptTitle", &FriendInvitationsListUI::friendAcceptTitle)
        .Field("friendRejectTitle", &FriendInvitationsListUI::friendRejectTitle)
        .Field("notInviteFriendText", &FriendInvitationsListUI::notInviteFriendText);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  FriendsInvitationListUIElementInfo OnAddListElement(const FriendsInvitationListUIElement& element,
                                                      engine::GameObject* row) override;

 private:
  std::vector<FriendsInvitationListUIElement> list_;
};

class FriendsCountDisplay : public engine::Behaviour, public IClientEventListener {
  KORVANE_DECLARE_TYPE(FriendsCountDisplay, engine::Behaviour, "Korvane.UI.FriendsCountDisplay")

 public:
  engine::Ref<engine::Text> displayText;
  std::string suffix = " ALLIES";

  void OnRefreshFriendsList(const std::vector<PlayerFriendInfo>& onlineFriends,
                            const std::vector<PlayerFriendInfo>& offlineFriends) override;

  static void DeclareFields(engine::Fields<FriendsCountDisplay>& f) {
    f.Field("displayText", &FriendsCountDisplay::displayText).Field("suffix", &FriendsCountDisplay::suffix);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class FriendUIPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(FriendUIPanel, SafeZoneUIPanel, "Korvane.UI.FriendUIPanel")

 public:
  // Without the button sound: the lists play theirs as they come up.
  void OpenPanel() override;
};

}  // namespace Korvane::UI
