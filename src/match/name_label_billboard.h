#pragma once
// A player's name in the world above its soldier, turned to the camera about the vertical:
// white for teammates, always shown; red with an arrow for the others, shown while the
// player's line-of-sight detector sees it and for a while after. The label of this phone's
// own player switches itself off. Main thread only.

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/ui/ui.h"

namespace Korvane {

class PlayerMotor;
class PlayerProperties;

class NameLabelBillboard final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(NameLabelBillboard, engine::Behaviour, "Korvane.NameLabelBillboard")

 public:
  // The player's motor; its line-of-sight detector (when it has one) tells whether it is seen.
  engine::Ref<PlayerMotor> lineOfSightDetector;
  engine::Ref<PlayerProperties> playerProperties;
  engine::Ref<engine::CanvasGroup> canvasGroup;
  engine::Ref<engine::Text> nameText;
  engine::Ref<engine::Image> enemyArrowImage;
  float enemyArrowEnableDuration = 3;
  float enemyArrowEnableTime = 0.3f;
  float enemyArrowDisableTime = 0.5f;
  engine::Color allianceColor = engine::Color::white;
  engine::Color enemyColor{1, 0, 0, 1};
  // The clan emblem's object: shown only for a player in a clan.
  engine::Ref<engine::GameObject> clanIconPreview;

  bool billboardEnabled = false;
  float billboardStateChangeStartTime = 0;
  float billboardStateChangeEndTime = 0;
  float nextDisableTime = 0;

  void SetBillboardAlpha(float alpha);
  void EnableBillboard();
  void DisableBillboard();

  static void DeclareFields(engine::Fields<NameLabelBillboard>& f) {
    f.Field("lineOfSightDetector", &NameLabelBillboard::lineOfSightDetector)
        .Field("playerProperties", &NameLabelBillboard::playerProperties)
        .Field("canvasGroup", &NameLabelBillboard::canvasGroup)
        .Field("nameText", &NameLabelBillboard::nameText)
        .Field("enemyArrowImage", &NameLabelBillboard::enemyArrowImage)
        .Field("enemyArrowEnableDuration", &NameLabelBillboard::enemyArrowEnableDuration)
        .Field("enemyArrowEnableTime", &NameLabelBillboard::enemyArrowEnableTime)
        .Field("enemyArrowDisableTime", &NameLabelBillboard::enemyArrowDisableTime)
        .Field("allianceColor", &NameLabelBillboard::allianceColor)
        .Field("enemyColor", &NameLabelBillboard::enemyColor)
        .Field("clanIconPreview", &NameLabelBillboard::clanIconPreview);
  }

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;

 private:
  // Whether the detector sees the player; none without a detector.
  bool HasDetector() const;
  bool InSight() const;
};

}  // namespace Korvane
