/*
 * Lays out the stage map as nested data: PvEUI holds a list of maps by value, each map holds its
 * groups by difficulty, and each group refers to buttons whose proxy carries a stage identifier.
 * Pointer input enters through PvEMapMovementUI, which has an event of its own for selections,
 * while the selected button is remembered separately for each map in PvEMapLevels. PvEUI keeps the
 * state shared by the whole screen, such as the chosen difficulty and the matching flag, and has
 * separate update methods for the parts of its detail panel. The DeclareFields functions divide
 * the state in two: members registered there are exposed by name, and the others start from their
 * in-class defaults and are run-time state.
 */
#pragma once
// The cooperative stage screen of the hub.
//
// PvEUI: the hub panel that shows the cooperative stages as buttons on a three-dimensional
// map (one map model per map type, filmed by the map camera), the difficulty selector, the
// ready and back buttons and the detail panel of the stage in focus (its stamina cost, the
// bonus of stamina and VIP time, the expected rewards and how the player's gear compares
// with the stage's enemies). The panel manager opens it with OpenMap; the raid map only
// opens while a raid runs, and its ready button wants level 10.
//
// PvEMapButton: one stage on the map. PvEMapMovementUI: picks a stage by a ray from the map
// camera, drags the map within its bounds and glides it to the stage in focus.
// PvERewardComponent: one row of the reward preview. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "content/items/progression.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"
#include "ui/menus/safe_zone_ui_panel.h"
#include "ui/toolkit/render_textures.h"

namespace engine {
// This header uses Camera only as the argument of engine::Ref, so a declaration is enough here; a
// source file that calls into the camera needs the full type.
class Camera;
}

namespace Korvane::UI {

// The numbers are written out because mapType is a registered field; give a new type a new number
// instead of shifting these, or stored values would change meaning.
enum class PvEMapType : int32_t { Normal = 0, RaidBoss = 1 };

// A stage of the level database by identifier, resolved on each use.
struct GameLevelProxy {
  // Starts at -1 rather than 0, so a proxy nobody filled in differs from one set to identifier 0.
  int32_t itemID = -1;
  const GameLevel* GetItem() const;
  static void DeclareFields(engine::Fields<GameLevelProxy>& f) { f.Field("itemID", &GameLevelProxy::itemID); }
};

// Whether the signed-in player may play the stage now (its triggering stages done).
bool IsLevelAvailable(const GameLevel& level);

// Ties an object on the map to a stage. The stage is registered as an identifier through the
// proxy, and the pointer to its record is run-time state only.
class PvEMapButton : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PvEMapButton, engine::Behaviour, "Korvane.UI.PvEMapButton")

 public:
  GameLevelProxy gameLevel;
  engine::Ref<engine::GameObject> boss;

  // The trailing underscore matters: a member called GameLevel would hide the type of the same
  // name inside this class, and the declarations that use the type would no longer mean it.
  const GameLevel* GameLevel_();
  // The highlight of the selection: the mesh renderer on the button's own object.
  void SetSelected(bool selected);

  static void DeclareFields(engine::Fields<PvEMapButton>& f) {
    f.Field("gameLevel", &PvEMapButton::gameLevel).Field("boss", &PvEMapButton::boss);
  }

 protected:
  void Start() override;

 private:
  // Null until code sets it, and not registered in DeclareFields. It is a plain pointer that does
  // not own the record, so it must not be used after the record is gone.
  const GameLevel* level_ = nullptr;
};

// The buttons of one difficulty on one map. Only the difficulty and the parent are registered, so
// mapButtons starts empty and has to be filled at run time before anything searches it.
struct PvELevelGroup {
  Difficulty difficulty = Difficulty::EASY;
  engine::Ref<engine::Transform> parent;
  std::vector<engine::Ref<PvEMapButton>> mapButtons;

  void Init();
  bool isUnlocked();
  static void DeclareFields(engine::Fields<PvELevelGroup>& f) {
    f.Field("difficulty", &PvELevelGroup::difficulty).Field("parent", &PvELevelGroup::parent);
  }
};

