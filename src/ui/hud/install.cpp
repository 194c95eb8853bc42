/*
 * Makes the HUD's component types known to the engine and, on a client, hooks the HUD into match
 * scenes. RegisterTypes touches each type's StaticType, which registers it on first use, so that
 * templates naming these components can be loaded. Install passes a client on to
 * MatchHudLoading::Install, which calls RegisterTypes itself before it starts listening for loaded
 * scenes.
 */
#include "ui/hud/install.h"

#include "character/player/player_camera_controller.h"
#include "character/player/player_input.h"
#include "character/player/touch_controls.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/physics/collider.h"
#include "engine/ui/event_system.h"
#include "match/game_state_sound_manager.h"
#include "ui/hud/death_panels.h"
#include "ui/hud/feeds.h"
#include "ui/hud/game_end.h"
#include "ui/hud/game_end_pve.h"
#include "ui/hud/indicators.h"
#include "ui/hud/match_readouts.h"
#include "ui/hud/minimap_authoring.h"
#include "ui/hud/minimap_viewer.h"
#include "ui/hud/mobile_input.h"
#include "ui/hud/offscreen_indicator.h"
#include "ui/hud/phase_widgets.h"
#include "ui/hud/score_board.h"
#include "ui/hud/unit_marks.h"
#include "ui/hud/weapon_display.h"
#include "ui/hud/zone_widgets.h"
#include "ui/menus/analytics_recorder.h"
#include "ui/hud/match_hud_loading.h"

namespace Korvane::ui::hud {

// The calls are made for their side effect and the results are dropped. A component that a HUD
// template names but this list lacks depends on some other code having registered it first, so a
// new HUD component needs a line here. Names with a leading :: live at global scope, outside the
// namespace opened below.
void RegisterTypes() {
  using namespace Korvane::UI;  // the screens' names, as their own code writes them
  engine::GraphicRaycaster::StaticType();  // the HUD's canvas
  MobileInputManager::StaticType();
  MapIconReplacer::StaticType();
  MapViewer::StaticType();
  MapSwitcher::StaticType();
  Map::StaticType();
  MapMarker::StaticType();
  MapUser::StaticType();
  MapDrawer::StaticType();  // the map documents' floor plans
  MapPolygon::StaticType();
  MapPolygonPoint::StaticType();
  MobileInputHidingHelper::StaticType();
  TouchControlView::StaticType();
  MobileInputHUDConfig::StaticType();
  MobileInputHUDCustomization::StaticType();
  // The base marker is listed beside its derived LocationIndicator, as both are component types in
  // their own right.
  Indicator::StaticType();
  LocationIndicator::StaticType();
  IndicatorCanvas::StaticType();
  Location::StaticType();
  IndicatorTracingTarget::StaticType();
  ScoreBoardElementComponent::StaticType();
  ScoreBoardComponent::StaticType();
  ScoreBoardPanel::StaticType();
  ScoreBoardDoublePanel::StaticType();
  ScoreBoardPanelManager::StaticType();
  ScoreBoardUI::StaticType();
  ScoreBoardPvE::StaticType();
  ScoreBoardPvP::StaticType();
  ScoreboardPvPSelector::StaticType();
  ScoreFeedItem::StaticType();
  ScoreFeedPanel::StaticType();
  KillIndicatorItem::StaticType();
  KillIndicatorPanel::StaticType();
  MedalFeed::StaticType();
  MedalFeedCollector::StaticType();
  MedalsList::StaticType();
  CountdownUI::StaticType();
  PVEStartUI::StaticType();
  PauseMenuUI::StaticType();
  KorvaneUI::EmergencyUI::StaticType();
  KorvaneUI::Fader::StaticType();
  Korvane::SetTeamColor::StaticType();
  GameEndExp::StaticType();
  GameEndCanvas::StaticType();
  GameEndUIPvP::StaticType();
  GameEndRewardManager::StaticType();
  GameEndScoreBoardPanelManager::StaticType();
  ::GameEndRewardComponent::StaticType();
  ::GameEndContent::StaticType();
  RewardResult::StaticType();
  StageClearUI::StaticType();
  GameEndLootbox::StaticType();
  GameEndUIPvE::StaticType();
  StageNarrative::StaticType();
  StageNarrativeLoader::StaticType();
  // An engine type, listed with the HUD's own like the raycaster above.
  engine::Flowchart::StaticType();
  Korvane::GameStateSoundManager::StaticType();
  TeamScoreDisplay::StaticType();
  TeamDeathmatchUI::StaticType();
  GameRemainingTime::StaticType();
  GameStartMessage::StaticType();
  WeaponDisplay::StaticType();
  ::DeadInfoPanelManager::StaticType();
  DeadInfoPanelPvE::StaticType();
  UnitIndicator::StaticType();
  HealthIndicator::StaticType();
  UnitIndicatorTemplates::StaticType();
  OffScreenEnemyIndicator::StaticType();
  ControlZoneIndicator::StaticType();
  ZoneWeightCanvas::StaticType();
  ControlUI::StaticType();
  ControlZoneWeightIndicatorTrigger::StaticType();
  KorvaneUI::FlagsCounter::StaticType();
  DigitIndicator::StaticType();
  DigitIndicatorCanvas::StaticType();
  Korvane::HitIndication::StaticType();
  GrenadeAmountDisplay::StaticType();
  KorvaneTemp::DisconnectButton::StaticType();
  KorvaneTemp::PlayerHealthIndicator::StaticType();
  Analytics::GameStatsRecorder::StaticType();
  Analytics::SafeZoneAnalytics::StaticType();
  // The phone's player controls.
  Korvane::PlayerCameraController::StaticType();
  // Input and camera components come from the character code, not from ui/hud.
  Korvane::PlayerInputReceiver::StaticType();
  Korvane::TouchControlsReference::StaticType();
}

// Any role but Client returns with no types registered and no scene hook. A program in another
// role that loads the same templates has to call RegisterTypes itself. For a client a repeated
// call does nothing, since MatchHudLoading::Install keeps its own flag.
void Install(Role role) {
  if (role != Role::Client) return;
  UI::MatchHudLoading::Install();
}

}  // namespace Korvane::ui::hud
