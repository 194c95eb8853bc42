#pragma once
// Cutscenes of cooperative levels, played on clients through a timeline director:
// - Cutscene shows its content and plays its director from the start; it stops by itself
//   once the director has stopped (checked from the frame after it began);
// - CheckPointCutscene is one of the checkpoint manager's list, started by the server's
//   remote call; when it stops, the local player's invulnerability is cancelled 3 s later
//   (the server made every player invulnerable for the cutscene's duration);
// - CutsceneAvoider hides its objects while any cutscene plays;
// - CutsceneCharacterHandler shows the cutscene's figure of the local player's character
//   type (male for types 1 and 3) and has it dressed like the player.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/anim/playable_director.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "playerdata/player_inventory_data.h"

namespace Korvane {

class Cutscene : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Cutscene, engine::Behaviour, "Korvane.Cutscene")

 public:
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::PlayableDirector> director;

  bool isPlaying() const { return isPlaying_; }
  virtual void TryToPlay() { Play(); }
  // Nothing without content.
  virtual void Play();
  // Nothing unless playing.
  void Stop();

 protected:
  virtual void OnStart() {}
  virtual void OnStop() {}
  void Update() override;
  void OnDestroy() override { Stop(); }

 private:
  bool isPlaying_ = false;
  long long playFrame_ = 0;
};

// A cutscene of the checkpoint manager's list; its identifier is its index there.
class CheckPointCutscene : public Cutscene {
  KORVANE_DECLARE_TYPE(CheckPointCutscene, Cutscene, "Korvane.CheckPointCutscene")

 public:
  static constexpr float kCancelInvulnerableDelay = 3;

  std::uint32_t cutsceneID = 0;
  // Raised at every request to play, content or not.
  engine::Event<> onPlay;
  void Play() override;
  // The local player's health ends its invulnerability (from a client, by asking the server).
  static void CancelInvulnerable();

 protected:
  void OnStop() override;
};

class CutsceneAvoider : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CutsceneAvoider, engine::Behaviour, "Korvane.CutsceneAvoider")

 public:
  // Hidden while a cutscene plays.
  std::vector<engine::Ref<engine::GameObject>> avoidingObjects;

  static bool isAvoiding();
  static void StartAvoiding();
  static void StopAvoiding();
  static const std::vector<engine::Ref<CutsceneAvoider>>& instances();
  void Avoid(bool value);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class CutsceneCharacterHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CutsceneCharacterHandler, engine::Behaviour, "Korvane.CutsceneCharacterHandler")

 public:
  // How the local player looks, from the player's data: the body type and the worn loadout.
  struct LocalPlayerLook {
    std::uint8_t characterType = 0;
    PlayerInventoryData loadout;
  };
  // None: no player data (the figures are left as they are). The client session installs it.
  using LookSource = std::function<std::optional<LocalPlayerLook>()>;
  static void SetLookSource(LookSource source);

  engine::Ref<engine::GameObject> maleCharcater;
  engine::Ref<engine::GameObject> femmaleCharcater;

  // Male (1) and Male2 (3) use the male figure; every other type the female one.
  static bool UsesMaleFigure(std::uint8_t characterType) { return characterType == 1 || characterType == 3; }

  // Gives the figure the body type and dresses it in the local player's helmet, vest, bag,
  // skin and full skin at their levels, at once (no source: the body type only).
  static void SetupCharacter(engine::GameObject& character, std::uint8_t characterType);
  // Takes every piece off the figure.
  static void ClearCharacterEquipments(engine::GameObject& character);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Korvane
