#pragma once
// The earlier player-against-player lobby's panels, kept as scene components: room options
// with a friends-only switch and a password box, mode and map picker items made of toggles,
// and a manager stepping through three levels of lobby panels. Nothing else calls them; they
// act only as a template wires them (data/ui/PrototypeLobbyPanels.prefab). Main thread only.
//
// - PVPCreateRoomOptionUI: Enable() shows the box and notes both toggles; cancel or hide puts
//   back what changed since and hides it; the password toggle opens the password box when
//   switched on and clears the password when switched off.
// - PVPCreateRoomPasswordUI: a password of ASCII letters and digits, at least
//   `leastPasswordLength` long; a refused one floats its reason in `messageText`.
// - PanelLevelManager: the direct children carrying an IPanelLevel, one per level, High first.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"

namespace Korvane::UI {

class PVPCreateRoomPasswordUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PVPCreateRoomPasswordUI, engine::Behaviour, "Korvane.UI.PVPCreateRoomPasswordUI")

 public:
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::InputField> passwordInputField;
  engine::Ref<engine::Button> passwordBtn;
  engine::Ref<engine::Text> messageText;
  engine::Ref<engine::Button> hideBtn;
  int32_t leastPasswordLength = 4;

  void Setup(std::function<void(const std::string&)> btnCallback, std::function<void()> resetCallback);
  void Enable();
  void Disable();
  // The first rule the text breaks shows its reason; true when it breaks none.
  bool VeiftyPassword(const std::string& text);
  // The reason a text is refused, empty when it is not.
  static std::string PasswordProblem(const std::string& text, int32_t leastLength);

  static void DeclareFields(engine::Fields<PVPCreateRoomPasswordUI>& f) {
    f.Field("content", &PVPCreateRoomPasswordUI::content)
        .Field("passwordInputField", &PVPCreateRoomPasswordUI::passwordInputField)
        .Field("passwordBtn", &PVPCreateRoomPasswordUI::passwordBtn)
        .Field("messageText", &PVPCreateRoomPasswordUI::messageText)
        .Field("hideBtn", &PVPCreateRoomPasswordUI::hideBtn)
        .Field("leastPasswordLength", &PVPCreateRoomPasswordUI::leastPasswordLength);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Submit();
  void Hide();

  std::function<void(const std::string&)> btnCallback_;
  std::function<void()> resetCallback_;
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
};

class PVPCreateRoomOptionUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PVPCreateRoomOptionUI, engine::Behaviour, "Korvane.UI.PVPCreateRoomOptionUI")

 public:
  engine::Ref<PVPCreateRoomPasswordUI> roomPasswordContent;
  engine::Ref<engine::GameObject> roomOptionContent;
  engine::Ref<engine::Toggle> friendOnlyToggle, passwordToggle;
  engine::Ref<engine::Button> hideBtn, cancelBtn, confirmBtn;
  engine::Ref<engine::Text> passwordDisplayText;

  const std::string& roomPassword() const { return roomPassword_; }
  bool recordFriendOnly() const { return recordFriendOnly_; }
  bool recordPassword() const { return recordPassword_; }

  void Enable();
  void RestoreAndDisable();
  void PasswordCallback(const std::string& password);
  void ResetPasswordCallback();

  static void DeclareFields(engine::Fields<PVPCreateRoomOptionUI>& f) {
    f.Field("roomPasswordContent", &PVPCreateRoomOptionUI::roomPasswordContent)
        .Field("roomOptionContent", &PVPCreateRoomOptionUI::roomOptionContent)
        .Field("friendOnlyToggle", &PVPCreateRoomOptionUI::friendOnlyToggle)
        .Field("passwordToggle", &PVPCreateRoomOptionUI::passwordToggle)
        .Field("hideBtn", &PVPCreateRoomOptionUI::hideBtn)
        .Field("cancelBtn", &PVPCreateRoomOptionUI::cancelBtn)
        .Field("confirmBtn", &PVPCreateRoomOptionUI::confirmBtn)
        .Field("passwordDisplayText", &PVPCreateRoomOptionUI::passwordDisplayText);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void PasswordToggled(bool on);

  std::string roomPassword_;
  bool recordFriendOnly_ = false;
  bool recordPassword_ = false;
  std::optional<engine::EventToken> passwordToggleToken_;
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
};

