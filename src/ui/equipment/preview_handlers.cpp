/*
 * Shows characters, guns and melee weapons in off-screen rigs for the market, the hub, the
 * equipment screen and the battle pass. Enabling a page makes a rig or takes the one in a shared
 * slot, ties its camera and rotator to the page's picture and drag area, and places the camera;
 * disabling destroys the rig and empties the slot. A request to show an item first checks which
 * model bundles are still unopened: if there are some, a coroutine opens them and repeats the
 * request, otherwise the rig is dressed at once. Requests that come before a rig exists are kept
 * by a flag, a waiting coroutine or a pending item, depending on the handler. A newer request
 * through the same handler cancels the wait of an older one.
 */
#include "ui/equipment/preview_handlers.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "character/equipment/character_equipment_handler.h"
#include "client/playerdata/player_data_manager.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/bundles/load_operations.h"
#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/routines/routine_waits.h"
#include "ui/equipment/equipment_event_manager.h"
#include "ui/equipment/equipment_inventory.h"
#include "ui/equipment/equipment_lists.h"
#include "ui/equipment/weapon_skin_ui.h"

using namespace Korvane;
using Korvane::PlayerDataManager;
using Korvane::UI::CharacterPreviewManager;
using Korvane::UI::MarketMeleeWeaponPreviewManager;
using Korvane::UI::MarketPreviewManager;
using Korvane::UI::PreviewRigTemplate;
using Korvane::UI::RenderTextureConsumer;
using Korvane::UI::RotationGestureHandler;
using Korvane::UI::SelectWeaponPreviewManager;

namespace {

// Passed by address where a rig is to be set up without enhancements; being at namespace scope,
// the list outlives any call that receives its pointer.
const std::vector<const EnhancementItem*> kNoEnhancements;

// Connects a rig to a page; a missing rig, picture or drag area is skipped on its own. Handlers
// that show a gun or melee weapon bind again after the change, so the drag area gets the rotator
// that is current then.
template <class TRig>
void Bind(TRig* rig, RenderTextureConsumer* image, RotationGestureHandler* drag) {
  if (!rig) return;
  if (image) image->Setup(rig->GetOffscreenCamera());
  if (drag) drag->Setup(rig->GetCurrentRotator());
}

// Accepts null, so callers can pass whatever their slot holds without a check of their own.
template <class TRig>
void Show(TRig* rig) {
  if (rig) rig->gameObject()->SetActive(true);
}

// Stores the result in the slot even when it is null. Callers make sure the slot is empty first,
// since a rig already in it would lose its reference here without being destroyed.
template <class TRig>
TRig* Make(engine::Ref<TRig>& slot) {
  TRig* rig = PreviewRigTemplate<TRig>::Instantiate();
  slot = engine::Ref<TRig>(rig);
  return rig;
}

// Leaves the slot empty in every case, so the next opening finds no rig and makes a new one, and
// rig lookups made in the meantime give null.
template <class TRig>
void TearDown(engine::Ref<TRig>& slot) {
  if (TRig* rig = slot.Get()) {
    // Off at once, so that the rig lets go of its models and camera before it goes.
    rig->gameObject()->SetActive(false);
    engine::Object::Destroy(rig->gameObject());
  }
  slot = nullptr;
}

template <class T>
const T* FirstOf(const std::vector<const T*>& items) {
  return items.empty() ? nullptr : items.front();
}

// Null entries need no check, as dynamic_cast of a null pointer gives null. With several skins in
// the list the first one wins.
const WeaponSkinItem* FirstSkin(const std::vector<const WeaponAttachmentItem*>& attachments) {
  for (const WeaponAttachmentItem* item : attachments)
    if (const auto* skin = dynamic_cast<const WeaponSkinItem*>(item)) return skin;
  return nullptr;
}

// Sets the shown gun up with its attachments (the gun's defaults when none are given).
void SetUpShownGun(SelectWeaponPreviewManager* rig, const WeaponItem* gun, uint32_t level,
                   const std::vector<const WeaponAttachmentItem*>* attachments) {
  // Goes from rig to proxy to model and stops at the first null, so it must run after the rig has
  // been given its gun; before that there is no model to set up.
  Korvane::CharacterWeaponProxy* proxy = rig ? rig->currentWeaponProxy() : nullptr;
  Korvane::CharacterWeaponModel* model = proxy ? proxy->weapon() : nullptr;
  if (!model || !gun) return;
  // A null pointer and an empty list differ here: null takes the gun's default attachments, an
  // empty list mounts none.
  model->SetupWeaponAttachment(level, attachments ? *attachments : gun->GetDefaultWeaponAttachmentItems(), &kNoEnhancements);
}

// Adds `bundle` unless it is open already or failed to open (its load said why).
void AddUnopened(std::vector<std::string>& bundles, const std::string& bundle) {
  // Filled by the lookup below. A bundle with an error is left out like an open one, because
  // waiting for it again would bring nothing. The search through the list keeps duplicates out:
  // two hands whose models share one bundle add it once.
  std::string error;
  if (bundle.empty() || AssetBundles::AssetBundleManager::GetLoadedAssetBundle(bundle, error) || !error.empty() ||
      std::find(bundles.begin(), bundles.end(), bundle) != bundles.end())
    return;
  bundles.push_back(bundle);
}

// The bundle of a proxy's model, unless the model is in hand.
void AddUnopened(std::vector<std::string>& bundles, const AssetBundles::BundleComponentProxyBase* proxy) {
  // A null proxy adds nothing, so an item the rig has no proxy for never holds up the dressing.
  if (proxy && !proxy->assetInBundle.isLoaded()) AddUnopened(bundles, proxy->assetInBundle.assetBundleName);
}

// The bundles still to open before `rig` can hold `weapon` and wear `outfit` at once.
std::vector<std::string> UnopenedModels(CharacterPreviewManager& rig, const WeaponItem* weapon,
                                        std::initializer_list<const EquipmentItem*> outfit) {
  // The outfit's bundles depend on the rig's character type, so the rig must have its type before
  // this is asked. Null pieces stand for empty slots and are skipped.
  std::vector<std::string> bundles;
  for (const EquipmentItem* piece : outfit)
    if (piece) AddUnopened(bundles, EquipmentModelFor(*piece, rig.characterType).bundleName);
  Korvane::UI::CharacterPreview* body = rig.activePreview();
  // The weapon's proxy hangs on the character body. Without a body or its equipment handler only
  // the outfit's bundles are listed, and the weapon does not delay the dressing.
  if (CharacterEquipmentHandler* hands = body ? body->equipmentHandler() : nullptr; hands && weapon) {
    hands->CollectProxies();
    AddUnopened(bundles, hands->GetWeaponProxy(weapon->GetID()));
  }
  return bundles;
}

// The bundles still to open before `rig` can show `gun` at once.
std::vector<std::string> UnopenedModels(SelectWeaponPreviewManager* rig, const WeaponItem* gun) {
  std::vector<std::string> bundles;
  // A null rig or gun gives an empty list, which WaitForBundles takes as nothing to wait for; the
  // caller then reaches its own null checks.
  if (rig && gun) AddUnopened(bundles, rig->GetWeaponProxy(gun->GetID()));
  return bundles;
}

// The bundles still to open before `rig` can show `melee` at once (a model per hand).
std::vector<std::string> UnopenedModels(MarketMeleeWeaponPreviewManager* rig, const MeleeWeaponItem* melee) {
  // Looks at every proxy with the melee weapon's id instead of stopping at the first, so both
  // hands' models are ready together.
  std::vector<std::string> bundles;
  if (rig && melee)
    for (const Korvane::CharacterMeleeWeaponProxy* proxy : rig->weaponProxies())
      if (proxy->GetID() == melee->GetID()) AddUnopened(bundles, proxy);
  return bundles;
}

// The parameters are taken by value because the coroutine lives on after its caller has returned.
// The owner is held by a Ref, so its destruction during the wait is noticed.
engine::Routine OpenThenDress(std::vector<std::string> bundles, std::shared_ptr<Korvane::UI::ModelBundleWait> wait,
                              engine::Ref<engine::Behaviour> owner, std::function<void()> dress) {
  // The bundles are opened one after another, and one that yields no operation is passed over.
  // Cancelling does not break this loop: the loads run to the end and only the dressing is
  // dropped.
  for (const std::string& bundle : bundles)
    if (auto open = AssetBundles::AssetBundleManager::LoadAssetBundle(bundle))
      co_await engine::KeepWaiting<AssetBundles::ILoadOperation>(*open);
  // A screen closed meanwhile dresses again when it shows.
  engine::Behaviour* alive = owner.Get();
  // The dress callback holds a bare pointer to its owner, so it may run only after this check. A
  // cancelled wait means that a newer request has taken over.
  if (wait->cancelled || !alive || !alive->gameObject()->activeInHierarchy()) co_return;
  // A bundle that would not open has said why; the rig shows the rest rather than wait again.
  wait->opened = true;
  // Runs the original request again while opened is true, which makes WaitForBundles let it
  // through. That call also resets the owner's pointer to this wait; the coroutine's own
  // shared_ptr keeps the object alive for the line after.
  dress();
  wait->opened = false;
}

// True when `bundles` must open first: the bundles' manager (a screen's handler may not be
// enabled yet) opens them and then `dress` runs again for `owner`. Every call cancels the wait
// an earlier one left in `wait`.
bool WaitForBundles(std::vector<std::string> bundles, std::shared_ptr<Korvane::UI::ModelBundleWait>& wait,
                    engine::Behaviour* owner, std::function<void()> dress) {
  // Has to be read before the wait is cancelled and reset below. It is true only when the call
  // comes from inside OpenThenDress's dress callback.
  const bool again = wait && wait->opened;
  if (wait) wait->cancelled = true;
  wait.reset();
  // There is no wait when the list is empty, when this is the repeated request or when no bundle
  // manager exists. For example, {a, b} returns true the first time; on the repeat it returns
  // false even if b is still listed because it would not open, so the request cannot circle for
  // ever.
  AssetBundles::AssetBundleManager* keeper =
      again || bundles.empty() ? nullptr : AssetBundles::AssetBundleManager::instance();
  if (!keeper) return false;
  wait = std::make_shared<Korvane::UI::ModelBundleWait>();
  // The coroutine shares the wait object with the owner: the owner cancels through it, and the
  // coroutine marks the repeated run through it.
  keeper->StartCoroutine(OpenThenDress(std::move(bundles), wait, engine::Ref<engine::Behaviour>(owner), std::move(dress)));
  return true;
}

}  // namespace

