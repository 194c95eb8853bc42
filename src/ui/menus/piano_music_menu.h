#pragma once
// The piano's music menu in the hub: once the server has seated the player, the piano opens it
// with its playlist (one row per piece, in playlist order); choosing a piece closes the menu
// and asks the server to play it, and getting up from the piano closes it. The menu lives on
// the hub's piano panel (PianoUIPanel), which the hub's panel manager slides in and out; the
// panel starts closed, so the menu starts deactivated.

#include <functional>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/menus/safe_zone_ui_panel.h"
#include "ui/toolkit/tabs_and_selectors.h"

namespace Korvane {
class Piano;
}

namespace Korvane::UI {

// The hub panel that holds the music menu; nothing of its own.
class PianoUIPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(PianoUIPanel, SafeZoneUIPanel, "Korvane.UI.PianoUIPanel")
};

// One row: the piece's name and the button that chooses it.
class PianoMusicOptionComponent : public MenuOptionComponent {
  KORVANE_DECLARE_TYPE(PianoMusicOptionComponent, MenuOptionComponent, "Korvane.UI.PianoMusicOptionComponent")

 public:
  engine::Ref<engine::Text> displayNameText;
  engine::Ref<engine::Button> actionButton;

  // A row set up again runs only its new action.
  void Setup(const std::string& displayName, std::function<void()> action) override;

  static void DeclareFields(engine::Fields<PianoMusicOptionComponent>& f) {
    f.Field("displayNameText", &PianoMusicOptionComponent::displayNameText)
        .Field("actionButton", &PianoMusicOptionComponent::actionButton);
  }

 protected:
  void OnDestroy() override;

 private:
  engine::Ref<engine::Button> bound_;
  engine::EventToken clicked_;
};

class PianoMusicOptionsSelectionMenu : public OptionsSelectionMenu {
  KORVANE_DECLARE_TYPE(PianoMusicOptionsSelectionMenu, OptionsSelectionMenu, "Korvane.UI.PianoMusicOptionsSelectionMenu")

 public:
  // The menu that woke last in this world.
  static PianoMusicOptionsSelectionMenu* instance();

  // Opens and closes the hub's piano panel.
  void Activate() override;
  void Deactivate() override;
  // One row per piece of the piano's playlist; a row closes the menu and asks for its piece.
  void Refresh(Piano& piano);

 protected:
  void Awake() override;
  void OnDestroy() override;
  // The row template rests switched off beside the rows; each row made from it is shown.
  OptionsSelectionMenuInfo OnAddListElement(const MenuOption& element, engine::GameObject* row) override;

 private:
  engine::EventToken opened_, closed_;
};

}  // namespace Korvane::UI
