/*
 * Closes the settings panel together with its tab group's state, and switches its main sections on
 * or off as one.
 */
#include "ui/legacy/setting_panal.h"

#include "engine/core/debug.h"
#include "ui/menus/gameplay_options.h"

void SettingPanal::ClosePanel() {
  PanelBase::ClosePanel();
  if (auto* titles = Korvane::UI::CommonTitleManager::instance()) titles->RestoreDefaultContent(key);
}

void SettingPanal::ActiveMainSettingPanel(bool active) {
  for (std::size_t i = 0; i < mainSettingPanelGroup.size(); ++i) {
    engine::GameObject* section = mainSettingPanelGroup[i].Get();
    // An empty slot is still logged, with a blank name, so its index shows up; only filled slots
    // are switched.
    engine::Debug::Log("mainSettingPanelGroup[" + std::to_string(i) + "].name" + (section ? section->name() : "") +
                       "|| active = " + (active ? "True" : "False"));
    if (section) section->SetActive(active);
  }
}

KORVANE_DEFINE_TYPE(SettingPanal)