// One map with its groups and its own selection, so switching maps need not lose the button
// selected on the other one. The drag vectors are unregistered run-time state and start at zero.
struct PvEMapLevels {
  PvEMapType mapType = PvEMapType::Normal;
  engine::Ref<engine::Transform> map;
  std::vector<PvELevelGroup> levelGroups;
  engine::Vector3 mapDragPos{0, 0, 0};
  engine::Vector3 mapDeltaPos{0, 0, 0};

  void Init();
  void RefreshLevelGroup();
  void SelectGroupByDifficulty(Difficulty difficulty);
  // Groups are stored by value in levelGroups, so a pointer to one of them becomes invalid when
  // that vector grows or is replaced. Fetch it again instead of keeping it.
  PvELevelGroup* GetLevelGroup(Difficulty difficulty);
  void SetLastAvailableStage();
  void SetLastStage();
  void SetFocusedStage(int32_t level);
  PvEMapButton* selectedMap();
  // Only records the reference. It does not call SetSelected on the old or the new button, so the
  // caller has to switch the highlights itself to keep them in step with the selection.
  void SetSelectedMap(PvEMapButton* button) { selectedMap_ = engine::Ref<PvEMapButton>(button); }

  static void DeclareFields(engine::Fields<PvEMapLevels>& f) {
    f.Field("mapType", &PvEMapLevels::mapType)
        .Field("map", &PvEMapLevels::map)
        .Field("levelGroups", &PvEMapLevels::levelGroups);
  }

 private:
  engine::Ref<PvEMapButton> selectedMap_;
};

// Its object's rectangle is the map's touch area: a touch there goes down, drags and goes up
// through the On* handlers below.
class PvEMapMovementUI : public engine::Behaviour, public engine::IPointerEventHandler, public engine::IRaycastGraphic {
  KORVANE_DECLARE_TYPE(PvEMapMovementUI, engine::Behaviour, "Korvane.UI.PvEMapMovementUI")

 public:
  engine::Ref<engine::Camera> mapCamera;
  engine::Ref<engine::Transform> targetPos;
  float mapMoveSpeed = 5;
  // The defaults are not centred on zero: x runs from -298 to 12, a span of 310 units, and z from
  // -154 to 25, a span of 179. Keep each minimum below its maximum, or the range is empty. There
  // is no such pair for y.
  float mapMinX = -298;
  float mapMaxX = 12;
  float mapMinZ = -154;
  float mapMaxZ = 25;
  // Not registered in DeclareFields, so listeners have to be attached from code.
  engine::Event<bool> onMapSelected;

  bool isShowingMap() const { return isShowingMap_; }
  bool isDragging() const { return isDragging_; }
  bool isMouseUp() const { return isMouseUp_; }

  void SetFocusToCurrentMap(bool forceMove);
  // Returns a position and, being const, leaves the component's own members as they are; the
  // caller has to apply the result for the map to move.
  engine::Vector3 LimitPosition(float x, float y, float z) const;
  // The touch area's pointer events, in screen pixels.
  void OnMapPointerDown(engine::Vector2 screenPosition);
  void OnMapDrag(engine::Vector2 delta);
  void OnMapPointerUp();
  bool HandlesPointerEvent(engine::PointerEventType type) const override;
  void OnPointerEvent(engine::PointerEventType type, engine::PointerEventData& data) override;

