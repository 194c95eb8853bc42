// The clan notices, the emblem rule and widget, and the panel's status and removal handlers.

#include "content/settings/settings_documents.h"
#include "engine/core/debug.h"
#include "ui/social/clan_screens.h"
#include "ui/social/clan_support.h"

namespace Korvane::UI {

// ---- Emblem -------------------------------------------------------------------------------

ClanEmblem EmblemOf(std::int32_t frameID, std::int32_t iconID, std::int32_t colorID, std::int32_t customIconID) {
  // Without settings the caller gets a default emblem and need not check for failure.
  ClanEmblem emblem;
  const ClanSettings* settings = ClanSettings::instance();
  if (!settings) return emblem;
  // A custom icon of 1 or more overrides the other choices. EmblemOf(3, 5, 2, 7) takes frame 0 and
  // custom sprite 7, ignores 3, 5 and 2, and leaves the colour at the emblem's default.
  if (customIconID >= 1) {
    emblem.custom = true;
    emblem.frameSprite = settings->GetFrameSpr(0).sprite.assetName;
    emblem.iconSprite = settings->GetCustomSpr(customIconID).sprite.assetName;
    return emblem;
  }
  emblem.frameSprite = settings->GetFrameSpr(frameID).sprite.assetName;
  emblem.iconSprite = settings->GetIconSpr(iconID).sprite.assetName;
  emblem.color = settings->GetIconColor(colorID).color;
  return emblem;
}

ClanEmblem EmblemOf(const PlayerClanInfo& clan) {
  // All four arguments have the same type, so a wrong order would compile: frame, icon, colour,
  // then custom icon.
  return EmblemOf(clan.clanFrameID, clan.clanIconID, clan.clanColorID, clan.customClanIconID);
}

void DrawEmblem(const PlayerClanInfo& clan, engine::Image* frame, engine::Image* icon, bool whiteCustom) {
  const ClanEmblem emblem = EmblemOf(clan);
  // The pairs hold pointers to the emblem's strings, so emblem must live through the loop. Either
  // image may be null and is then skipped.
  for (auto [image, sprite] : {std::pair{frame, &emblem.frameSprite}, std::pair{icon, &emblem.iconSprite}}) {
    if (!image) continue;
    image->sprite = *sprite;
    // A custom emblem has no chosen colour. With whiteCustom the emblem's default colour is
    // applied; without it the image keeps the colour it has.
    if (!emblem.custom || whiteCustom) image->color = emblem.color;
  }
}

void ClanIconPreview::SetClanIcon(std::int32_t frameIndex, std::int32_t iconIndex, std::int32_t colorIndex,
                                  std::int32_t customIconIndex) {
  ClanEmblem emblem;
  // Needs either all three normal IDs at 0 or above, or a custom icon of 1 or more. For (-1, 4, 2,
  // 0) neither holds, so the default emblem is drawn.
  if ((frameIndex >= 0 && iconIndex >= 0 && colorIndex >= 0) || customIconIndex >= 1)
    emblem = EmblemOf(frameIndex, iconIndex, colorIndex, customIconIndex);
  for (auto [image, sprite] : {std::pair{frameImage.Get(), &emblem.frameSprite}, std::pair{iconImage.Get(), &emblem.iconSprite}}) {
    if (!image) continue;
    image->sprite = *sprite;
    image->color = emblem.color;
    // Unlike DrawEmblem, the preview hides an image that has no sprite and shows it again once
    // there is one.
    image->gameObject()->SetActive(!sprite->empty());
  }
}

std::optional<ClanPosition> ChangedClanPosition(ClanPosition from, bool isPromote) {
  // Member and Manager are the only steps a leader moves; the leader's own place is not one.
  struct Step {
    // One allowed move: the position held, the direction, and the position it leads to.
    ClanPosition from;
    bool promote;
    ClanPosition to;
  };
  static constexpr Step kSteps[] = {{ClanPosition::Member, true, ClanPosition::Manager},
                                    {ClanPosition::Manager, false, ClanPosition::Member}};
  // A Member can only be promoted and a Manager only demoted. Promoting a Manager, demoting a
  // Member or moving a Leader in either direction finds no step and gives nullopt.
  for (const Step& step : kSteps)
    if (step.from == from && step.promote == isPromote) return step.to;
  return std::nullopt;
}

// These words are also used as localization terms for the row label and the position change
// question, so rewording one changes the term that is looked up.
const char* ClanPositionName(ClanPosition position) {
  switch (position) {
    case ClanPosition::Leader: return "Leader";
    case ClanPosition::Member: return "Member";
    case ClanPosition::Manager: return "Manager";
  }
  // Reached only by a value outside the three positions.
  return "";
}

// ---- Notices ------------------------------------------------------------------------------

void SafeZoneClanNotice::Awake() { Begin(); }

void SafeZoneClanNotice::Begin() {
  // Both Awake and OpenContent call this, and whichever comes first does the work. The flag keeps
  // the cancel buttons from being subscribed twice.
  if (begun_) return;
  begun_ = true;
  engine::Ref<SafeZoneClanNotice> self(this);
  for (const auto& button : cancelButton)
    if (auto* b = button.Get()) b->onClick.Subscribe([self] {
        if (auto* notice = self.Get()) notice->CloseContent();
      });
  // The notice starts hidden and without custom actions.
  CloseContent();
}

engine::GameObject* SafeZoneClanNotice::content() {
  // The visible part is the first child, so closing a notice leaves the object with this component
  // active. Moving another child into first place would make that one open and close instead.
  engine::Transform* first = gameObject()->transform()->GetChild(0);
  return first ? first->gameObject() : nullptr;
}

bool SafeZoneClanNotice::isOpen() {
  engine::GameObject* c = content();
  return c && c->activeSelf();
}

void SafeZoneClanNotice::OpenContent() {
  // Begin must come before the content is shown, because its first run ends by closing it. That
  // run also clears the custom buttons, which is why callers open a notice before giving it
  // actions.
  Begin();
  if (engine::GameObject* c = content()) c->SetActive(true);
}

void SafeZoneClanNotice::CloseContent() {
  // Closing drops the custom actions along with what they captured, so they must be attached again
  // after each opening. The cancel buttons keep theirs, since Begin subscribes them only once.
  for (const auto& button : customButton)
    if (auto* b = button.Get()) b->onClick.Clear();
  if (engine::GameObject* c = content()) c->SetActive(false);
}

void SafeZoneClanNotice::SetupMessageNotice(const std::string& message, bool hasAnim) {
  engine::Text* label = messageText.Get();
  // An empty message leaves the earlier text in place; the extra message below is cleared instead.
  if (message.empty() || !label) return;
  ShowLabel(label, message, hasAnim);
}

void SafeZoneClanNotice::SetupExtraMessageNotice(const std::string& message, bool hasAnim) {
  engine::Text* label = extraMessageText.Get();
  if (!label) return;
  // Callers pass an empty string to remove an error left by an earlier attempt.
  if (message.empty()) {
    label->text.clear();
    return;
  }
  ShowLabel(label, message, hasAnim);
}

void SafeZoneClanNotice::SetupButton(const std::vector<std::function<void()>>& buttoncallback) {
  // Actions are matched to buttons by position, so the counts must be equal. Two buttons and one
  // action are logged as an error, and the buttons keep what they had.
  if (customButton.size() != buttoncallback.size()) {
    engine::Debug::LogError(gameObject()->name() + "SafeZoneClanNotice button and action is not match|| button: " +
                            std::to_string(customButton.size()) + "|| buttoncallback:" + std::to_string(buttoncallback.size()));
    return;
  }
  // A notice confirms the flow that opened it last: its earlier actions go.
  for (std::size_t i = 0; i < customButton.size(); ++i)
    if (auto* b = customButton[i].Get()) {
      b->onClick.Clear();
      b->onClick.Subscribe(buttoncallback[i]);
    }
}

void SafeZoneClanNotice::SetClanIcon(const std::string& sprite) {
  engine::Image* image = clanIcon.Get();
  if (!image) return;
  image->sprite = sprite;
  // An empty sprite hides the image, so callers pass "" to show no icon.
  image->gameObject()->SetActive(!sprite.empty());
}

void SafeZoneClanNoticeManager::Awake() {
  Singleton::Awake();
  // Only the manager that became the instance registers notices and the refusal handler; a second
  // one stops here.
  if (instance() != this) return;
  // Notices are filed under their own type. If two share a type, the later one in the list is
  // used.
  for (const auto& ref : safeZoneClanNotice)
    if (SafeZoneClanNotice* notice = ref.Get()) clanNoticeDict_[notice->clanNoticeType()] = ref;
  // The handler looks the instance up on each call instead of capturing this, so it does nothing
  // when there is no manager.
  KorvaneClanManager::SetRefusalNotice([](const std::string& text) {
    if (auto* manager = instance()) manager->ShowServerNotice(text);
  });
}

void SafeZoneClanNoticeManager::OnDestroy() {
  // Only the current instance removes the handler; a second manager being destroyed must not take
  // away the one in use.
  if (instance() == this) KorvaneClanManager::SetRefusalNotice({});
  Singleton::OnDestroy();
}

SafeZoneClanNotice* SafeZoneClanNoticeManager::Registered(ClanNoticeMode mode) const {
  // The lookup for callers that expect the notice to exist: it logs a missing one and returns
  // null, so the forwarding methods below then do nothing.
  SafeZoneClanNotice* notice = GetClanNotice(mode);
  if (!notice) engine::Debug::LogError("you not register clan notice!!");
  return notice;
}

SafeZoneClanNotice* SafeZoneClanNoticeManager::GetClanNotice(ClanNoticeMode mode) const {
  const auto found = clanNoticeDict_.find(mode);
  // Null covers both a mode that was not registered and a notice that has since gone.
  return found == clanNoticeDict_.end() ? nullptr : found->second.Get();
}

engine::GameObject* SafeZoneClanNoticeManager::GetClanNoticeObj(ClanNoticeMode mode) const {
  SafeZoneClanNotice* notice = GetClanNotice(mode);
  return notice ? notice->content() : nullptr;
}

void SafeZoneClanNoticeManager::OpenNotice(ClanNoticeMode mode) {
  if (auto* n = Registered(mode)) n->OpenContent();
}
void SafeZoneClanNoticeManager::CloseNotice(ClanNoticeMode mode) {
  if (auto* n = Registered(mode)) n->CloseContent();
}
void SafeZoneClanNoticeManager::SetupMessage(ClanNoticeMode mode, const std::string& message, bool hasAnim) {
  if (auto* n = Registered(mode)) n->SetupMessageNotice(message, hasAnim);
}
void SafeZoneClanNoticeManager::SetupExtraMessageNotice(ClanNoticeMode mode, const std::string& message, bool hasAnim) {
  if (auto* n = Registered(mode)) n->SetupExtraMessageNotice(message, hasAnim);
}
void SafeZoneClanNoticeManager::SetupNotice(ClanNoticeMode mode, const std::vector<std::function<void()>>& buttoncallback) {
  if (auto* n = Registered(mode)) n->SetupButton(buttoncallback);
}
void SafeZoneClanNoticeManager::SetupIcon(ClanNoticeMode mode, const std::string& sprite) {
  if (auto* n = Registered(mode)) n->SetClanIcon(sprite);
}

void SafeZoneClanNoticeManager::ShowServerNotice(const std::string& text) {
  // Opening comes first here too, in line with the other flows.
  OpenNotice(ClanNoticeMode::ClanServerNotice);
  SetupMessage(ClanNoticeMode::ClanServerNotice, text, false);
}

// ---- Status and removal -------------------------------------------------------------------

void SafeZoneClanStatusHandler::OnEnable() {
  // The listener is registered before the request goes out, so the answer cannot arrive ahead of
  // it.
  KorvaneClanManager::RegisterEventListener(this);
  if (auto* panel = gameObject()->GetComponent<SafeZoneClanPanel>()) panel->SendUserClanInfoRequest();
}

void SafeZoneClanStatusHandler::OnRefreshClanInfo(ClanUserStatus status, const PlayerClanInfo* info) {
  if (auto* panel = gameObject()->GetComponent<SafeZoneClanPanel>()) {
    panel->SetClanUserStatus(status);
    // NotInClan only updates the panel's status. Any other status also opens the clan page with
    // the info received.
    if (status != ClanUserStatus::NotInClan) panel->OpenPlayerClanPanel(info, false);
  }
  // One refresh is enough for this handler, so it stops listening until OnEnable registers it
  // again.
  KorvaneClanManager::UnregisterEventListener(this);
}

void SafeZoneClanBeKickHandler::OnRefreshBeKickClan() {
  Notices([](SafeZoneClanNoticeManager& notices) {
    notices.OpenNotice(ClanNoticeMode::BeKickWarning);
    // The single button only closes the warning; the removal has already happened and needs no
    // request.
    notices.SetupNotice(ClanNoticeMode::BeKickWarning, {[] {
                          Notices([](SafeZoneClanNoticeManager& n) { n.CloseNotice(ClanNoticeMode::BeKickWarning); });
                        }});
  });
}

}  // namespace Korvane::UI