// ---- the market's character ------------------------------------------------------------------

void MarketCharacterPreviewHandler::DeclareFields(engine::Fields<MarketCharacterPreviewHandler>& f) {
  f.Field("renderTextureConsumer", &MarketCharacterPreviewHandler::renderTextureConsumer)
      .Field("rotationGestureHandler", &MarketCharacterPreviewHandler::rotationGestureHandler)
      .Field("zoomToggle", &MarketCharacterPreviewHandler::zoomToggle)
      .Field("defaultCameraLocalPosition", &MarketCharacterPreviewHandler::defaultCameraLocalPosition)
      .Field("headCameraLocalPosition", &MarketCharacterPreviewHandler::headCameraLocalPosition)
      .Field("bodyCameraLocalPosition", &MarketCharacterPreviewHandler::bodyCameraLocalPosition)
      .Field("cameraRotationX", &MarketCharacterPreviewHandler::cameraRotationX)
      .Field("defaultFOV", &MarketCharacterPreviewHandler::defaultFOV)
      .Field("zoomFov", &MarketCharacterPreviewHandler::zoomFov)
      .Field("previewType", &MarketCharacterPreviewHandler::previewType);
}

// The item getters give the previewed item if one is set, else what the player has, so one
// tried-on piece appears together with the rest of loadout 0.
const WeaponItem* MarketCharacterPreviewHandler::weaponItem() const {
  return weaponItem_ ? weaponItem_ : PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::PrimaryWeapon);
}
const HelmetItem* MarketCharacterPreviewHandler::helmetItem() const {
  return helmetItem_ ? helmetItem_ : PlayerDataManager::GetEquippedHelmet(0);
}
const VestItem* MarketCharacterPreviewHandler::vestItem() const {
  return vestItem_ ? vestItem_ : PlayerDataManager::GetEquippedVest(0);
}
const BagItem* MarketCharacterPreviewHandler::bagItem() const {
  return bagItem_ ? bagItem_ : PlayerDataManager::GetEquippedBag(0);
}
const SkinItem* MarketCharacterPreviewHandler::skinItem() const {
  return skinItem_ ? skinItem_ : PlayerDataManager::GetEquippedSkin(0);
}
// Full skins fall back to the first one the player is allowed, not to a loadout slot; with none
// allowed the result is null.
const FullSkinItem* MarketCharacterPreviewHandler::fullSkinItem() const {
  return fullSkinItem_ ? fullSkinItem_ : FirstOf(PlayerDataManager::GetAllowedFullSkinItems());
}

// Looked up afresh on each call and null when the market or its rig is gone, so callers must check
// the result.
CharacterPreviewManager* MarketCharacterPreviewHandler::rig() const {
  MarketPreviewManager* market = MarketPreviewManager::instance();
  return market ? market->characterPreviewManager.Get() : nullptr;
}

void MarketCharacterPreviewHandler::Awake() {
  if (!isInital) EnableCharacterPreviewManager();
}

// Uses the rig already in the market's slot if there is one, and sets it up for this page in
// either case. isInital turns true only when this handler made the rig itself.
void MarketCharacterPreviewHandler::EnableCharacterPreviewManager() {
  MarketPreviewManager* market = MarketPreviewManager::instance();
  if (!market) return;
  if (!market->characterPreviewManager.Get() && Make(market->characterPreviewManager)) isInital = true;
  if (CharacterPreviewManager* r = market->characterPreviewManager.Get()) SetUpRig(r, false);
}

// The rig must not be null. typeFirst decides whether the character type is set before or after
// the preview body: the market passes false, the battle pass true. The camera is placed before the
// rig is shown, and the dressing comes last because it needs the type to choose the models.
void MarketCharacterPreviewHandler::SetUpRig(CharacterPreviewManager* r, bool typeFirst) {
  Bind(r, renderTextureConsumer.Get(), rotationGestureHandler.Get());
  if (typeFirst) r->SetCharacterType(PlayerDataManager::GetCharacterType());
  r->SetCharacterPreview();
  if (!typeFirst) r->SetCharacterType(PlayerDataManager::GetCharacterType());
  r->SetCameraLocalPosition(defaultCameraLocalPosition);
  r->SetCameraRotation(cameraRotationX);
  Show(r);
  RefreshCharacterPreview();
}

void MarketCharacterPreviewHandler::DisableCharacterPreviewManager() {
  if (MarketPreviewManager* market = MarketPreviewManager::instance()) TearDown(market->characterPreviewManager);
}

// The callback holds a Ref instead of the bare this pointer, so a toggle that outlives the handler
// does nothing.
void MarketCharacterPreviewHandler::Start() {
  if (engine::Toggle* toggle = zoomToggle.Get()) {
    engine::Ref<MarketCharacterPreviewHandler> self(this);
    zoomToken_ = toggle->onValueChanged.Subscribe([self](bool on) {
      if (MarketCharacterPreviewHandler* alive = self.Get()) alive->Zoom(on);
    });
  }
}

// Zooming out restores both the field of view and the default position. Zooming in always narrows
// or widens to zoomFov, but moves the camera only for body and head; for other preview types it
// stays where it was.
void MarketCharacterPreviewHandler::Zoom(bool zoomed) {
  CharacterPreviewManager* r = rig();
  if (!r) return;
  if (!zoomed) {
    r->SetCameraFieldOfView(defaultFOV);
    r->SetCameraLocalPosition(defaultCameraLocalPosition);
    return;
  }
  r->SetCameraFieldOfView(zoomFov);
  if (previewType == PreviewType::body) r->SetCameraLocalPosition(bodyCameraLocalPosition);
  else if (previewType == PreviewType::head) r->SetCameraLocalPosition(headCameraLocalPosition);
}

