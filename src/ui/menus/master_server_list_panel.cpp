/*
 * Lists the master servers and picks a default one, both resting on RefreshPing, a coroutine that
 * reports one averaged time. DefaultServerRoutine starts it once per candidate and polls a shared
 * result table until every slot is filled, while a row starts it for itself and shows one of its
 * ping displays. Server data is copied into rows and coroutines, so the game manager's list may
 * change while a measurement runs.
 */
#include "ui/menus/master_server_list_panel.h"

#include <climits>
#include <memory>

#include "client/session/korvane_game_manager.h"
#include "client/session/safe_zone_login_setting.h"
#include "engine/core/time.h"
#include "ui/menus/entrance_ping.h"
#include "ui/menus/entrance_screen.h"
#include "ui/menus/entrance_text.h"

namespace Korvane::UI {

void MasterServerSelector::Awake() {
  if (!slot_.Get().Get()) slot_.Get() = engine::Ref<MasterServerSelector>(this);
}

void MasterServerSelector::OnDestroy() {
  // Only the holder empties the slot, so a second selector can go without unregistering the first.
  if (slot_.Get().Get() == this) slot_.Get() = nullptr;
}

void MasterServerSelector::SetDefaultServer(OnRefreshPingFinished onDefaultServerSelected) {
  std::optional<std::string> preferred;
  // A remembered server reaches here only when it left the list: the first server then.
  if (KorvaneSafeZoneLoginSetting::GetPreferredServerName(preferred)) {
    // This answer comes before SetDefaultServer returns, while a measured one comes at least a
    // frame later; a caller has to cope with both.
    if (onDefaultServerSelected) onDefaultServerSelected(false, nullptr);
    return;
  }
  StartCoroutine(DefaultServerRoutine(std::move(onDefaultServerSelected)));
}

engine::Routine MasterServerSelector::DefaultServerRoutine(OnRefreshPingFinished onDefaultServerSelected) {
  std::vector<MasterServerInfo> candidates;
  for (const auto& info : KorvaneGameManager::state().masterServerList.masterServerInfos)
    if (info.status == ServerStatus::Available && !info.forDevelopment) candidates.push_back(info);
  // Shared, because each measurement's callback writes its own slot and may outlive this routine.
  // An empty slot means still measuring; a server that does not answer fills its slot too, with
  // 2000, so the wait ends.
  auto results = std::make_shared<std::vector<std::optional<float>>>(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i)
    StartCoroutine(RefreshPing(candidates[i], [results, i](float ms) { (*results)[i] = ms; }));
  co_await engine::NextFrame{};
  for (;;) {
    bool waiting = false;
    for (const auto& slot : *results) waiting = waiting || !slot.has_value();
    if (!waiting) break;
    co_await engine::NextFrame{};
  }
  std::optional<std::size_t> best;
  int32_t bestValue = INT32_MAX;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].checkForServerMigration) continue;
    const float result = *(*results)[i];
    // When no server answers, the first eligible candidate still wins, as 2000 is below INT32_MAX.
    // The best is kept in whole milliseconds: after 40.7 it stands at 40, so a later 40.3 does not
    // replace it.
    if (result < static_cast<float>(bestValue)) {
      best = i;
      bestValue = static_cast<int32_t>(result);
    }
  }
  if (!onDefaultServerSelected) co_return;
  // The pointer leads into this coroutine's own vector, so the callback must copy what it wants to
  // keep.
  if (best) onDefaultServerSelected(true, &candidates[*best]);
  else onDefaultServerSelected(false, nullptr);
}

engine::Routine MasterServerSelector::RefreshPing(MasterServerInfo server, std::function<void(float)> onSucceed) {
  std::vector<float> times;
  for (int i = 0; i < pingCount; ++i) {
    std::unique_ptr<Ping> ping = PingFacility::Start(server.PingTarget());
    float waited = 0;
    while (!ping->isDone()) {
      waited += engine::Time::deltaTime();
      if (waited >= pingTimeOut) break;
      co_await engine::NextFrame{};
    }
    // An unanswered echo, or one reported below 1 ms, is left out of the average: 30, no answer
    // and 50 give 40.
    if (ping->isDone() && ping->time() >= 1) times.push_back(static_cast<float>(ping->time()));
  }
  float result = pingTimeOut * 1000.0f;
  if (!times.empty()) {
    float sum = 0;
    for (float t : times) sum += t;
    result = sum / static_cast<float>(times.size());
  }
  if (onSucceed) onSucceed(result);
}

void MasterServerSelector::OpenServerList() {
  RefreshServerList(KorvaneGameManager::state().masterServerList.masterServerInfos);
}

void MasterServerSelector::RefreshServerList(const std::vector<MasterServerInfo>& masterServerAddresses) {
  std::vector<MasterServerInfo> shown;
  for (const auto& info : masterServerAddresses)
    if (!info.forDevelopment && info.status != ServerStatus::Hidden) shown.push_back(info);
  Refresh(shown, true);
  if (auto* text = emptyListText.Get()) {
    text->text = shown.empty() ? kNoServerAvailable : "";
    text->gameObject()->SetActive(shown.empty());
  }
}

ServerInfoDisplayInfo MasterServerSelector::OnAddListElement(const MasterServerInfo& element, engine::GameObject* row) {
  ServerInfoDisplayInfo info;
  // The template may wait inactive in the panel; its rows show.
  row->SetActive(true);
  info.component = row->GetComponent<MasterServerInfoComponent>();
  if (info.component) info.component->Setup(element);
  return info;
}

void MasterServerInfoComponent::Setup(const MasterServerInfo& info) {
  serverInfo_ = info;
  if (auto* text = serverNameText.Get()) text->text = ServerDisplayName(info);
  const bool available = info.status == ServerStatus::Available;
  if (auto* b = button.Get()) {
    b->interactable = available;
    // Setup may run again on the same row; a second listener would make one press select twice.
    if (!bound_) {
      b->onClick.Add(this, &MasterServerInfoComponent::Select);
      bound_ = true;
    }
  }
  if (available) RefreshPing();
}

void MasterServerInfoComponent::RefreshPing() {
  StartCoroutine(MasterServerSelector::RefreshPing(
      serverInfo_, [self = engine::Ref<MasterServerInfoComponent>(this)](float ms) {
        if (auto* row = self.Get()) row->RefreshPingDisplay(static_cast<int>(ms));
      }));
}

// Shows the first step whose bound is above the ping, so the steps must be listed in rising order.
// With bounds 100 and 200, a ping of 99 shows the first, 100 the second and 200 none.
void MasterServerInfoComponent::RefreshPingDisplay(int ping) {
  for (auto& step : pingDisplays)
    if (auto* display = step.display.Get()) display->SetActive(false);
  for (auto& step : pingDisplays) {
    if (step.ping > ping) {
      if (auto* display = step.display.Get()) display->SetActive(true);
      break;
    }
  }
}

void MasterServerInfoComponent::Select() {
  auto* entrance = KorvaneSafeZoneEntrance::instance();
  if (!entrance) return;
  entrance->SetTargetMasterServer(serverInfo_);
  entrance->OpenPreConnectUI(false);
}

void MasterServerInfoComponent::OnDestroy() {
  if (auto* b = button.Get(); b && bound_) b->onClick.Remove(this, &MasterServerInfoComponent::Select);
  bound_ = false;
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::MasterServerSelector)
KORVANE_DEFINE_TYPE(Korvane::UI::MasterServerInfoComponent)
