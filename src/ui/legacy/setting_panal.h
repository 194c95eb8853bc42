#pragma once
// The old menu's settings panel: closing it puts its tab group (the title manager's group under
// `key`) back on its default tab. ActiveMainSettingPanel shows or hides its main sections.
// Main thread only.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "ui/legacy/panel_framework.h"

class SettingPanal : public PanelBase {
  KORVANE_DECLARE_TYPE(SettingPanal, PanelBase, "SettingPanal")

 public:
  std::string key = "SETTING";
  std::vector<engine::Ref<engine::GameObject>> mainSettingPanelGroup;

  void ClosePanel() override;
  void ActiveMainSettingPanel(bool active);

  static void DeclareFields(engine::Fields<SettingPanal>& f) {
    f.Field("key", &SettingPanal::key).Field("mainSettingPanelGroup", &SettingPanal::mainSettingPanelGroup);
  }
};