// Dresses the rig from the getters. Without a rig it only raises isPreviewCallback, and Update
// repeats the call once a rig is there.
void MarketCharacterPreviewHandler::RefreshCharacterPreview() {
  CharacterPreviewManager* r = rig();
  if (!r) {
    isPreviewCallback = true;
    return;
  }
  // The repeated call reads the getters again, so it dresses what is selected when the bundles
  // have opened.
  if (WaitForBundles(UnopenedModels(*r, weaponItem(), {helmetItem(), vestItem(), bagItem(), skinItem(), fullSkinItem()}),
                     modelWait_, this, [this] { RefreshCharacterPreview(); }))
    return;
  // Comes after the wait, so a request that has to open bundles first announces its start once, on
  // the run that really dresses.
  if (onPreviewStart) onPreviewStart();
  // With neither a previewed nor an equipped primary weapon this step is skipped and the rig's
  // weapon is left as it is.
  if (const WeaponItem* weapon = weaponItem()) r->SetWeapon(weapon, weapon->GetDefaultWeaponAttachmentItems(), &kNoEnhancements, 0, false);
  r->SetEquipments({helmetItem(), 0}, {vestItem(), 0}, {bagItem(), 0}, {skinItem(), 0}, {fullSkinItem(), 0}, onPreviewLoaded,
                   false);
  r->SetEmotionPreview(emotionItem);
  r->ForceUpdate();
}

// The flag is cleared after the refresh. That loses no request, because the refresh raises it only
// when there is no rig, and the rig was checked just before.
void MarketCharacterPreviewHandler::Update() {
  if (isPreviewCallback && rig()) {
    RefreshCharacterPreview();
    isPreviewCallback = false;
  }
}

// Replaces the whole preview: everything tried on before is dropped, so an empty list shows the
// player's own equipment again.
void MarketCharacterPreviewHandler::SetEquipItem(const std::vector<const ItemSystem::Item*>& items) {
  weaponItem_ = nullptr, helmetItem_ = nullptr, vestItem_ = nullptr, bagItem_ = nullptr, skinItem_ = nullptr;
  fullSkinItem_ = nullptr, emotionItem = nullptr;
  previewType = PreviewType::Other;
  // Of two items of one kind the later wins. Only helmets and vests set the preview type, and the
  // last of them decides: helmet then vest ends as body, while helmet then bag stays head.
  for (const ItemSystem::Item* item : items) {
    if (!item) continue;
    if (const auto* helmet = dynamic_cast<const HelmetItem*>(item)) helmetItem_ = helmet, previewType = PreviewType::head;
    else if (const auto* vest = dynamic_cast<const VestItem*>(item)) vestItem_ = vest, previewType = PreviewType::body;
    else if (const auto* bag = dynamic_cast<const BagItem*>(item)) bagItem_ = bag;
    else if (const auto* skin = dynamic_cast<const SkinItem*>(item)) skinItem_ = skin;
    else if (const auto* fullSkin = dynamic_cast<const FullSkinItem*>(item)) fullSkinItem_ = fullSkin;
    else if (const auto* weapon = dynamic_cast<const WeaponItem*>(item)) weaponItem_ = weapon;
    else if (const auto* emote = dynamic_cast<const EmotionItem*>(item)) emotionItem = emote;
  }
  RefreshCharacterPreview();
}

// The overloads for a single item replace just their own kind and keep the other pieces already
// tried on. Null brings that kind back to the player's own item. The camera does not move here;
// previewType is read at the next Zoom.
void MarketCharacterPreviewHandler::SetEquipItem(const HelmetItem* item) {
  helmetItem_ = item, previewType = PreviewType::head;
  RefreshCharacterPreview();
}
void MarketCharacterPreviewHandler::SetEquipItem(const VestItem* item) {
  vestItem_ = item, previewType = PreviewType::body;
  RefreshCharacterPreview();
}
void MarketCharacterPreviewHandler::SetEquipItem(const BagItem* item) {
  bagItem_ = item, previewType = PreviewType::Other;
  RefreshCharacterPreview();
}
void MarketCharacterPreviewHandler::SetEquipItem(const SkinItem* item) {
  skinItem_ = item, previewType = PreviewType::Other;
  RefreshCharacterPreview();
}
void MarketCharacterPreviewHandler::SetEquipItem(const FullSkinItem* item) {
  fullSkinItem_ = item, previewType = PreviewType::Other;
  RefreshCharacterPreview();
}

// Only clears the fields; the rig keeps its look until the next refresh.
void MarketCharacterPreviewHandler::ResetCharacterPreviewItem() {
  emotionItem = nullptr, skinItem_ = nullptr, weaponItem_ = nullptr, helmetItem_ = nullptr, vestItem_ = nullptr;
  bagItem_ = nullptr;
}

void MarketCharacterPreviewHandler::OnDisable() {
  DisableCharacterPreviewManager();
  // A previewed full skin stays for the next opening; everything else is the player's again.
  ResetCharacterPreviewItem();
  // Drops a retry still pending from this showing, so that Update does not act on it after the
  // page has opened again.
  isPreviewCallback = false;
}

// ---- the market's weapons ----------------------------------------------------------------------

void MarketWeaponPreviewHandler::DeclareFields(engine::Fields<MarketWeaponPreviewHandler>& f) {
  f.Field("cameraLocalPosition", &MarketWeaponPreviewHandler::cameraLocalPosition)
      .Field("cameraFieldOfView", &MarketWeaponPreviewHandler::cameraFieldOfView)
      .Field("weaponType", &MarketWeaponPreviewHandler::weaponType)
      .Field("isMeleeWeapon", &MarketWeaponPreviewHandler::isMeleeWeapon)
      .Field("renderTextureConsumer", &MarketWeaponPreviewHandler::renderTextureConsumer)
      .Field("rotationGestureHandler", &MarketWeaponPreviewHandler::rotationGestureHandler);
}

void MarketWeaponPreviewHandler::OnEnable() {
  if (isMeleeWeapon) EnableMeleeWeaponPreviewManager();
  else EnableWeaponPreviewManager();
}

// The flag falls first, so that SetWeapon and WaitAndShow no longer take the rig as ready. Only
// the rig of the kind chosen by isMeleeWeapon is destroyed.
void MarketWeaponPreviewHandler::OnDisable() {
  isInitalWeaponPreviewManager = false;
  if (isMeleeWeapon) DisableMeleeWeaponPreviewManager();
  else DisableWeaponPreviewManager();
}

// Gives the address of the slot, not the rig, so that callers can fill it or tear it down. The
// result is null without a market, and the slot it points to may be empty.
engine::Ref<SelectWeaponPreviewManager>* MarketWeaponPreviewHandler::gunSlot() {
  MarketPreviewManager* market = MarketPreviewManager::instance();
  return market ? &market->selectWeaponPreviewManager : nullptr;
}

engine::Ref<MarketMeleeWeaponPreviewManager>* MarketWeaponPreviewHandler::meleeSlot() {
  MarketPreviewManager* market = MarketPreviewManager::instance();
  return market ? &market->marketMeleeWeaponPreviewManager : nullptr;
}

void MarketWeaponPreviewHandler::PlaceCamera(SelectWeaponPreviewManager* rig) {
  rig->SetCameraPosition(cameraLocalPosition);
  rig->SetCameraFOV(static_cast<float>(cameraFieldOfView));
}

void MarketWeaponPreviewHandler::PlaceCamera(MarketMeleeWeaponPreviewManager* rig) {
  rig->SetCameraPosition(cameraLocalPosition);
  rig->SetCameraFOV(static_cast<float>(cameraFieldOfView));
}

