#pragma once
// The master-server list of the entrance and the server choice behind it.
//
// MasterServerSelector lists the servers a player may see (not for development, not
// Hidden) with one MasterServerInfoComponent row each; only Available rows can be picked
// and are measured. It also holds the ping measurement (three echoes one after the other,
// each waited for at most 2 s of frame time; the average of the answers, or 2000 ms when
// none answered) and the default-server choice for a player without a usable remembered
// server: every Available non-development server is measured at once, and the lowest
// result among those not being retired wins, a later one only when it is below the whole
// milliseconds of the best so far. The one selector of a world is instance(). Main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/session/master_server_info.h"
#include "engine/core/world_local.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"
#include "ui/toolkit/list_panel.h"

namespace Korvane::UI {

class MasterServerInfoComponent;

struct PingDisplay {
  int32_t ping = 0;  // upper bound in milliseconds, exclusive
  engine::Ref<engine::GameObject> display;
  static void DeclareFields(engine::Fields<PingDisplay>& f) {
    f.Field("ping", &PingDisplay::ping).Field("display", &PingDisplay::display);
  }
};

struct ServerInfoDisplayInfo {
  engine::RectTransform* transform = nullptr;
  MasterServerInfo element;
  MasterServerInfoComponent* component = nullptr;
};

class MasterServerSelector : public ListPanel<MasterServerInfo, ServerInfoDisplayInfo> {
  KORVANE_DECLARE_TYPE(MasterServerSelector, engine::Behaviour, "Korvane.UI.MasterServerSelector")

 public:
  static constexpr int pingCount = 3;
  static constexpr float pingTimeOut = 2.0f;
  using OnRefreshPingFinished = std::function<void(bool isSucceed, const MasterServerInfo* serverInfo)>;

  // The panel the entrance shows and hides; the selector's own object stays active so that
  // the default-server measurement runs while the panel is hidden.
  engine::Ref<engine::GameObject> panel;
  // Shown with a fixed text while the list has no row; optional.
  engine::Ref<engine::Text> emptyListText;

  static MasterServerSelector* instance() { return slot_.Get().Get(); }

  void SetDefaultServer(OnRefreshPingFinished onDefaultServerSelected);
  void OpenServerList();
  void RefreshServerList(const std::vector<MasterServerInfo>& masterServerAddresses);

  // Measures one server; onSucceed gets the result in milliseconds exactly once. Run it on
  // the component whose life should bound it (StartCoroutine).
  static engine::Routine RefreshPing(MasterServerInfo server, std::function<void(float)> onSucceed);

  static void DeclareFields(engine::Fields<MasterServerSelector>& f) {
    f.Field("panel", &MasterServerSelector::panel)
        .Field("content", &MasterServerSelector::content)
        .Field("scrollbar", &MasterServerSelector::scrollbar)
        .Field("spawnPool", &MasterServerSelector::spawnPool)
        .Field("elementPrefab", &MasterServerSelector::elementPrefab)
        .Field("emptyListText", &MasterServerSelector::emptyListText);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;
  ServerInfoDisplayInfo OnAddListElement(const MasterServerInfo& element, engine::GameObject* row) override;

 private:
  engine::Routine DefaultServerRoutine(OnRefreshPingFinished onDefaultServerSelected);

  static inline engine::WorldLocal<engine::Ref<MasterServerSelector>> slot_;
};

class MasterServerInfoComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MasterServerInfoComponent, engine::Behaviour, "Korvane.UI.MasterServerInfoComponent")

 public:
  engine::Ref<engine::Text> serverNameText;
  engine::Ref<engine::Button> button;
  std::vector<PingDisplay> pingDisplays;

  const MasterServerInfo& serverInfo() const { return serverInfo_; }
  void Setup(const MasterServerInfo& serverInfo);
  void RefreshPing();
  void RefreshPingDisplay(int ping);
  void Select();

  static void DeclareFields(engine::Fields<MasterServerInfoComponent>& f) {
    f.Field("serverNameText", &MasterServerInfoComponent::serverNameText)
        .Field("button", &MasterServerInfoComponent::button)
        .Field("pingDisplays", &MasterServerInfoComponent::pingDisplays);
  }

 protected:
  void OnDestroy() override;

 private:
  MasterServerInfo serverInfo_;
  bool bound_ = false;
};

}  // namespace Korvane::UI