// A mode or map item of the earlier pickers: a toggle that hands its name on when switched on.
class PVPGameModeComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PVPGameModeComponent, engine::Behaviour, "Korvane.UI.PVPGameModeComponent")

 public:
  engine::Ref<engine::Image> maskImage, gameModeImage;
  engine::Ref<engine::Text> mapText;
  engine::Ref<engine::Toggle> toggle;

  const std::string& modeName() const { return modeName_; }
  // A default item switches on and calls back at once.
  void Setup(const std::string& sprite, const std::string& name, std::function<void(const std::string&)> callback,
             bool defaultSet);

  static void DeclareFields(engine::Fields<PVPGameModeComponent>& f) {
    f.Field("maskImage", &PVPGameModeComponent::maskImage)
        .Field("gameModeImage", &PVPGameModeComponent::gameModeImage)
        .Field("mapText", &PVPGameModeComponent::mapText)
        .Field("toggle", &PVPGameModeComponent::toggle);
  }

 protected:
  void OnDestroy() override;

 private:
  std::string modeName_;
  std::function<void(const std::string&)> donecallback_;
  std::optional<engine::EventToken> toggleToken_;
};

class PVPGameMapComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PVPGameMapComponent, engine::Behaviour, "Korvane.UI.PVPGameMapComponent")

 public:
  engine::Ref<engine::Image> mapImage;
  engine::Ref<engine::Text> mapText;
  engine::Ref<engine::Toggle> toggle;

  const std::string& mapname() const { return mapname_; }
  // A default item is only marked: it does not call back.
  void Setup(const std::string& sprite, const std::string& name, std::function<void(const std::string&)> callback,
             bool defaultSet);
  void OnClick();

  static void DeclareFields(engine::Fields<PVPGameMapComponent>& f) {
    f.Field("mapImage", &PVPGameMapComponent::mapImage)
        .Field("mapText", &PVPGameMapComponent::mapText)
        .Field("toggle", &PVPGameMapComponent::toggle);
  }

 protected:
  void OnDestroy() override;

 private:
  std::string mapname_;
  std::function<void(const std::string&)> donecallback_;
  std::optional<engine::EventToken> toggleToken_;
};

enum class PanellevelMode : int32_t { High = 0, Medium = 1, Low = 2 };

class IPanelLevel {
 public:
  virtual ~IPanelLevel() = default;
  virtual PanellevelMode panellevel() const = 0;
};

class PVPGameLobbyUI : public engine::Behaviour, public IPanelLevel {
  KORVANE_DECLARE_TYPE(PVPGameLobbyUI, engine::Behaviour, "Korvane.UI.PVPGameLobbyUI")

 public:
  PanellevelMode level = PanellevelMode::High;

  PanellevelMode panellevel() const override { return level; }

  static void DeclareFields(engine::Fields<PVPGameLobbyUI>& f) { f.Field("panellevel", &PVPGameLobbyUI::level); }
};

class PVPPanelManager : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PVPPanelManager, engine::Behaviour, "Korvane.UI.PVPPanelManager")
};

class PanelLevelManager : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PanelLevelManager, engine::Behaviour, "Korvane.UI.PanelLevelManager")

 public:
  const IPanelLevel* currentPanellevel() const { return current_; }
  engine::GameObject* currentPanelObj() const;

  void Refresh(PanellevelMode level);
  void PreviousPanel();
  void NextPanel();

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  std::map<PanellevelMode, IPanelLevel*> panelLevelDict_;
  // The objects of the entries, kept apart so that a destroyed panel is seen as gone.
  std::map<PanellevelMode, engine::Ref<engine::GameObject>> panelObjects_;
  IPanelLevel* current_ = nullptr;
  PanellevelMode currentLevel_ = PanellevelMode::High;
};

}  // namespace Korvane::UI
