// The hub's main panel of data/ui, per frame: the UI model's own layout pass (every
// rectangle laid out under its parents), measuring its texts with the shipped font, and
// drawing a picture of it, in one run. The client draws only when a screenshot is asked for;
// this says what one costs against the frame's own work.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "engine/ui/canvas_raster.h"
#include "engine/ui/ui.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/menus/piano_music_menu.h"
#include "ui/menus/ui_motion_manager.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"

namespace {

struct HubPanel {
  engine::testing::Driver d;
  std::vector<engine::RectTransform*> rects;
  std::vector<engine::Text*> texts;
  HubPanel() {
    // The menu's types are named only in the template: keep them linked in.
    Korvane::UI::MainMenuPanelManager::StaticType();
    Korvane::UI::MainMenuMotionController::StaticType();
    SafeZoneButtonPanelManager::StaticType();
    Korvane::UI::SafeZoneUIPanel::StaticType();
    Korvane::UI::UIMotionManager::StaticType();
    Korvane::UI::PianoUIPanel::StaticType();
    Korvane::UI::PianoMusicOptionComponent::StaticType();
    Korvane::UI::PianoMusicOptionsSelectionMenu::StaticType();
    if (!toolkittest::LoadTemplate("ui/Dialogs.prefab") || !toolkittest::LoadTemplate("ui/HubMenu.prefab")) return;
    for (int i = 0; i < 120; ++i) d.Step();  // the main menu's bar slides open
    auto* hub = Korvane::UI::UIProbe::Find("HubMenu");
    if (!hub) return;
    hub->GetComponentsInChildren(rects, true);
    hub->GetComponentsInChildren(texts, true);
  }
};

void BM_HubPanelLayoutPass(benchmark::State& state) {
  HubPanel hub;
  if (hub.rects.empty()) return state.SkipWithError("the hub panel did not load");
  for (auto _ : state) {
    hub.d.Step();
    for (auto* rect : hub.rects) benchmark::DoNotOptimize(rect->laidOutRect());
  }
  state.counters["rects"] = static_cast<double>(hub.rects.size());
}

void BM_HubPanelMeasureTexts(benchmark::State& state) {
  HubPanel hub;
  if (hub.rects.empty()) return state.SkipWithError("the hub panel did not load");
  for (auto* text : hub.texts)
    if (text->text.empty()) text->text = "Piano music, played in the hub";
  for (auto _ : state) {
    hub.d.Step();
    for (auto* text : hub.texts) {
      benchmark::DoNotOptimize(text->preferredWidth());
      benchmark::DoNotOptimize(text->preferredHeight());
    }
  }
  state.counters["texts"] = static_cast<double>(hub.texts.size());
}

// Drawn to pixels, or on to the PNG a screenshot writes.
void HubPanelDraw(benchmark::State& state, bool png) {
  HubPanel hub;
  if (hub.rects.empty()) return state.SkipWithError("the hub panel did not load");
  for (auto _ : state) {
    hub.d.Step();
    if (png) benchmark::DoNotOptimize(engine::CanvasRasterizer::DrawPng());
    else benchmark::DoNotOptimize(engine::CanvasRasterizer::Draw());
  }
}
void BM_HubPanelDraw(benchmark::State& state) { HubPanelDraw(state, false); }
void BM_HubPanelDrawPng(benchmark::State& state) { HubPanelDraw(state, true); }

BENCHMARK(BM_HubPanelLayoutPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HubPanelMeasureTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HubPanelDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubPanelDrawPng)->Unit(benchmark::kMillisecond);

}  // namespace