// Can be called repeatedly: a rig in the slot is kept and only gets its camera placed again. The
// flag is set once a rig exists, and that is what WaitAndShow polls for.
void MarketWeaponPreviewHandler::EnableWeaponPreviewManager() {
  engine::Ref<SelectWeaponPreviewManager>* slot = gunSlot();
  if (!slot) return;
  if (!slot->Get()) Make(*slot);
  SelectWeaponPreviewManager* r = slot->Get();
  if (!r) return;
  PlaceCamera(r);
  isInitalWeaponPreviewManager = true;
  Show(r);
}

void MarketWeaponPreviewHandler::EnableMeleeWeaponPreviewManager() {
  engine::Ref<MarketMeleeWeaponPreviewManager>* slot = meleeSlot();
  if (!slot) return;
  if (!slot->Get()) Make(*slot);
  MarketMeleeWeaponPreviewManager* r = slot->Get();
  if (!r) return;
  PlaceCamera(r);
  isInitalWeaponPreviewManager = true;
  Show(r);
}

void MarketWeaponPreviewHandler::DisableWeaponPreviewManager() {
  if (auto* slot = gunSlot()) TearDown(*slot);
}

void MarketWeaponPreviewHandler::DisableMeleeWeaponPreviewManager() {
  if (auto* slot = meleeSlot()) TearDown(*slot);
}

// Moves the callback out of the field before calling it. It therefore runs once at most, and a
// callback that sets a new onPreviewLoaded does not have it wiped afterwards.
void MarketWeaponPreviewHandler::PreviewLoaded() {
  if (auto loaded = std::exchange(onPreviewLoaded, {})) loaded();
}

// Shows a gun with the given attachments, or with its defaults when the pointer is null. It makes
// the rig itself when needed, so it may be called before OnEnable has done so.
void MarketWeaponPreviewHandler::SetWeapon(const WeaponItem* gun, const Attachments* attachments,
                                           std::function<void()> callback) {
  if (!isInitalWeaponPreviewManager || !gunSlot() || !gunSlot()->Get()) EnableWeaponPreviewManager();
  SelectWeaponPreviewManager* r = gunSlot() ? gunSlot()->Get() : nullptr;
  // The attachments are copied into the callback, since the caller's list may be gone when the
  // bundles have opened. The optional keeps null apart from an empty list, so the repeated call
  // still tells defaults from none.
  if (WaitForBundles(UnopenedModels(r, gun), modelWait_, this,
                     [this, gun, kept = attachments ? std::optional<Attachments>(*attachments) : std::nullopt, callback] {
                       SetWeapon(gun, kept ? &*kept : nullptr, callback);
                     }))
    return;
  // When nothing can be shown, PreviewLoaded is still called, so whoever waits for the end of
  // loading is not left waiting. The callback is moved only here, after the wait above has had its
  // copy.
  if (!r || !gun || !r->SetWeapon(gun, std::move(callback))) return PreviewLoaded();
  // Needs SetWeapon to have succeeded first, because it works on the proxy of the gun then
  // current.
  SetUpShownGun(r, gun, weaponLevel(), attachments);
  Bind(r, renderTextureConsumer.Get(), rotationGestureHandler.Get());
  // A skin in the list also needs its material loaded onto the shown proxy. Without given
  // attachments this step is left out.
  if (attachments)
    if (const WeaponSkinItem* skin = FirstSkin(*attachments))
      if (Korvane::CharacterWeaponProxy* proxy = r->currentWeaponProxy()) proxy->LoadMaterial(skin, true, nullptr);
  PreviewLoaded();
}

// The melee counterpart: it makes the rig if needed, waits for the models of both hands, then
// shows and binds. Without a rig it only reports the end of loading.
void MarketWeaponPreviewHandler::SetWeapon(const MeleeWeaponItem* melee, std::function<void()> callback) {
  if (!isInitalWeaponPreviewManager || !meleeSlot() || !meleeSlot()->Get()) EnableMeleeWeaponPreviewManager();
  MarketMeleeWeaponPreviewManager* r = meleeSlot() ? meleeSlot()->Get() : nullptr;
  if (WaitForBundles(UnopenedModels(r, melee), modelWait_, this, [this, melee, callback] { SetWeapon(melee, callback); }))
    return;
  if (!r) return PreviewLoaded();
  r->SetMeleeWeapon(melee, std::move(callback));
  Bind(r, renderTextureConsumer.Get(), rotationGestureHandler.Get());
  PreviewLoaded();
}

void MarketWeaponPreviewHandler::WaitForWeaponPreviewInital(const ItemSystem::Item* item) {
  // Stops the earlier waiter, so that only the item asked for last appears once the rig is ready.
  if (WaitForWeaponPreviewCor) StopCoroutine(WaitForWeaponPreviewCor);
  WaitForWeaponPreviewCor = {};
  // A closed page has nothing to wait for; its next opening shows its own item.
  if (isActiveAndEnabled()) WaitForWeaponPreviewCor = StartCoroutine(WaitAndShow(item));
}

engine::Routine MarketWeaponPreviewHandler::WaitAndShow(const ItemSystem::Item* item) {
  engine::Debug::Log("WaitForWeaponPreviewInitalCor");
  while (!isInitalWeaponPreviewManager) co_await engine::NextFrame{};
  // An item that is neither a melee weapon nor a gun ends the coroutine without any change to the
  // rig.
  if (const auto* melee = dynamic_cast<const MeleeWeaponItem*>(item)) SetWeapon(melee, nullptr);
  else if (const auto* gun = dynamic_cast<const WeaponItem*>(item)) SetWeapon(gun, nullptr, nullptr);
}

// ---- the hub's character ------------------------------------------------------------------------