  static void DeclareFields(engine::Fields<PvEMapMovementUI>& f) {
    f.Field("mapCamera", &PvEMapMovementUI::mapCamera)
        .Field("targetPos", &PvEMapMovementUI::targetPos)
        .Field("mapMoveSpeed", &PvEMapMovementUI::mapMoveSpeed)
        .Field("mapMinX", &PvEMapMovementUI::mapMinX)
        .Field("mapMaxX", &PvEMapMovementUI::mapMaxX)
        .Field("mapMinZ", &PvEMapMovementUI::mapMinZ)
        .Field("mapMaxZ", &PvEMapMovementUI::mapMaxZ);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void CheckMapButton(engine::Vector2 screenPosition);
  // Unregistered, so unlike mapCamera it is not exposed as a field and must be looked up by code
  // before use.
  engine::Ref<engine::CanvasScaler> canvasScaler_;
  // These three flags can be read from outside through the getters above but written only by this
  // class, so the pointer handlers and Update must keep them consistent with each other.
  bool isShowingMap_ = false;
  bool isDragging_ = false;
  bool isMouseUp_ = false;
};

// Explicit numbers keep each kind of reward stable when the list is extended; add new kinds at the
// end with the next number, which is 8.
enum class GameLevelRewardType : int32_t {
  Exp = 0,
  SilverCoin = 1,
  GoldCoin = 2,
  Copper = 3,
  Steel = 4,
  Medal = 5,
  Stamina = 6,
  ArenaTicket = 7
};

class PvERewardComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PvERewardComponent, engine::Behaviour, "Korvane.UI.PvERewardComponent")

 public:
  engine::Ref<engine::Text> expRewardCount, coinRewardType, coinRewardCount;
  engine::Ref<engine::Image> coinRewardIcon;
  std::vector<engine::Ref<engine::Image>> rareRewardIcon;

  GameLevelRewardType type() const { return type_; }
  // The count is unsigned, so a negative amount must be stopped before the call: -1 converted to
  // uint32_t becomes 4294967295.
  void Setup(GameLevelRewardType type, uint32_t count);

  static void DeclareFields(engine::Fields<PvERewardComponent>& f) {
    f.Field("expRewardCount", &PvERewardComponent::expRewardCount)
        .Field("coinRewardType", &PvERewardComponent::coinRewardType)
        .Field("coinRewardCount", &PvERewardComponent::coinRewardCount)
        .Field("coinRewardIcon", &PvERewardComponent::coinRewardIcon)
        .Field("rareRewardIcon", &PvERewardComponent::rareRewardIcon);
  }

 private:
  // Starts as Exp, so a row reports Exp before Setup has run; type() alone cannot tell a fresh row
  // from a real experience row.
  GameLevelRewardType type_ = GameLevelRewardType::Exp;
};

// Links a difficulty to its button and to separate objects for the unlocked and locked looks. The
// difficulty is a registered field of its own, so it does not depend on the position in
// diffButtons.
struct DifficultyButton {
  Difficulty difficulty = Difficulty::EASY;
  engine::Ref<engine::Button> button;
  engine::Ref<engine::GameObject> unlocked;
  engine::Ref<engine::GameObject> locked;
  static void DeclareFields(engine::Fields<DifficultyButton>& f) {
    f.Field("difficulty", &DifficultyButton::difficulty)
        .Field("button", &DifficultyButton::button)
        .Field("unlocked", &DifficultyButton::unlocked)
        .Field("locked", &DifficultyButton::locked);
  }
};

