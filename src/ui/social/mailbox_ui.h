#pragma once
// The hub's mailbox: the player's mail, newest first, the text of the selected one, and
// taking a mail off the list. Nothing brings mail yet: the list starts empty and lives with
// the mailbox, and TestMail is a development fill that nothing in the game calls. Selecting
// a mail hides its unread sign on its row only; the mail itself stays unread, so the sign
// comes back when the rows are rebuilt. Main thread only.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/menus/safe_zone_ui_panel.h"
#include "ui/toolkit/list_panel.h"

namespace Korvane::UI {

enum class MailType : int32_t { Mail = 0, News = 1, Reward = 2, Event = 3 };

struct MailElement {
  std::string title;
  std::string content;
  std::chrono::sys_seconds date{};
  MailType type = MailType::Mail;
  bool isRead = false;

  void SetRead(bool flag) { isRead = flag; }
  // Newest first.
  bool operator<(const MailElement& other) const { return date > other.date; }
  friend bool operator==(const MailElement&, const MailElement&) = default;
};

class MailboxComponent;

struct MailElementInfo {
  engine::RectTransform* transform = nullptr;
  MailElement element;
  MailboxComponent* component = nullptr;
};

class MailboxComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MailboxComponent, engine::Behaviour, "Korvane.UI.MailboxComponent")

 public:
  engine::Ref<engine::Text> title;
  engine::Ref<engine::Text> type;
  engine::Ref<engine::Text> date;
  engine::Ref<engine::GameObject> unreadSign;
  engine::Ref<engine::GameObject> selectedMark;
  engine::Ref<engine::GameObject> newsIcon;
  engine::Ref<engine::GameObject> mailIcon;
  engine::Ref<engine::GameObject> eventIcon;
  engine::Ref<engine::GameObject> rewardIcon;
  engine::Ref<engine::Button> slotButton;

  void Setup(const MailElement& element, std::function<void()> onMailSelected);
  void ToggleRead(bool isRead);
  void ToggleSelected(bool isSelected);

  static void DeclareFields(engine::Fields<MailboxComponent>& f) {
    f.Field("title", &MailboxComponent::title)
        .Field("type", &MailboxComponent::type)
        .Field("date", &MailboxComponent::date)
        .Field("unreadSign", &MailboxComponent::unreadSign)
        .Field("selectedMark", &MailboxComponent::selectedMark)
        .Field("newsIcon", &MailboxComponent::newsIcon)
        .Field("mailIcon", &MailboxComponent::mailIcon)
        .Field("eventIcon", &MailboxComponent::eventIcon)
        .Field("rewardIcon", &MailboxComponent::rewardIcon)
        .Field("slotButton", &MailboxComponent::slotButton);
  }
};

class MailboxUI : public ListPanel<MailElement, MailElementInfo> {
  KORVANE_DECLARE_TYPE(MailboxUI, engine::Behaviour, "Korvane.UI.MailboxUI")

 public:
  engine::Ref<engine::GameObject> mailImageHeader;
  engine::Ref<engine::Text> mailContent;
  engine::Ref<engine::Button> getButton;
  engine::Ref<engine::Button> hideButton;

  std::vector<MailElement>& mails() { return mails_; }
  const MailElementInfo& lastSelectedMail() const { return lastSelectedMail_; }

  void Refresh();
  void SetSelectedMail(const MailElementInfo& target);
  void ClearSelection();
  void OnMailRead(const MailElementInfo& target);
  void RemoveMail();
  void OnMailRemoved();
  void Show(bool flag);
  void TestMail();

  static void DeclareFields(engine::Fields<MailboxUI>& f) {
    f.Field("content", &MailboxUI::content)
        .Field("scrollbar", &MailboxUI::scrollbar)
        .Field("spawnPool", &MailboxUI::spawnPool)
        .Field("elementPrefab", &MailboxUI::elementPrefab)
        .Field("mailImageHeader", &MailboxUI::mailImageHeader)
        .Field("mailContent", &MailboxUI::mailContent)
        .Field("getButton", &MailboxUI::getButton)
        .Field("hideButton", &MailboxUI::hideButton);
  }

 protected:
  void Awake() override;
  MailElementInfo OnAddListElement(const MailElement& element, engine::GameObject* row) override;

 private:
  std::vector<MailElement> mails_;
  MailElementInfo lastSelectedMail_;
};

class MailBoxPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(MailBoxPanel, SafeZoneUIPanel, "Korvane.UI.MailBoxPanel")
};

}  // namespace Korvane::UI