namespace Korvane::UI {

void SafeZoneCharacterPreviewHandler::DeclareFields(engine::Fields<SafeZoneCharacterPreviewHandler>& f) {
  f.Field("renderTextureConsumer", &SafeZoneCharacterPreviewHandler::renderTextureConsumer)
      .Field("rotationGestureHandler", &SafeZoneCharacterPreviewHandler::rotationGestureHandler)
      .Field("previewType", &SafeZoneCharacterPreviewHandler::previewType)
      .Field("defaultCameraLocalPosition", &SafeZoneCharacterPreviewHandler::defaultCameraLocalPosition)
      .Field("headCameraLocalPosition", &SafeZoneCharacterPreviewHandler::headCameraLocalPosition)
      .Field("bodyCameraLocalPosition", &SafeZoneCharacterPreviewHandler::bodyCameraLocalPosition)
      .Field("previewerFOV", &SafeZoneCharacterPreviewHandler::previewerFOV)
      .Field("cameraRotationX", &SafeZoneCharacterPreviewHandler::cameraRotationX)
      .Field("enableAdvancedCameraRotation", &SafeZoneCharacterPreviewHandler::enableAdvancedCameraRotation)
      .Field("defaultCameraLocalRotationX", &SafeZoneCharacterPreviewHandler::defaultCameraLocalRotationX)
      .Field("headCameraLocalRotationX", &SafeZoneCharacterPreviewHandler::headCameraLocalRotationX)
      .Field("bodyCameraLocalRotationX", &SafeZoneCharacterPreviewHandler::bodyCameraLocalRotationX);
}

// Unlike the market, the hub falls back to the first allowed helmet and vest instead of the
// equipped ones; bag and skin still come from loadout 0.
const HelmetItem* SafeZoneCharacterPreviewHandler::helmetItem() const {
  return helmetItem_ ? helmetItem_ : FirstOf(PlayerDataManager::GetAllowedHelmetItems());
}
const VestItem* SafeZoneCharacterPreviewHandler::vestItem() const {
  return vestItem_ ? vestItem_ : FirstOf(PlayerDataManager::GetAllowedVestItems());
}
const BagItem* SafeZoneCharacterPreviewHandler::bagItem() const {
  return bagItem_ ? bagItem_ : PlayerDataManager::GetEquippedBag(0);
}
const SkinItem* SafeZoneCharacterPreviewHandler::skinItem() const {
  return skinItem_ ? skinItem_ : PlayerDataManager::GetEquippedSkin(0);
}
const FullSkinItem* SafeZoneCharacterPreviewHandler::fullSkinItem() const {
  return fullSkinItem_ ? fullSkinItem_ : FirstOf(PlayerDataManager::GetAllowedFullSkinItems());
}

CharacterPreviewManager* SafeZoneCharacterPreviewHandler::rig() const {
  SafeZonePreviewDataCenter* hub = SafeZonePreviewDataCenter::instance();
  return hub ? hub->characterPreviewManager.Get() : nullptr;
}

void SafeZoneCharacterPreviewHandler::OnEnable() {
  SafeZonePreviewDataCenter* hub = SafeZonePreviewDataCenter::instance();
  if (hub && !hub->characterPreviewManager.Get()) {
    // Make has already stored the rig in the hub's slot, so the camera methods below, which look
    // it up through rig(), reach the new one. Without a previewerFOV the rig keeps its own field
    // of view.
    if (CharacterPreviewManager* r = Make(hub->characterPreviewManager)) {
      Bind(r, renderTextureConsumer.Get(), rotationGestureHandler.Get());
      r->SetCharacterPreview();
      r->SetCharacterType(PlayerDataManager::GetCharacterType());
      RefreshCameraLocalPosition();
      RefreshCameraLocalRotation();
      if (PreviewerAspectRatioFOV* fov = previewerFOV.Get()) r->SetCameraFieldOfView(fov->currentFOV);
    }
  } else if (hub) {
    // A rig another page made shows in this page's image too.
    Bind(rig(), renderTextureConsumer.Get(), rotationGestureHandler.Get());
  }
  Show(rig());
  // Also correct without a rig: the request is then kept in isPreviewCallback for Update.
  RefreshCharacterPreview();
}

void SafeZoneCharacterPreviewHandler::OnDisable() {
  if (SafeZonePreviewDataCenter* hub = SafeZonePreviewDataCenter::instance()) TearDown(hub->characterPreviewManager);
}

void SafeZoneCharacterPreviewHandler::Update() {
  if (isPreviewCallback && rig()) {
    RefreshCharacterPreview();
    isPreviewCallback = false;
  }
}

// Moves the camera at once, whereas the market waits for the zoom toggle. Without a rig only the
// type is stored, and OnEnable applies it to the rig it makes.
void SafeZoneCharacterPreviewHandler::SetPreviewType(PreviewType type) {
  previewType = type;
  RefreshCameraLocalPosition();
  RefreshCameraLocalRotation();
}

void SafeZoneCharacterPreviewHandler::RefreshCameraLocalPosition() {
  CharacterPreviewManager* r = rig();
  if (!r) return;
  // Also the position used for a type outside the three cases: the error is logged and the camera
  // goes to the rig's origin.
  engine::Vector3 position{0, 0, 0};
  switch (previewType) {
    case PreviewType::head: position = headCameraLocalPosition; break;
    case PreviewType::body: position = bodyCameraLocalPosition; break;
    case PreviewType::Other: position = defaultCameraLocalPosition; break;
    default: engine::Debug::LogError("not setup previewType" + std::to_string(static_cast<int32_t>(previewType))); break;
  }
  r->SetCameraLocalPosition(position);
}

void SafeZoneCharacterPreviewHandler::RefreshCameraLocalRotation() {
  CharacterPreviewManager* r = rig();
  if (!r) return;
  // With enableAdvancedCameraRotation off this one pitch serves all types: with cameraRotationX at
  // 10, head, body and Other all get 10. With it on, each type has its own value, and an unknown
  // type logs an error and gets 0.
  float pitch = cameraRotationX;
  if (enableAdvancedCameraRotation) {
    switch (previewType) {
      case PreviewType::head: pitch = headCameraLocalRotationX; break;
      case PreviewType::body: pitch = bodyCameraLocalRotationX; break;
      case PreviewType::Other: pitch = defaultCameraLocalRotationX; break;
      default:
        engine::Debug::LogError("not setup previewType" + std::to_string(static_cast<int32_t>(previewType)));
        pitch = 0;
        break;
    }
  }
  r->SetCameraRotation(pitch);
}

void SafeZoneCharacterPreviewHandler::RefreshCharacterPreview() {
  CharacterPreviewManager* r = rig();
  if (!r) {
    isPreviewCallback = true;
    return;
  }
  // Read once, so that the bundle check and the dressing work with the same weapon.
  const WeaponItem* held = PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::PrimaryWeapon);
  if (WaitForBundles(UnopenedModels(*r, held, {helmetItem(), vestItem(), bagItem(), skinItem(), fullSkinItem()}), modelWait_,
                     this, [this] { RefreshCharacterPreview(); }))
    return;
  if (const WeaponItem* weapon = held) {
    // A local that is passed by address below, so it must live until SetWeapon has returned.
    const std::vector<const EnhancementItem*> enhancements = PlayerDataManager::GetAllowedEnhancementItems();
    // Shows the attachments mounted in loadout 0. If there is no record of them the list is empty
    // and the weapon appears bare, not with its defaults as in the market.
    r->SetWeapon(weapon,
                 PlayerDataManager::GetEquippedWeaponAttachmentItems(0, weapon).value_or(std::vector<const WeaponAttachmentItem*>{}),
                 &enhancements, 0, false);
  }
  r->SetEquipments({helmetItem(), 0}, {vestItem(), 0}, {bagItem(), 0}, {skinItem(), 0}, {fullSkinItem(), 0}, nullptr, false);
  r->ForceUpdate();
}

// Lets the hub try on one piece at a time: the setters call this before they store theirs, so an
// earlier piece never stays on beside the new one. It does not refresh the rig.
void SafeZoneCharacterPreviewHandler::ClearItems() {
  helmetItem_ = nullptr, vestItem_ = nullptr, bagItem_ = nullptr, skinItem_ = nullptr, fullSkinItem_ = nullptr;
}

void SafeZoneCharacterPreviewHandler::SetEquipItem(const HelmetItem* item) {
  ClearItems();
  helmetItem_ = item;
  RefreshCharacterPreview();
}

void SafeZoneCharacterPreviewHandler::SetEquipItem(const VestItem* item) {
  engine::Debug::Log("Preview vestItem" + (item ? item->itemName() : std::string()));
  ClearItems();
  vestItem_ = item;
  RefreshCharacterPreview();
}

void SafeZoneCharacterPreviewHandler::SetEquipItem(const FullSkinItem* item) {
  engine::Debug::Log("Preview fullSkinItem" + (item ? item->itemName() : std::string()));
  ClearItems();
  fullSkinItem_ = item;
  RefreshCharacterPreview();
}

void SafeZoneCharacterPreviewHandler::SetEquipItem(const SkinItem* item) {
  engine::Debug::Log("Preview skin Item" + (item ? item->itemName() : std::string()));
  ClearItems();
  skinItem_ = item;
  RefreshCharacterPreview();
}

void SafeZoneCharacterPreviewHandler::SetEquipItem(const BagItem* item) {
  engine::Debug::Log("Preview bag Item" + (item ? item->itemName() : std::string()));
  ClearItems();
  bagItem_ = item;
  RefreshCharacterPreview();
}

// An item of another kind, or null, matches no cast and leaves everything cleared, so the rig goes
// back to the fallback outfit.
void SafeZoneCharacterPreviewHandler::SetEquipItem(const ItemSystem::Item* item) {
  ClearItems();
  if (const auto* vest = dynamic_cast<const VestItem*>(item)) vestItem_ = vest;
  else if (const auto* helmet = dynamic_cast<const HelmetItem*>(item)) helmetItem_ = helmet;
  else if (const auto* fullSkin = dynamic_cast<const FullSkinItem*>(item)) fullSkinItem_ = fullSkin;
  else if (const auto* skin = dynamic_cast<const SkinItem*>(item)) skinItem_ = skin;
  else if (const auto* bag = dynamic_cast<const BagItem*>(item)) bagItem_ = bag;
  RefreshCharacterPreview();
}

