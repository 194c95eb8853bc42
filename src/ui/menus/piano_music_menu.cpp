/*
 * Turns the piano's open and close events into a list of pieces to choose from. Waking subscribes
 * to both events; an open event shows the panel through the panel manager and then rebuilds the
 * rows from the playlist. Each row's action closes the panel and sends the piece's index back to
 * the piano. The callbacks capture the raw menu pointer, so the tokens kept from subscribing must
 * be given back on destroy.
 */
#include "ui/menus/piano_music_menu.h"

#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "safezone/piano.h"
#include "ui/menus/main_menu_panel_manager.h"

namespace Korvane::UI {

namespace {
engine::WorldLocal<engine::Ref<PianoMusicOptionsSelectionMenu>> currentMenu;
}  // namespace

void PianoMusicOptionComponent::Setup(const std::string& displayName, std::function<void()> action) {
  if (engine::Text* text = displayNameText.Get()) text->text = displayName;
  // Unsubscribes from the button that was really bound, since actionButton may point elsewhere by
  // now. Without this a reused row would run its old action as well as the new one.
  if (engine::Button* old = bound_.Get()) old->onClick.Unsubscribe(clicked_);
  bound_ = actionButton;
  if (engine::Button* button = actionButton.Get())
    clicked_ = button->onClick.Subscribe([action = std::move(action)] {
      // Calling an empty std::function throws, so a row without an action ignores its click.
      if (action) action();
    });
}

void PianoMusicOptionComponent::OnDestroy() {
  if (engine::Button* button = bound_.Get()) button->onClick.Unsubscribe(clicked_);
}

PianoMusicOptionsSelectionMenu* PianoMusicOptionsSelectionMenu::instance() { return currentMenu.Get().Get(); }

void PianoMusicOptionsSelectionMenu::Awake() {
  currentMenu.Get() = engine::Ref<PianoMusicOptionsSelectionMenu>(this);
  opened_ = Piano::onMusicMenuOpen().Subscribe([this](Piano* piano) {
    Activate();
    // An open event without a piano still shows the panel, with its rows left as they were.
    if (piano) Refresh(*piano);
  });
  closed_ = Piano::onMusicMenuClose().Subscribe([this] { Deactivate(); });
}

void PianoMusicOptionsSelectionMenu::OnDestroy() {
  Piano::onMusicMenuOpen().Unsubscribe(opened_);
  Piano::onMusicMenuClose().Unsubscribe(closed_);
  // If another menu woke later, the slot already names that one and must keep it.
  if (currentMenu.Get().Get() == this) currentMenu.Get() = engine::Ref<PianoMusicOptionsSelectionMenu>();
}

OptionsSelectionMenuInfo PianoMusicOptionsSelectionMenu::OnAddListElement(const MenuOption& element,
                                                                           engine::GameObject* row) {
  row->SetActive(true);
  return OptionsSelectionMenu::OnAddListElement(element, row);
}

void PianoMusicOptionsSelectionMenu::Activate() {
  if (MainMenuPanelManager* panels = MainMenuPanelManager::instance()) panels->OpenPianoUIPanel();
}

void PianoMusicOptionsSelectionMenu::Deactivate() {
  if (MainMenuPanelManager* panels = MainMenuPanelManager::instance()) panels->ClosePianoUIPanel();
}

void PianoMusicOptionsSelectionMenu::Refresh(Piano& piano) {
  engine::Debug::Log("piano.playlist.Length" + std::to_string(piano.playlist.size()));
  std::vector<MenuOption> options;
  options.reserve(piano.playlist.size());
  // Rows may outlive the piano, so they hold a Ref and look it up at click time. The index is
  // captured by value: the third row sends 2.
  const engine::Ref<Piano> chosen(&piano);
  for (std::size_t i = 0; i < piano.playlist.size(); ++i)
    options.emplace_back(piano.playlist[i].displayName, [this, chosen, index = static_cast<int>(i)] {
      Deactivate();
      if (Piano* still = chosen.Get()) still->SendPlayMusicRequest(index);
    });
  OptionsSelectionMenu::Refresh(options, true);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::PianoUIPanel)
KORVANE_DEFINE_TYPE(Korvane::UI::PianoMusicOptionComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::PianoMusicOptionsSelectionMenu)