class PvEUI : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(PvEUI, SafeZoneUIPanel, "Korvane.UI.PvEUI")

 public:
  // A compile-time constant, not a registered field, so changing the limit takes a rebuild. It is
  // unsigned, so compare it with an unsigned level.
  static constexpr uint32_t minLevelToPLayRaid = 10;

  engine::Ref<engine::GameObject> content;
  // The map camera's picture on the screen.
  engine::Ref<engine::Camera> camera;
  engine::Ref<RenderTextureConsumer> renderTextureConsumer;
  engine::Ref<engine::GameObject> uiMission;
  engine::Ref<engine::Button> uiReadyButton, uiBackButton, selectDiffButton;
  engine::Ref<engine::Text> selectDiffText;
  std::vector<engine::Ref<engine::GameObject>> uiReadyButtonEffects;
  engine::Ref<engine::GameObject> pveMemberBg;
  // Maps are held by value, so adding or removing entries invalidates pointers handed out to them,
  // including one obtained earlier from currentMap().
  std::vector<PvEMapLevels> mapLevels;
  std::vector<DifficultyButton> diffButtons;
  engine::Event<bool> onPveMemberOpened;

  // The detail panel.
  engine::Ref<engine::Image> uiMapIcon;
  engine::Ref<engine::Text> uiChapterText, uiMissionName, reqLevelRaidBoss;
  engine::Ref<engine::GameObject> rewardTemplate;
  engine::Ref<engine::Transform> rewardContentParent;
  engine::Ref<engine::Text> expBonus, coinBonus, staminaCount;
  engine::Ref<engine::Image> arrow1, arrow2;
  engine::Color emptyColor = engine::Color::white;
  // An opaque light green, about 0.557, 0.965 and 0.259 in red, green and blue. The divisor must
  // stay a float: 142 / 255 in integers would give 0 and turn the colour black.
  engine::Color notEmptyColor{142 / 255.0f, 246 / 255.0f, 66 / 255.0f, 1};
  engine::Ref<engine::GameObject> fullBarBg, emptyBarBg, withoutLootboxBarBg, barZero;
  engine::Ref<engine::RectTransform> bar200current, bar200after, bar100current, bar100after;
  std::string lessThanEnoughSprite, enoughSprite, moreThanEnoughSprite;
  engine::Ref<engine::Image> attackEvaluationImage, defenseEvaluationImage;
  float suitableLevelFactor = 0.3f;
  engine::Ref<engine::Text> infectedStrengthValueText;

  // The last screen made in this world.
  static PvEUI* instance();

  PvEMapLevels* currentMap();
  // Hands out the plain pointer behind the reference. mapMovement_ is not registered and starts
  // empty, so this is of use only after the screen has set it.
  PvEMapMovementUI* mapMovement() const { return mapMovement_.Get(); }
  Difficulty selectedDiff() const { return selectedDiff_; }
  bool initializedDifficulty() const { return initializedDifficulty_; }
  bool isMatching() const { return isMatching_; }
  // Stores the flag and nothing else. Buttons or texts that depend on matching are not refreshed
  // here, so the caller has to update them.
  void SetMatching(bool matching) { isMatching_ = matching; }
  // Returns the list itself, not a copy, so a caller iterating over it must not trigger a change
  // to the rows meanwhile.
  const std::vector<PvERewardComponent*>& cachedRewards() const { return cachedRewards_; }
  float defaultBarPos() const { return defaultBarPos_; }

  bool OpenMap(PvEMapType mapType);
  bool IsAvailable(PvEMapType mapType) const;
  bool IsOpen() const;
  void OpenPanel() override;
  void ClosePanel() override;
  void Show(bool isShow);
  // Takes the difficulty as well as the level, unlike the method of the same name in PvEMapLevels,
  // which works within a single map and gets only the level.
  void SetFocusedStage(int32_t level, Difficulty difficulty);
  void SelectDifficulty(Difficulty difficulty);
  void SelectDifficulty(const DifficultyButton& button);
  void OnPvEMemberOpen(bool isOpen);
  void OnPvERoomOpen(bool isOpen);
  const GameLevel* selectedGameLevel();

  void ShowDetailPanel(bool isEnable);
  void SetMissionDescription();
  void UpdateStaminaBar();
  void UpdateRewardInfo();
  // Takes its numbers from the caller, whereas the overload above has no arguments and must find
  // them itself. The two stamina values share a type, so swapping usage and current amount still
  // compiles; keep the order.
  void UpdateRewardInfo(uint32_t playerLevel, int32_t staminaUsage, int32_t currentStamina);
  void UpdateDifficultyEvaluationInfo();
  // Const, so its visible effect is on the target image and not on the screen's own members; that
  // lets attack and defence share it. The three level values have the same type, so a wrong order
  // would go unnoticed by the compiler.
  void SetDifficultyEvaluation(engine::Image* target, int32_t levelDiff, int32_t disadvantageLevel,
                               int32_t advantageLevel) const;

  // A new member has to be added here to be exposed by name. Nested data follows the same path:
  // mapLevels leads to levelGroups through the DeclareFields of PvEMapLevels, and from there to
  // each group's difficulty and parent. Renaming a string breaks the match with data stored under
  // the old name, even if the member keeps its name.
  static void DeclareFields(engine::Fields<PvEUI>& f) {
    f.Field("content", &PvEUI::content)
        .Field("camera", &PvEUI::camera)
        .Field("renderTextureConsumer", &PvEUI::renderTextureConsumer)
        .Field("uiMission", &PvEUI::uiMission)
        .Field("uiReadyButton", &PvEUI::uiReadyButton)
        .Field("uiBackButton", &PvEUI::uiBackButton)
        .Field("selectDiffButton", &PvEUI::selectDiffButton)
        .Field("selectDiffText", &PvEUI::selectDiffText)
        .Field("uiReadyButtonEffects", &PvEUI::uiReadyButtonEffects)
        .Field("pveMemberBg", &PvEUI::pveMemberBg)
        .Field("mapLevels", &PvEUI::mapLevels)
        .Field("diffButtons", &PvEUI::diffButtons)
        .Field("uiMapIcon", &PvEUI::uiMapIcon)
        .Field("uiChapterText", &PvEUI::uiChapterText)
        .Field("uiMissionName", &PvEUI::uiMissionName)
        .Field("reqLevelRaidBoss", &PvEUI::reqLevelRaidBoss)
        .Field("rewardTemplate", &PvEUI::rewardTemplate)
        .Field("rewardContentParent", &PvEUI::rewardContentParent)
        .Field("expBonus", &PvEUI::expBonus)
        .Field("coinBonus", &PvEUI::coinBonus)
        .Field("staminaCount", &PvEUI::staminaCount)
        .Field("arrow1", &PvEUI::arrow1)
        .Field("arrow2", &PvEUI::arrow2)
        .Field("emptyColor", &PvEUI::emptyColor)
        .Field("notEmptyColor", &PvEUI::notEmptyColor)
        .Field("fullBarBg", &PvEUI::fullBarBg)
        .Field("emptyBarBg", &PvEUI::emptyBarBg)
        .Field("withoutLootboxBarBg", &PvEUI::withoutLootboxBarBg)
        .Field("barZero", &PvEUI::barZero)
        .Field("bar200current", &PvEUI::bar200current)
        .Field("bar200after", &PvEUI::bar200after)
        .Field("bar100current", &PvEUI::bar100current)
        .Field("bar100after", &PvEUI::bar100after)
        .Field("lessThanEnoughSprite", &PvEUI::lessThanEnoughSprite)
        .Field("enoughSprite", &PvEUI::enoughSprite)
        .Field("moreThanEnoughSprite", &PvEUI::moreThanEnoughSprite)
        .Field("attackEvaluationImage", &PvEUI::attackEvaluationImage)
        .Field("defenseEvaluationImage", &PvEUI::defenseEvaluationImage)
        .Field("suitableLevelFactor", &PvEUI::suitableLevelFactor)
        .Field("infectedStrengthValueText", &PvEUI::infectedStrengthValueText);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void InitializeDifficulty();
  void RefreshDifficulty();
  Difficulty LoadHighestDifficulty();
  void UpdateText();
  // The action is kept by the button's event and may refer to this screen, so it has to be
  // detached before the screen goes away.
  void Bind(const engine::Ref<engine::Button>& button, std::function<void()> action);

  // A number, not a pointer, so it is not left dangling when mapLevels reallocates. It starts at
  // 0, which is also the value of PvEMapType::Normal.
  int32_t currentMap_ = 0;
  engine::Ref<PvEMapMovementUI> mapMovement_;
  Difficulty selectedDiff_ = Difficulty::EASY;
  // Needed because selectedDiff_ starts as EASY: without this flag, a screen where nothing was
  // chosen would look the same as one where EASY was picked.
  bool hasSelectedDiff_ = false;
  bool initializedDifficulty_ = false;
  bool isMatching_ = false;
  float defaultBarPos_ = 0;
  // Plain pointers that neither own the rows nor notice their destruction, so remove an entry
  // before its row is destroyed.
  std::vector<PvERewardComponent*> cachedRewards_;
  // Keeps each token with its button, because detaching a handler takes both the event it was
  // added to and the token.
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
  bool restSubscribed_ = false;
};

// Objects elsewhere in the hub that make way for the matching-room window while it is open
// (left alone while a hub tutorial runs).
class PvEMemberDisabledObject : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PvEMemberDisabledObject, engine::Behaviour, "Korvane.UI.PvEMemberDisabledObject")

 public:
  std::vector<engine::Ref<engine::GameObject>> disabledObjectWhenOpened;

  // Takes a single bool, matching the event PvEUI::onPveMemberOpened, so it can serve as its
  // listener.
  void OnPvEMemberOpened(bool isOpen);

  static void DeclareFields(engine::Fields<PvEMemberDisabledObject>& f) {
    f.Field("disabledObjectWhenOpened", &PvEMemberDisabledObject::disabledObjectWhenOpened);
  }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  // Remembers which screen the listener was added to, so that OnDestroy can detach from that same
  // one instead of whichever screen instance() returns by then.
  engine::Ref<PvEUI> screen_;
  // Value-initialised, so it holds a defined empty value until a subscription replaces it.
  engine::EventToken token_{};
};

}  // namespace Korvane::UI