// ---- the hub's melee weapon ---------------------------------------------------------------------

void MeleeWeaponPreviewHandler::DeclareFields(engine::Fields<MeleeWeaponPreviewHandler>& f) {
  f.Field("cameraLocalPosition", &MeleeWeaponPreviewHandler::cameraLocalPosition)
      .Field("cameraFieldOfView", &MeleeWeaponPreviewHandler::cameraFieldOfView)
      .Field("renderTextureConsumer", &MeleeWeaponPreviewHandler::renderTextureConsumer)
      .Field("rotationGestureHandler", &MeleeWeaponPreviewHandler::rotationGestureHandler);
}

// Subscribes before the rig is made, and OnDisable removes the same handler, so weapon events
// reach this page only while it is enabled.
void MeleeWeaponPreviewHandler::OnEnable() {
  EquipmentSetting::EquipmentEventManager::OnMeleeWeaponPreview().Add(this, &MeleeWeaponPreviewHandler::SetMeleeWeapon);
  SafeZonePreviewDataCenter* hub = SafeZonePreviewDataCenter::instance();
  if (hub && !hub->meleeWeaponPreviewManager.Get()) {
    if (MarketMeleeWeaponPreviewManager* r = Make(hub->meleeWeaponPreviewManager)) {
      r->SetCameraPosition(cameraLocalPosition);
      r->SetCameraFOV(static_cast<float>(cameraFieldOfView));
      isInitalWeaponPreviewManager = true;
    }
  }
  if (hub) Show(hub->meleeWeaponPreviewManager.Get());
}

void MeleeWeaponPreviewHandler::OnDisable() {
  EquipmentSetting::EquipmentEventManager::OnMeleeWeaponPreview().Remove(this, &MeleeWeaponPreviewHandler::SetMeleeWeapon);
  if (SafeZonePreviewDataCenter* hub = SafeZonePreviewDataCenter::instance()) TearDown(hub->meleeWeaponPreviewManager);
  isInitalWeaponPreviewManager = false;
}

// Shows the weapon at once when the rig is ready; otherwise it starts one coroutine that calls
// back here later. A disabled page starts none, and the request is dropped.
void MeleeWeaponPreviewHandler::SetMeleeWeapon(const MeleeWeaponItem* item) {
  SafeZonePreviewDataCenter* hub = SafeZonePreviewDataCenter::instance();
  MarketMeleeWeaponPreviewManager* r = hub ? hub->meleeWeaponPreviewManager.Get() : nullptr;
  if (isInitalWeaponPreviewManager && r) {
    if (WaitForBundles(UnopenedModels(r, item), modelWait_, this, [this, item] { SetMeleeWeapon(item); })) return;
    r->SetMeleeWeapon(item, nullptr);
    Bind(r, renderTextureConsumer.Get(), rotationGestureHandler.Get());
    return;
  }
  if (WaitForWeaponPreviewCor) StopCoroutine(WaitForWeaponPreviewCor);
  WaitForWeaponPreviewCor = {};
  if (isActiveAndEnabled()) WaitForWeaponPreviewCor = StartCoroutine(WaitAndShow(item));
}

engine::Routine MeleeWeaponPreviewHandler::WaitAndShow(const MeleeWeaponItem* item) {
  // Looks the hub up anew each frame, as it may appear or go during the wait. The loop ends on the
  // same condition that SetMeleeWeapon tests, and nothing runs in between, so that call takes the
  // ready path and does not start another waiter.
  while (true) {
    SafeZonePreviewDataCenter* hub = SafeZonePreviewDataCenter::instance();
    if (isInitalWeaponPreviewManager && hub && hub->meleeWeaponPreviewManager.Get()) break;
    co_await engine::NextFrame{};
  }
  SetMeleeWeapon(item);
}

// ---- the equipment screen's gun -----------------------------------------------------------------

void EquipmentPreviewHandler::DeclareFields(engine::Fields<EquipmentPreviewHandler>& f) {
  f.Field("equipmentPreviewImage", &EquipmentPreviewHandler::equipmentPreviewImage)
      .Field("renderTextureConsumer", &EquipmentPreviewHandler::renderTextureConsumer)
      .Field("rotationGestureHandler", &EquipmentPreviewHandler::rotationGestureHandler)
      .Field("selectorPanel", &EquipmentPreviewHandler::selectorPanel)
      .Field("primaryWeaponFOV", &EquipmentPreviewHandler::primaryWeaponFOV)
      .Field("secondaryWeaponnFOV", &EquipmentPreviewHandler::secondaryWeaponnFOV)
      .Field("useCacheWeapon", &EquipmentPreviewHandler::useCacheWeapon)
      .Field("cacheWeaponDuration", &EquipmentPreviewHandler::cacheWeaponDuration)
      .Field("maxCachedWeapons", &EquipmentPreviewHandler::maxCachedWeapons);
}

// The equipment screen's rig is kept in the inventory as a plain game object, so the component is
// fetched on every call. The result is null without an inventory, a rig or the component.
SelectWeaponPreviewManager* EquipmentPreviewHandler::rig() {
  EquipmentSetting::EquipmentInventory* inventory = EquipmentSetting::EquipmentInventory::instance();
  engine::GameObject* object = inventory ? inventory->selectWeaponPreviewManager() : nullptr;
  return object ? object->GetComponent<SelectWeaponPreviewManager>() : nullptr;
}

// The attachment buttons belong to the selector panel; each getter gives null when the panel or
// the button is not there.
engine::Button* EquipmentPreviewHandler::weaponMuzzleBtn() const {
  return selectorPanel.Get() ? selectorPanel.Get()->weaponMuzzleBtn.Get() : nullptr;
}
engine::Button* EquipmentPreviewHandler::WeaponScopeBtn() const {
  return selectorPanel.Get() ? selectorPanel.Get()->WeaponScopeBtn.Get() : nullptr;
}
engine::Button* EquipmentPreviewHandler::weaponRailBtn() const {
  return selectorPanel.Get() ? selectorPanel.Get()->weaponRailBtn.Get() : nullptr;
}
engine::Button* EquipmentPreviewHandler::weaponSideRailBtn() const {
  return selectorPanel.Get() ? selectorPanel.Get()->weaponSideRailBtn.Get() : nullptr;
}

// Kept for its scale factor, which UpdateWeaponAttachmentButton needs to turn canvas units into
// screen units.
void EquipmentPreviewHandler::Awake() {
  canvas_ = engine::Ref<engine::Canvas>(gameObject()->GetComponentInParent<engine::Canvas>(true));
}

void EquipmentPreviewHandler::OnEnable() {
  EquipmentSetting::EquipmentEventManager::OnWeaponPreview().Add(this, &EquipmentPreviewHandler::SetWeaponPreview);
  EquipmentSetting::EquipmentInventory* inventory = EquipmentSetting::EquipmentInventory::instance();
  // Without an inventory the mode counts as None, which takes the same path as equipment that is
  // not a gun: no rig is made and the attachment buttons are hidden.
  const auto mode = inventory ? inventory->selectEquipmentMode : EquipmentSetting::Enum_EquipmentMode::None;
  if (mode == EquipmentSetting::Enum_EquipmentMode::PrimaryWeapon || mode == EquipmentSetting::Enum_EquipmentMode::SecondaryWeapon)
    EnableWeaponPreviewManager();
  else
    ActiveWeaponAttach(false);
}

void EquipmentPreviewHandler::EnableWeaponPreviewManager() {
  EquipmentSetting::EquipmentInventory* inventory = EquipmentSetting::EquipmentInventory::instance();
  if (!inventory) return;
  SelectWeaponPreviewManager* r = rig();
  if (!r) {
    r = PreviewRigTemplate<SelectWeaponPreviewManager>::Instantiate();
    if (!r) return;
    // Must be stored before anything calls rig(), which finds the rig only through the inventory.
    inventory->SetSelectWeaponPreviewManager(r->gameObject());
    Bind(r, renderTextureConsumer.Get(), rotationGestureHandler.Get());
    r->SetupCache(useCacheWeapon, maxCachedWeapons, cacheWeaponDuration);
    // The choice between the two fields of view is made only when the rig is created; a rig that
    // already exists keeps the one it has.
    const bool primary = inventory->selectEquipmentMode == EquipmentSetting::Enum_EquipmentMode::PrimaryWeapon;
    if (PreviewerAspectRatioFOV* fov = primary ? primaryWeaponFOV.Get() : secondaryWeaponnFOV.Get()) r->SetCameraFOV(fov->currentFOV);
  }
  Show(r);
  _isOnEnableWeapon = true;
  // Comes last because SetWeaponPreview drops a gun that arrives while there is no rig. By now the
  // rig is stored and shown, and OnEnable has subscribed.
  if (auto* hub = EquipmentSetting::EquipmentEventManager::instance()) hub->WeaponPreviewReposene(inventory->currentSelectWeaponItem);
}

// Handles the weapon preview event. The attachments are refreshed from the weapon selected in the
// inventory, not from the argument. Only the drag area is bound again; the picture keeps the
// camera it got when the rig was made.
void EquipmentPreviewHandler::SetWeaponPreview(const WeaponItem* gun) {
  SelectWeaponPreviewManager* r = rig();
  if (!r) return;
  if (WaitForBundles(UnopenedModels(r, gun), modelWait_, this, [this, gun] { SetWeaponPreview(gun); })) return;
  r->SetWeapon(gun, nullptr);
  const EquipmentSetting::EquipmentInventory* inventory = EquipmentSetting::EquipmentInventory::instance();
  r->RefreshEquippedWeaponAttachment(inventory ? inventory->currentSelectWeaponItem : nullptr);
  if (RotationGestureHandler* drag = rotationGestureHandler.Get()) drag->Setup(r->GetCurrentRotator());
}

void EquipmentPreviewHandler::ActiveWeaponAttach(bool active) {
  for (engine::Button* button : {weaponMuzzleBtn(), WeaponScopeBtn(), weaponRailBtn()})
    if (button) SetActive(button->gameObject()->GetComponent<engine::RectTransform>(), active);
}

// Acts only when the state really changes, so repeated calls do not switch the object again.
void EquipmentPreviewHandler::SetActive(engine::RectTransform* target, bool value) {
  if (target && target->gameObject()->activeSelf() != value) target->gameObject()->SetActive(value);
}

// Keeps each attachment button over its point on the gun while the gun is turned. It pauses while
// there is no gun or while an attachment kind is open in the selector panel.
void EquipmentPreviewHandler::LateUpdate() {
  SelectWeaponPreviewManager* r = rig();
  EquipmentSetting::EquipmentSelectorPanel* panel = selectorPanel.Get();
  if (!r || !r->currentWeaponProxy() || (panel && panel->weaponAttachmentMode() != Enum_WeaponAttachment::None)) return;
  const std::pair<Enum_WeaponAttachment, engine::Button*> buttons[] = {
      {Enum_WeaponAttachment::WeaponMuzzleItem, weaponMuzzleBtn()},
      {Enum_WeaponAttachment::WeaponScopeItem, WeaponScopeBtn()},
      {Enum_WeaponAttachment::WeaponRailItem, weaponRailBtn()},
      {Enum_WeaponAttachment::WeaponSideRailItem, weaponSideRailBtn()}};
  for (const auto& [type, button] : buttons) {
    WeaponAttachButtonPoint* point = r->GetAttachButtonPoint(type);
    // A gun without a point for this kind leaves the button where it was; it is not hidden here.
    if (!point || !button) continue;
    UpdateWeaponAttachmentButton(button->gameObject()->GetComponent<engine::RectTransform>(), equipmentPreviewImage.Get(),
                                 r->GetOffscreenCamera(), point->targetPointPos());
  }
}

// Takes the world point to a fraction of the camera's picture and then to the same fraction of the
// image on screen. Say the camera is 800 by 400 pixels and the point falls on (600, 100): the
// fractions are 0.75 and 0.25. An image of 400 by 200 at scale 2, centred on (960, 540), starts at
// (560, 340) and measures 800 by 400, so the button goes to (1160, 440).
void EquipmentPreviewHandler::UpdateWeaponAttachmentButton(engine::RectTransform* button, engine::RectTransform* image,
                                                           engine::Camera* camera, engine::Vector3 worldPoint) {
  if (!button || !image || !camera) return;
  const engine::Vector3 screen = camera->WorldToScreenPoint(worldPoint);
  const float width = static_cast<float>(camera->pixelWidth()), height = static_cast<float>(camera->pixelHeight());
  // Guards the divisions below against a camera whose picture has no size.
  if (width <= 0 || height <= 0) return;
  float vx = screen.x / width, vy = screen.y / height;
  // A point behind the camera has negative depth. Both fractions change sign, which moves a button
  // that would fall inside the image out of it: 0.75 becomes -0.75, and with the left edge at 560
  // and a width of 800 the x is -40.
  if (screen.z < 0) vx = -vx, vy = -vy;
  // The rect is in canvas units while the transform's position is on screen, so size and centre
  // are multiplied by the scale. Without a canvas the factor is 1.
  const float scale = canvas_.Get() ? canvas_.Get()->scaleFactor : 1.0f;
  const engine::Rect rect = image->rect();
  const float w = rect.width * scale, h = rect.height * scale;
  const engine::Vector3 position = image->transform()->position();
  const engine::Vector2 centre = rect.center();
  // The lower left corner of the image. Adding the rect's centre makes this hold for any pivot,
  // not only for an image whose position is its middle.
  const float originX = position.x + centre.x * scale - w / 2, originY = position.y + centre.y * scale - h / 2;
  button->transform()->SetPosition(engine::Vector3{originX + vx * w, originY + vy * h, 0});
}

void EquipmentPreviewHandler::OnDisable() {
  EquipmentSetting::EquipmentEventManager::OnWeaponPreview().Remove(this, &EquipmentPreviewHandler::SetWeaponPreview);
  if (EquipmentSetting::EquipmentInventory* inventory = EquipmentSetting::EquipmentInventory::instance()) {
    if (engine::GameObject* object = inventory->selectWeaponPreviewManager()) {
      object->SetActive(false);
      engine::Object::Destroy(object);
    }
    // Cleared together with the rig, so that rig() gives null at once and the next opening makes a
    // new one.
    inventory->SetSelectWeaponPreviewManager(nullptr);
  }
  _isOnEnableWeapon = false;
}

// ---- the battle pass ----------------------------------------------------------------------------

void BattlePassCharPreviewer::EnableCharacterPreviewManager() {
  // The battle pass keeps its rig in its own field instead of the market's slot, and has the
  // character type set before the body is made.
  if (!previewer.Get() && Make(previewer)) isInital = true;
  if (CharacterPreviewManager* r = previewer.Get()) SetUpRig(r, true);
}

void BattlePassCharPreviewer::DisableCharacterPreviewManager() { TearDown(previewer); }

void BattlePassCharPreviewer::Zoom(bool zoomed) {
  MarketCharacterPreviewHandler::Zoom(zoomed);
  // The label shows what the next press will do: minus while zoomed in, plus while zoomed out. The
  // inherited zoom has moved the camera by then, and a missing toggle or label changes nothing
  // else.
  if (engine::Toggle* toggle = zoomToggle.Get())
    if (auto* label = toggle->gameObject()->GetComponentInChildren<engine::Text>(true)) label->text = zoomed ? "-" : "+";
}

// The first entry for the current weapon kind wins. Null means that no entry fits; PlaceCamera
// then uses the zero position and a field of view of 0.
const BattlePassWeaponPreviewer::CameraSetting* BattlePassWeaponPreviewer::Setting() const {
  for (const CameraSetting& setting : cameraSettings)
    if (setting.weaponType == currentWeaponType) return &setting;
  return nullptr;
}

void BattlePassWeaponPreviewer::PlaceCamera(SelectWeaponPreviewManager* rig) {
  const CameraSetting* setting = Setting();
  rig->SetCameraPosition(setting ? setting->cameraPosition : engine::Vector3{0, 0, 0});
  rig->SetCameraFOV(setting ? setting->cameraFoV : 0.0f);
}

void BattlePassWeaponPreviewer::PlaceCamera(MarketMeleeWeaponPreviewManager* rig) {
  const CameraSetting* setting = Setting();
  rig->SetCameraPosition(setting ? setting->cameraPosition : engine::Vector3{0, 0, 0});
  rig->SetCameraFOV(setting ? setting->cameraFoV : 0.0f);
}

namespace {
// Sorts guns into the two camera kinds: whatever is not a primary weapon counts as secondary, and
// a null gun counts as primary.
BattlePassWeaponPreviewer::WeaponType KindOf(const WeaponItem* gun) {
  return gun && gun->weaponType != Korvane::WeaponType::PrimaryWeapon ? BattlePassWeaponPreviewer::WeaponType::SecondaryWeapon
                                                                      : BattlePassWeaponPreviewer::WeaponType::PrimaryWeapon;
}
}  // namespace

// Rewards of different kinds follow each other on one page: each takes its kind's camera,
// also in a rig made for an earlier reward.
void BattlePassWeaponPreviewer::SetWeapon(const ItemSystem::Item* item) {
  if (const auto* melee = dynamic_cast<const MeleeWeaponItem*>(item)) {
    isMeleeWeapon = true;
    // Set before PlaceCamera, which picks its camera entry by this value; in the other order the
    // weapon would get the camera of the reward shown before it.
    currentWeaponType = WeaponType::MeleeWeapon;
    if (auto* rig = meleeWeaponPreviewer.Get()) PlaceCamera(rig);
    MarketWeaponPreviewHandler::SetWeapon(melee, nullptr);
  } else if (const auto* gun = dynamic_cast<const GenericWeaponItem*>(item)) {
    isMeleeWeapon = false;
    currentWeaponType = KindOf(gun);
    if (auto* rig = weaponPreviewer.Get()) PlaceCamera(rig);
    MarketWeaponPreviewHandler::SetWeapon(gun, nullptr, nullptr);
  }
}

void BattlePassWeaponPreviewer::SetWeaponWithAttachment(const WeaponItem* gun,
                                                        const std::vector<const WeaponAttachmentItem*>& attachments) {
  // As in SetWeapon, the kind must be known before the camera is placed. A null gun takes the
  // primary camera, and the base method then finds nothing to show.
  currentWeaponType = KindOf(gun);
  if (auto* rig = weaponPreviewer.Get()) PlaceCamera(rig);
  // Passing the address of the caller's list is enough, since the base method copies it if it has
  // to wait for bundles.
  MarketWeaponPreviewHandler::SetWeapon(gun, &attachments, nullptr);
}

}  // namespace Korvane::UI

// ---- the hub's gun --------------------------------------------------------------------------------

void SafeZoneWeaponPreviewHandler::DeclareFields(engine::Fields<SafeZoneWeaponPreviewHandler>& f) {
  f.Field("cameraLocalPosition", &SafeZoneWeaponPreviewHandler::cameraLocalPosition)
      .Field("defaultFOV", &SafeZoneWeaponPreviewHandler::defaultFOV)
      .Field("renderTextureConsumer", &SafeZoneWeaponPreviewHandler::renderTextureConsumer)
      .Field("rotationGestureHandler", &SafeZoneWeaponPreviewHandler::rotationGestureHandler)
      .Field("weaponType", &SafeZoneWeaponPreviewHandler::weaponType);
}

void SafeZoneWeaponPreviewHandler::OnEnable() {
  SafeZonePreviewDataCenter* hub = SafeZonePreviewDataCenter::instance();
  if (!hub) return;
  if (!hub->selectWeaponPreviewManager.Get()) {
    engine::Debug::Log("EnableWeaponPreviewManager");
    if (SelectWeaponPreviewManager* r = Make(hub->selectWeaponPreviewManager)) {
      r->SetCameraPosition(cameraLocalPosition);
      r->SetCameraFOV(defaultFOV);
      // Invoked only when this handler made the rig, and before _initialized is set below. A
      // listener that calls SetWeapon while the flag is still false has its gun kept as pending,
      // and it is shown at the end of this method.
      onWeaponPreviewInstantiated.Invoke();
    }
  }
  // A rig another handler made serves this one as well.
  _initialized = hub->selectWeaponPreviewManager.Get() != nullptr;
  ::Show(hub->selectWeaponPreviewManager.Get());
  // Shows the gun that was asked for too early. The field is emptied first, so the same gun is not
  // shown again at the next opening.
  if (_initialized && _defaultWeaponItem) {
    const WeaponItem* pending = _defaultWeaponItem;
    _defaultWeaponItem = nullptr;
    Show(pending, _defaultWeaponItemLevel);
  }
}

void SafeZoneWeaponPreviewHandler::OnDisable() {
  SafeZonePreviewDataCenter* hub = SafeZonePreviewDataCenter::instance();
  if (hub && hub->selectWeaponPreviewManager.Get()) {
    TearDown(hub->selectWeaponPreviewManager);
    _initialized = false;
  }
}

// Before the rig is ready only the last request is kept: gun A at level 1 followed by gun B at
// level 3 shows B at level 3. A null gun at that stage withdraws the pending one.
void SafeZoneWeaponPreviewHandler::SetWeapon(const WeaponItem* gun, uint32_t level) {
  if (!_initialized) {
    _defaultWeaponItem = gun;
    _defaultWeaponItemLevel = level;
    return;
  }
  Show(gun, level);
}

// The steps depend on each other: the rig takes the gun, then the rotator is bound, then the
// default attachments are mounted for the level. If the rig refuses the gun, binding and
// attachments are skipped. This member hides the template of the same name, which is why OnEnable
// writes ::Show for the rig.
void SafeZoneWeaponPreviewHandler::Show(const WeaponItem* gun, uint32_t level) {
  SafeZonePreviewDataCenter* hub = SafeZonePreviewDataCenter::instance();
  SelectWeaponPreviewManager* r = hub ? hub->selectWeaponPreviewManager.Get() : nullptr;
  if (!r || !gun) return;
  if (WaitForBundles(UnopenedModels(r, gun), modelWait_, this, [this, gun, level] { Show(gun, level); })) return;
  if (!r->SetWeapon(gun, nullptr)) return;
  Bind(r, renderTextureConsumer.Get(), rotationGestureHandler.Get());
  SetUpShownGun(r, gun, level, nullptr);
}

// Before the rig is ready the value becomes the default that OnEnable gives to a new rig.
// Afterwards it changes only the living rig, so a rig made at a later opening starts from
// defaultFOV again.
void SafeZoneWeaponPreviewHandler::SetCameraFieldOfView(float value) {
  SafeZonePreviewDataCenter* hub = SafeZonePreviewDataCenter::instance();
  SelectWeaponPreviewManager* r = hub ? hub->selectWeaponPreviewManager.Get() : nullptr;
  if (_initialized && r) r->SetCameraFOV(value);
  else defaultFOV = value;
}

KORVANE_DEFINE_TYPE(MarketCharacterPreviewHandler)
KORVANE_DEFINE_TYPE(MarketWeaponPreviewHandler)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneCharacterPreviewHandler)
KORVANE_DEFINE_TYPE(Korvane::UI::MeleeWeaponPreviewHandler)
KORVANE_DEFINE_TYPE(Korvane::UI::EquipmentPreviewHandler)
KORVANE_DEFINE_TYPE(SafeZoneWeaponPreviewHandler)
KORVANE_DEFINE_TYPE(Korvane::UI::BattlePassCharPreviewer)
KORVANE_DEFINE_TYPE(Korvane::UI::BattlePassWeaponPreviewer)
