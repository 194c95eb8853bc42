/*
 * Drives the preview scenes of the equipment screens: dressed character bodies, guns on a
 * turntable, melee weapons, and the cameras and drag input around them. Rigs are cloned from
 * bundled templates, and the managers forward calls to whichever body or weapon proxy is current,
 * doing nothing when a reference is empty. A body is given a purpose, which picks its animator
 * controller, and is then advanced by explicit steps. The gun rig registers its proxies on first
 * use after each enabling, shows one at a time and can keep recent ones in a timed cache.
 */
#include "ui/equipment/preview_rigs.h"

#include <cmath>
#include <limits>

#include "client/playerdata/player_data_manager.h"
#include "combat/character_generic_weapon.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/bundles/resources_helper.h"
#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/anim/string_hash.h"
#include "engine/render/render_settings.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "engine/routines/routine_waits.h"
#include "ui/equipment/equipment_inventory.h"

namespace Korvane::UI {

// Walks the transform tree, so inactive children are changed too. A null object or a negative
// layer such as -1 leaves the whole tree untouched. Children attached after the call keep whatever
// layer they have.
void SetLayerRecursively(engine::GameObject* object, int layer) {
  if (!object || layer < 0) return;
  object->SetLayer(layer);
  engine::Transform* t = object->transform();
  for (int i = 0; i < t->childCount(); ++i) SetLayerRecursively(t->GetChild(i)->gameObject(), layer);
}

// Returns the rig component inside the loaded template, not a clone of it. A successful lookup is
// remembered, while a failure is not, so each later call tries the bundle again and logs again.
template <class T>
T* PreviewRigTemplate<T>::asset() {
  if (T* held = asset_.Get().Get()) return held;
  const auto loaded = AssetBundles::AssetBundleManager::LoadAsset<engine::TemplateAsset>(kBundle, T::kTemplateName);
  engine::GameObject* root = loaded ? loaded->gameObject.Get() : nullptr;
  // Passing true includes inactive objects, so the rig is found even when its template is stored
  // switched off.
  T* rig = root ? root->GetComponentInChildren<T>(true) : nullptr;
  if (!rig) {
    engine::Debug::LogError(std::string("The template ") + T::kTemplateName + "@" + kBundle +
                            " is not loaded: the preview shows nothing");
    return nullptr;
  }
  asset_.Get() = engine::Ref<T>(rig);
  return rig;
}

// Clones the object that carries the rig component, which need not be the template's root. That is
// why the component can be read straight from the clone's own object afterwards. Callers must
// accept null when the template is not loaded.
template <class T>
T* PreviewRigTemplate<T>::Instantiate() {
  T* templ = asset();
  if (!templ) return nullptr;
  engine::GameObject* made = engine::Object::Instantiate(templ->gameObject());
  if (!made) return nullptr;
  // A clone takes over the active flag of its source, so one made from an inactive template has to
  // be switched on here.
  made->SetActive(true);
  return made->GetComponent<T>();
}

// The member functions are defined in this source file, so other translation units can link only
// against the instantiations listed here. A new rig type needs its own line and a kTemplateName.
template class PreviewRigTemplate<CharacterPreviewManager>;
template class PreviewRigTemplate<SelectWeaponPreviewManager>;
template class PreviewRigTemplate<MarketMeleeWeaponPreviewManager>;

// ---- a body ------------------------------------------------------------------------------------

namespace {

// Loads a controller lazily into the caller's own fields and returns a reference to that field. An
// unassigned reference does not count as an attempt, so one assigned later is still picked up.
const std::shared_ptr<engine::AnimatorController>& LoadController(const PlayerAnimator::ControllerReference& reference,
                                                                  std::shared_ptr<engine::AnimatorController>& held,
                                                                  bool& tried, const std::string& where) {
  if (!tried && reference.assigned()) {
    // Set before loading, so a load that yields nothing is not repeated on every call; the held
    // pointer then simply stays null.
    tried = true;
    held = reference.Load(where, [](const engine::AnimatorController&, const std::string&) { return std::string(); });
  }
  return held;
}

// Hash of the state tag that Step compares with tagHash. A resting state must carry exactly this
// tag in the emotion controller, or emotes are not triggered.
const int32_t kLocomotionTag = engine::StringHash("Locomotion");

}  // namespace

const std::shared_ptr<engine::AnimatorController>& CharacterPreview::characterController() {
  return LoadController(characterPreviewAnimatorController, characterController_, characterControllerTried_,
                        gameObject()->name() + ": CharacterPreview: characterPreviewAnimatorController: ");
}

const std::shared_ptr<engine::AnimatorController>& CharacterPreview::emotionController() {
  return LoadController(emotionPreviewAnimatorController, emotionController_, emotionControllerTried_,
                        gameObject()->name() + ": CharacterPreview: emotionPreviewAnimatorController: ");
}

// Collects the components that sit on the body's own object. Any of them may be missing, and the
// other methods test each reference before use. SetPurpose calls this itself when the animator has
// not been found yet, but SetWeapon and SetEquipments do not.
void CharacterPreview::Init() {
  engine::GameObject* self = gameObject();
  animator_ = engine::Ref<engine::Animator>(self->GetComponent<engine::Animator>());
  stateGroupBlender_ = engine::Ref<CharacterStateGroupBlender>(self->GetComponent<CharacterStateGroupBlender>());
  poseHandler_ = engine::Ref<CharacterPoseHandler>(self->GetComponent<CharacterPoseHandler>());
  equipmentHandler_ = engine::Ref<CharacterEquipmentHandler>(self->GetComponent<CharacterEquipmentHandler>());
  weaponLayerHandler_ = engine::Ref<WeaponLayerHandler>(self->GetComponent<WeaponLayerHandler>());
  // The body's own step drives the blender and the animator.
  if (auto* blender = stateGroupBlender_.Get()) blender->SetEnabled(false);
  if (auto* animator = animator_.Get()) animator->SetEnabled(animatorOnAwake);
}

// Switches the body between its two controllers. Both non-emotion purposes share the character
// controller and differ only in the AllowToInspect parameter. If the wanted controller cannot be
// loaded, the current one stays and the parameters are still set on it.
void CharacterPreview::SetPurpose(PreviewPurpose purpose) {
  purpose_ = purpose;
  const std::shared_ptr<engine::AnimatorController>& controller =
      purpose == PreviewPurpose::EmotionPreview ? emotionController() : characterController();
  if (!animator_.Get()) Init();
  engine::Animator* animator = animator_.Get();
  // Assigning a controller restarts its state machine, so it is done only on a real change. The
  // zero-length update brings the new controller into its first state without advancing time.
  if (animator && controller && animator->runtimeAnimatorController() != controller) {
    animator->SetController(controller);
    animator->Update(0);
  }
  if (animator) {
    // Parameters belong to the running controller, so they are set after the swap; set earlier,
    // they would go to the controller being replaced.
    switch (purpose) {
      case PreviewPurpose::CharacterSelectionPreview: animator->SetBool("AllowToInspect", true); break;
      case PreviewPurpose::CharacterPreview: animator->SetBool("AllowToInspect", false); break;
      case PreviewPurpose::EmotionPreview: animator->SetBool("HasAuthority", true); break;
    }
  }
  // Leaving emotion mode drops the pending emote, so returning to it later does not replay the old
  // one until a new item is given.
  if (purpose != PreviewPurpose::EmotionPreview) emotionItem = nullptr;
}

void CharacterPreview::SetWeapon(const WeaponItem* weapon, const Attachments& attachments,
                                 const Enhancements* enhancements, uint32_t level, int layer,
                                 engine::Transform* probeAnchor, bool async) {
  if (CharacterEquipmentHandler* handler = equipmentHandler_.Get())
    handler->EquipWeapon(weapon, attachments, enhancements, level, characterType, layer, probeAnchor, async, nullptr);
}

// Hands the five slots to the equipment handler for this body's character type. Without a handler
// nothing is dressed and the callback is not called, so callers cannot count on it as a completion
// signal.
void CharacterPreview::SetEquipments(EquippedHelmetItem helmet, EquippedVestItem vest, EquippedBagItem bag,
                                     EquippedSkinItem skin, EquippedFullSkinItem fullSkin, int layer, bool async,
                                     std::function<void()> callback) {
  if (CharacterEquipmentHandler* handler = equipmentHandler_.Get())
    handler->UpdateEquipment(characterType, PieceOf(helmet), PieceOf(vest), PieceOf(bag), PieceOf(skin),
                             PieceOf(fullSkin), layer, nullptr, async, std::move(callback));
}

CharacterWeaponModel* CharacterPreview::currentWeapon() const {
  CharacterEquipmentHandler* handler = equipmentHandler_.Get();
  return handler ? handler->currentWeapon() : nullptr;
}

// Advances the body by one frame in a fixed order: emote trigger, weapon visibility, weapon layer,
// animator, then pose. The trigger comes before the animator update so that it takes effect in the
// same step, and the pose comes last so that it works on this step's blended animation.
void CharacterPreview::Step(float deltaTime) {
  engine::Animator* animator = animator_.Get();
  CharacterEquipmentHandler* handler = equipmentHandler_.Get();
  // Emotion mode is read from the controller actually running, not from purpose_. The extra null
  // test matters because two empty controllers would compare equal and make a body without any
  // controller count as emoting.
  const bool emoting = animator && animator->runtimeAnimatorController() &&
                       animator->runtimeAnimatorController() == emotionController_;
  if (emoting && emotionItem) {
    // Only from rest, so that a playing emote is not started over.
    if (animator->GetCurrentStateSnapshot(0).tagHash == kLocomotionTag && !animator->IsInTransition(0))
      animator->SetTrigger(emotionItem->animatorTriggerHash);
  }
  // The weapon holder is hidden for as long as the emotion controller runs, even between emotes,
  // and shown again on the first step after the switch back.
  if (handler)
    if (engine::Transform* holder = handler->weaponInventoryProxyTransform()) holder->gameObject()->SetActive(!emoting);
  CharacterWeaponModel* weapon = currentWeapon();
  // A cast of a null weapon gives null, so an unarmed body still updates its layers, with no
  // weapon.
  if (WeaponLayerHandler* layers = weaponLayerHandler_.Get())
    layers->UpdateLayer(dynamic_cast<const ISoldierWeapon*>(weapon), std::numeric_limits<float>::infinity());
  if (animator) animator->Update(deltaTime);
  // Value-initialised, so a body without a blender passes a defined default setting to the pose
  // handler.
  CharacterStateGroupSetting setting{};
  if (CharacterStateGroupBlender* blender = stateGroupBlender_.Get()) setting = blender->CalculateBlendedGroupSetting();
  if (CharacterPoseHandler* pose = poseHandler_.Get()) {
    engine::Transform* t = transform();
    // The body looks at a point 20 units ahead and 1.5 up from its origin. Standing at (2, 0, 0)
    // and facing +Z, it aims at (2, 1.5, 20), so the aim turns together with the body.
    const engine::Vector3 target = t->position() + engine::Vector3{0, 1.5f, 0} + t->forward() * 20.0f;
    pose->UpdatePose(target, dynamic_cast<IPoseWeapon*>(weapon), setting);
  }
}

void CharacterPreview::LateUpdate() {
  if (CharacterEquipmentHandler* handler = equipmentHandler_.Get()) handler->UpdateEquipmentMountings();
}

// ---- the character rig -------------------------------------------------------------------------

namespace {

// Every type other than Male and Male2 counts as female here, so a newly added type shows the
// female body unless it is listed.
bool IsMaleBody(CharacterType type) { return type == CharacterType::Male || type == CharacterType::Male2; }

}  // namespace

CharacterPreview* CharacterPreviewManager::activePreview() const {
  return IsMaleBody(characterType) ? characterPreview.Get() : femaleCharacterPreview.Get();
}

// Updates characterType first, because activePreview chooses the body from it. The two bodies are
// toggled even if the type is unchanged, which brings their active flags back in line with the
// field.
void CharacterPreviewManager::SetCharacterType(CharacterType type) {
  const CharacterType previous = characterType;
  characterType = type;
  const bool male = IsMaleBody(type);
  if (CharacterPreview* body = characterPreview.Get()) body->gameObject()->SetActive(male);
  if (CharacterPreview* body = femaleCharacterPreview.Get()) body->gameObject()->SetActive(!male);
  CharacterPreview* active = activePreview();
  if (!active) return;
  if (auto* types = active->gameObject()->GetComponent<CharacterTypeHandler>()) types->SetCharacterType(type);
  // The fade plays only on a real change. Male to Male2 keeps the same body but still counts as a
  // change, so it fades over 0.15 seconds as well.
  if (type == previous || !playAnimationSetCharacterType) return;
  if (engine::Animator* animator = active->animator())
    animator->CrossFadeInFixedTime(engine::StringHash(male ? setCharacterState.fullPath() : setFemaleCharacterState.fullPath()), 0.15f);
}

void CharacterPreviewManager::SetCharacterPreview() {
  if (CharacterPreview* body = activePreview()) body->SetPurpose(PreviewPurpose::CharacterPreview);
}

void CharacterPreviewManager::SetCharacterSelectionPreview() {
  if (CharacterPreview* body = activePreview()) body->SetPurpose(PreviewPurpose::CharacterSelectionPreview);
}

// SetPurpose leaves the emote item alone for this purpose. Nothing plays here: the next Step fires
// the item's trigger once the body is at rest.
void CharacterPreviewManager::SetEmotionPreview(const EmotionItem* item) {
  if (CharacterPreview* body = activePreview()) {
    body->SetPurpose(PreviewPurpose::EmotionPreview);
    body->SetEmotionPreview(item);
  }
}

void CharacterPreviewManager::SetCameraLocalPosition(engine::Vector3 position) {
  if (engine::Camera* camera = offscreenCamera.Get()) camera->transform()->SetLocalPosition(position);
}

void CharacterPreviewManager::SetCameraRotation(float pitch) {
  if (engine::Camera* camera = offscreenCamera.Get()) camera->transform()->SetLocalRotation(engine::Quaternion::Euler(pitch, 0, 0));
}

void CharacterPreviewManager::SetCameraFieldOfView(float fieldOfView) {
  if (engine::Camera* camera = offscreenCamera.Get()) camera->fieldOfView = fieldOfView;
}

void CharacterPreviewManager::SetWeapon(const WeaponItem* weapon, const Attachments& attachments,
                                        const Enhancements* enhancements, uint32_t level, bool async) {
  if (CharacterPreview* body = activePreview())
    body->SetWeapon(weapon, attachments, enhancements, level, PreviewLayers::NameToLayer(PreviewLayers::kCharacterPreviewName),
                    nullptr, async);
}

// Dresses the active body and strips the other, so equipment does not linger on a body that is
// shown again later. Switching the character type does not move equipment across; the caller has
// to dress the new body again.
void CharacterPreviewManager::SetEquipments(EquippedHelmetItem helmet, EquippedVestItem vest, EquippedBagItem bag,
                                            EquippedSkinItem skin, EquippedFullSkinItem fullSkin,
                                            std::function<void()> callback, bool async) {
  CharacterPreview* active = activePreview();
  // If the two references point to one and the same body, the test below on other keeps it from
  // being stripped right after it was dressed.
  CharacterPreview* other = active == characterPreview.Get() ? femaleCharacterPreview.Get() : characterPreview.Get();
  if (active)
    active->SetEquipments(helmet, vest, bag, skin, fullSkin, PreviewLayers::NameToLayer(PreviewLayers::kCharacterPreviewName),
                          async, std::move(callback));
  // Only one body ever wears anything.
  if (other && other != active) other->SetEquipments({}, {}, {}, {}, {}, -1, false, nullptr);
}

void CharacterPreviewManager::ForceUpdate() {
  if (CharacterPreview* body = activePreview()) body->Step(engine::Time::deltaTime());
}

// Returns the controller now running on the male body, whichever body is active. It is null when
// the body, its animator or the controller is absent.
std::shared_ptr<const engine::AnimatorController> CharacterPreviewManager::GetCharacterAnimator() const {
  CharacterPreview* body = characterPreview.Get();
  return body && body->animator() ? body->animator()->runtimeAnimatorController() : nullptr;
}

std::shared_ptr<const engine::AnimatorController> CharacterPreviewManager::GetFemaleCharacterAnimator() const {
  CharacterPreview* body = femaleCharacterPreview.Get();
  return body && body->animator() ? body->animator()->runtimeAnimatorController() : nullptr;
}

// ---- field of view by the screen's shape ---------------------------------------------------------

void PreviewerAspectRatioFOV::UpdateFOV() {
  const float height = static_cast<float>(engine::Screen::height());
  // The casts keep the fraction: 1920 by 1080 gives about 1.78, where integer division would give
  // 1. A zero height yields 0, which the overload rejects, so currentFOV keeps its value.
  UpdateFOV(height > 0 ? static_cast<float>(engine::Screen::width()) / height : 0.0f);
}

// Takes the field of view of the entry with the nearest ratio, without blending between entries.
// For a screen of 1.78 and entries of 1.33 and 2.0 the distances are about 0.45 and 0.22, so the
// second entry is used.
void PreviewerAspectRatioFOV::UpdateFOV(float screenRatio) {
  if (povData.empty() || !std::isfinite(screenRatio) || screenRatio <= 0) return;
  std::size_t best = 0;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < povData.size(); ++i) {
    const float distance = std::fabs(povData[i].ratio - screenRatio);
    // The strict comparison lets the earlier entry win a tie, so the order of povData matters
    // there.
    if (distance < bestDistance) bestDistance = distance, best = i;
  }
  currentFOV = povData[best].fov;
}

}  // namespace Korvane::UI

// ---- a camera bound to an image -------------------------------------------------------------------

void PreviewCamera::Awake() {
  m_Rect_ = engine::Ref<engine::RectTransform>(gameObject()->GetComponent<engine::RectTransform>());
  m_Canvas_ = engine::Ref<engine::Canvas>(gameObject()->GetComponentInParent<engine::Canvas>(true));
  m_Image_ = engine::Ref<engine::RawImage>(gameObject()->GetComponent<engine::RawImage>());
}

// Creates a texture matching the image's size in screen pixels and gives it to both camera and
// image, so what one renders the other shows. The size is taken once per enabling; a later resize
// or canvas scale change has no effect until the object is enabled again.
void PreviewCamera::OnEnable() {
  const engine::Vector2 size = m_Rect_.Get() ? m_Rect_.Get()->sizeDelta : engine::Vector2{0, 0};
  const float scale = m_Canvas_.Get() ? m_Canvas_.Get()->scaleFactor : 1.0f;
  // Rounds down and turns negative or NaN sizes into 0. A width of 400.5 at a scale of 1.5 is
  // 600.75, which becomes 600.
  const auto pixels = [](float value) { return value > 0 ? static_cast<int>(std::floor(value)) : 0; };
  m_CurrentRt_ = std::make_shared<engine::RenderTexture>(pixels(size.x * scale), pixels(size.y * scale), 16,
                                                          engine::RenderTextureFormat::ARGB32);
  m_CurrentRt_->Create();
  if (engine::Camera* camera = m_OffscreenCam.Get()) {
    camera->SetEnabled(true);
    camera->targetTexture = m_CurrentRt_;
  }
  if (engine::RawImage* image = m_Image_.Get()) image->renderTexture = m_CurrentRt_;
}

void PreviewCamera::OnDisable() {
  if (!m_CurrentRt_) return;
  // The camera and the image are detached only if they still hold this texture, so one assigned by
  // other code in the meantime survives. Detaching comes before Release, so neither is left
  // pointing at a released texture.
  if (engine::Camera* camera = m_OffscreenCam.Get())
    if (camera->targetTexture == m_CurrentRt_) camera->targetTexture.reset();
  if (engine::RawImage* image = m_Image_.Get())
    if (image->renderTexture == m_CurrentRt_) image->renderTexture.reset();
  m_CurrentRt_->Release();
  m_CurrentRt_.reset();
}

// ---- drag forwarders ---------------------------------------------------------------------------

bool PreviewDrag::HandlesPointerEvent(engine::PointerEventType type) const {
  // Must list the same events as the switch in OnPointerEvent; a type added to only one of the two
  // is not fully handled.
  return type == engine::PointerEventType::InitializePotentialDrag || type == engine::PointerEventType::Drag ||
         type == engine::PointerEventType::Down || type == engine::PointerEventType::Up;
}

// Turns the turntable by the horizontal drag and suspends its return while the pointer is held
// down. Every Down should be matched by an Up, since that is where the return is enabled again.
void PreviewDrag::OnPointerEvent(engine::PointerEventType type, engine::PointerEventData& data) {
  RotatePlayer* turntable = rotatePlayer.Get();
  switch (type) {
    // Without the threshold, the first small movement already rotates the turntable instead of
    // being swallowed until the drag is long enough.
    case engine::PointerEventType::InitializePotentialDrag: data.useDragThreshold = false; break;
    case engine::PointerEventType::Drag:
      if (turntable) turntable->Rotate(data.delta.x);
      break;
    case engine::PointerEventType::Down:
      if (turntable) turntable->DisableReturn();
      break;
    case engine::PointerEventType::Up:
      if (turntable) turntable->EnableReturn();
      break;
    default: break;
  }
}

bool PreviewDragItem::HandlesPointerEvent(engine::PointerEventType type) const {
  return type == engine::PointerEventType::Drag;
}

// Unlike PreviewDrag, this leaves the drag threshold as it is and has no return to suspend.
void PreviewDragItem::OnPointerEvent(engine::PointerEventType type, engine::PointerEventData& data) {
  if (type == engine::PointerEventType::Drag)
    if (RotateItem* turntable = rotateItem.Get()) turntable->Rotate(data.delta.x);
}

// ---- the gun rig -----------------------------------------------------------------------------------

namespace Korvane::UI {

namespace {

void UnloadUnused() { AssetBundles::ResourcesHelper::UnloadUnusedAssetsAsync(false, false); }

// Collects active proxies only, so the rig must already be switched on when this runs. Null
// content gives an empty list.
template <class TProxy>
std::vector<TProxy*> ActiveProxiesUnder(engine::GameObject* content) {
  std::vector<TProxy*> found;
  if (content) content->GetComponentsInChildren(found, /*includeInactive=*/false);
  return found;
}

}  // namespace

// While the rig is being switched on its children are not active yet: the proxies are
// registered on the first use after each enabling.
void SelectWeaponPreviewManager::OnEnable() { registered_ = false; }

// Does nothing while the rig is inactive and leaves the flag unset, so the next call after
// enabling still registers. The dictionary outlives an enabling, and an entry whose reference no
// longer resolves is replaced by the newly met proxy.
void SelectWeaponPreviewManager::RegisterProxies() {
  if (registered_ || !isActiveAndEnabled()) return;
  registered_ = true;
  weaponProxyList_.clear();
  for (CharacterWeaponProxy* proxy : ActiveProxiesUnder<CharacterWeaponProxy>(WeaponContent.Get())) {
    auto found = weaponProxyDict_.find(proxy->GetID());
    // The first proxy of a gun wins, also over one met in an earlier enabling.
    if (found != weaponProxyDict_.end() && found->second.Get()) continue;
    weaponProxyList_.push_back(proxy);
    weaponProxyDict_[proxy->GetID()] = engine::Ref<CharacterWeaponProxy>(proxy);
  }
}

// The lookup also works while the rig is inactive, using what was registered before. Callers must
// handle null, both for an unknown id and for a proxy that is gone.
CharacterWeaponProxy* SelectWeaponPreviewManager::GetWeaponProxy(uint32_t id) {
  RegisterProxies();
  auto found = weaponProxyDict_.find(id);
  return found == weaponProxyDict_.end() ? nullptr : found->second.Get();
}

// The attach points belong to the gun on show, so they are forgotten here and collected again on
// the next request. Setting currentWeaponProxy_ directly would leave points of the previous gun in
// use.
void SelectWeaponPreviewManager::SetCurrentWeaponProxy(CharacterWeaponProxy* proxy) {
  currentWeaponProxy_ = engine::Ref<CharacterWeaponProxy>(proxy);
  attachButtonPoints_.clear();
  attachButtonPointsFound_ = false;
}

void SelectWeaponPreviewManager::SetCameraPosition(engine::Vector3 position) {
  if (engine::Camera* camera = offscreenCamera.Get()) camera->transform()->SetLocalPosition(position);
}

void SelectWeaponPreviewManager::SetCameraFOV(float value) {
  // Kept as well as applied, because AttachView overrides the camera's value and DefaultView
  // restores it from this field.
  fieldOfView = value;
  if (engine::Camera* camera = offscreenCamera.Get()) camera->fieldOfView = value;
}

// A negative count is treated as 0. The new duration does not touch guns already counting down; it
// applies when a gun is next shown. Going from five cached guns to a count of 3 evicts two at
// once.
void SelectWeaponPreviewManager::SetupCache(bool enabled, int32_t cacheCount, float cacheDuration) {
  useCache = enabled;
  maxCacheCount = cacheCount < 0 ? 0 : cacheCount;
  maxCachedDuration = cacheDuration;
  // A cache told to hold fewer lets go of the surplus now rather than keeping it until it ages.
  while (static_cast<int32_t>(cachedWeapons_.size()) > maxCacheCount) EvictLeastTimeLeft();
}

// Puts away the registered guns and empties the cache, so no timer remains for a gun that has been
// disabled. The rotator is taken from the parent of the first proxy and keeps its old value if
// that parent has none.
void SelectWeaponPreviewManager::ResetWeaponPreviewer() {
  RegisterProxies();
  for (CharacterWeaponProxy* proxy : weaponProxyList_) proxy->Disable(true);
  UnloadUnused();
  if (!weaponProxyList_.empty())
    if (engine::Transform* parent = weaponProxyList_.front()->transform()->parent())
      if (auto* turntable = parent->gameObject()->GetComponent<Rotator>()) rotator = engine::Ref<Rotator>(turntable);
  cachedWeapons_.clear();
}

// The id is taken by value because callers pass the key of the very entry erased here. The entry
// goes even if the proxy cannot be found, so loops that evict until the cache is small enough do
// end.
void SelectWeaponPreviewManager::Evict(uint32_t id) {
  if (CharacterWeaponProxy* proxy = GetWeaponProxy(id)) proxy->Disable(true);
  cachedWeapons_.erase(id);
}

void SelectWeaponPreviewManager::EvictLeastTimeLeft() {
  if (cachedWeapons_.empty()) return;
  // The gun on show is not the one to go while another can.
  const uint32_t shown = currentWeaponProxy_.Get() ? currentWeaponProxy_.Get()->GetID() : 0;
  // This cannot stay at end(): only one entry can match the gun on show, and it is skipped only
  // when there are others. With the shown gun at 2 seconds and others at 5 and 3, the one at 3 is
  // evicted.
  auto least = cachedWeapons_.end();
  for (auto it = cachedWeapons_.begin(); it != cachedWeapons_.end(); ++it) {
    if (it->first == shown && cachedWeapons_.size() > 1) continue;
    if (least == cachedWeapons_.end() || it->second < least->second) least = it;
  }
  Evict(least->first);
}

// Puts the previous gun away, then shows the requested one. The previous gun is disabled before
// the lookup, so choosing the same gun again disables and re-enables it. Returns false for a null
// item or an id without a proxy; the rig is then reset and the callback is not called.
bool SelectWeaponPreviewManager::SetWeapon(const WeaponItem* weaponItem, std::function<void()> callback) {
  if (CharacterWeaponProxy* shown = currentWeaponProxy_.Get()) {
    shown->Disable(!useCache);
    if (!useCache) UnloadUnused();
  }
  CharacterWeaponProxy* proxy = weaponItem ? GetWeaponProxy(weaponItem->GetID()) : nullptr;
  if (!proxy) {
    ResetWeaponPreviewer();
    return false;
  }
  proxy->Enable(true, std::move(callback));
  SetCurrentWeaponProxy(proxy);
  if (useCache) {
    const uint32_t id = proxy->GetID();
    auto cached = cachedWeapons_.find(id);
    if (cached != cachedWeapons_.end()) {
      // Choosing a cached gun again restores its full time rather than continuing the old
      // countdown.
      cached->second = maxCachedDuration;
    } else {
      // Makes room before inserting, so the new gun cannot be its own victim. With a limit of 2
      // and guns at 4 and 9 seconds, a third choice evicts the one at 4. The emptiness test
      // protects the dereference of least below when the limit is 0.
      if (static_cast<int32_t>(cachedWeapons_.size()) >= maxCacheCount && !cachedWeapons_.empty()) {
        auto least = cachedWeapons_.begin();
        for (auto it = cachedWeapons_.begin(); it != cachedWeapons_.end(); ++it)
          if (it->second < least->second) least = it;
        Evict(least->first);
      }
      cachedWeapons_[id] = maxCachedDuration;
    }
  }
  // Needs the current proxy to be set already, since the turntable is found through that proxy's
  // parent.
  TurnRotator();
  SetLayerRecursively(proxy->gameObject(), gameObject()->layer());
  return true;
}

// If the new gun's parent has no Rotator, the earlier one is kept, and it is that one which is
// reset.
void SelectWeaponPreviewManager::TurnRotator() {
  CharacterWeaponProxy* proxy = currentWeaponProxy_.Get();
  engine::Transform* parent = proxy ? proxy->transform()->parent() : nullptr;
  if (auto* turntable = parent ? parent->gameObject()->GetComponent<Rotator>() : nullptr) rotator = engine::Ref<Rotator>(turntable);
  ResetRotator();
}

void SelectWeaponPreviewManager::ResetRotator() {
  if (Rotator* turntable = rotator.Get()) turntable->transform()->SetRotation(engine::Quaternion::Euler(90, 0, 90));
}

// Counts down the cached guns that are not on show and evicts those that run out. The gun on show
// keeps its time, so its countdown starts once another replaces it. With a duration of 10 and
// steps of 0.02, a gun lasts about 500 updates after that.
void SelectWeaponPreviewManager::Update() {
  if (!useCache || cachedWeapons_.empty()) return;
  const uint32_t shown = currentWeaponProxy_.Get() ? currentWeaponProxy_.Get()->GetID() : 0;
  const float dt = engine::Time::deltaTime();
  std::vector<uint32_t> expired;
  for (auto& [id, remaining] : cachedWeapons_) {
    if (currentWeaponProxy_.Get() && id == shown) continue;
    remaining -= dt;
    // Ids are gathered first because Evict erases from the map, which would invalidate the
    // iterator of this loop.
    if (remaining <= 0) expired.push_back(id);
  }
  for (uint32_t id : expired) Evict(id);
}

// Applies level, attachments, enhancements and skin to the model on show without changing guns.
// The level and attachments are those of weaponItem, while the skin is looked up for the
// inventory's selected weapon.
void SelectWeaponPreviewManager::RefreshEquippedWeaponAttachment(const WeaponItem* weaponItem) {
  CharacterWeaponProxy* proxy = currentWeaponProxy_.Get();
  CharacterWeaponModel* gun = proxy ? proxy->weapon() : nullptr;
  if (!gun || !weaponItem) return;
  const EquipmentSetting::EquipmentInventory* inventory = EquipmentSetting::EquipmentInventory::instance();
  const WeaponItem* selected = inventory ? inventory->currentSelectWeaponItem : nullptr;
  const WeaponSkinItem* skin = nullptr;
  if (auto equipped = PlayerDataManager::GetEquippedWeaponAttachmentItems(0, selected))
    for (const WeaponAttachmentItem* item : *equipped)
      if ((skin = dynamic_cast<const WeaponSkinItem*>(item))) break;
  const std::vector<const EnhancementItem*> enhancements = PlayerDataManager::GetAllowedEnhancementItems();
  gun->SetupWeaponAttachment(PlayerDataManager::GetItemLevel(weaponItem->GetID()),
                             PlayerDataManager::GetEquippedWeaponAttachmentItems(0, weaponItem).value_or(
                                 std::vector<const WeaponAttachmentItem*>{}),
                             &enhancements);
  proxy->LoadMaterial(skin, true, nullptr);
}

// Returns a reference to the cached list, which the next change of gun clears, so callers should
// not hold on to it or its pointers across SetWeapon.
const std::vector<WeaponAttachButtonPoint*>& SelectWeaponPreviewManager::GetAllAttachButtonPoint() {
  if (!attachButtonPointsFound_) {
    attachButtonPoints_.clear();
    if (CharacterWeaponProxy* proxy = currentWeaponProxy_.Get())
      proxy->gameObject()->GetComponentsInChildren(attachButtonPoints_, /*includeInactive=*/true);
    // Marked as found only when there was a gun to search; an empty result without one must not be
    // cached, or the points would stay missing.
    attachButtonPointsFound_ = currentWeaponProxy_.Get() != nullptr;
  }
  return attachButtonPoints_;
}

WeaponAttachButtonPoint* SelectWeaponPreviewManager::GetAttachButtonPoint(Enum_WeaponAttachment type) {
  for (WeaponAttachButtonPoint* point : GetAllAttachButtonPoint())
    if (point->attachmentType == type) return point;
  return nullptr;
}

// Aims the camera at the first point of the given type. The view stays as it is for None, for
// values above 4, without a current gun, or when the gun has no such point.
void SelectWeaponPreviewManager::SetAttachCameraView(Enum_WeaponAttachment type) {
  if (type == Enum_WeaponAttachment::None || static_cast<int32_t>(type) > 4) return;
  CharacterWeaponProxy* proxy = currentWeaponProxy_.Get();
  if (!proxy) return;
  std::vector<WeaponAttachButtonPoint*> points;
  proxy->gameObject()->GetComponentsInChildren(points, /*includeInactive=*/true);
  for (WeaponAttachButtonPoint* point : points) {
    if (point->attachmentType != type) continue;
    // Both views write the camera's rotation every frame, so the running one is stopped first;
    // otherwise the two would overwrite each other.
    if (attachCameraCor_) StopCoroutine(attachCameraCor_);
    attachCameraCor_ = StartCoroutine(AttachView(engine::Ref<WeaponAttachButtonPoint>(point)));
    return;
  }
}

void SelectWeaponPreviewManager::ResetCameraToDefault() {
  if (attachCameraCor_) StopCoroutine(attachCameraCor_);
  attachCameraCor_ = StartCoroutine(DefaultView());
}

// Sets the field of view once, then turns the camera towards the point each frame, so it follows a
// point that moves with the turntable. The loop has no exit of its own and relies on
// StopCoroutine. The references are resolved anew each frame because the camera or the point may
// vanish between frames.
engine::Routine SelectWeaponPreviewManager::AttachView(engine::Ref<WeaponAttachButtonPoint> point) {
  if (engine::Camera* camera = offscreenCamera.Get(); camera && point.Get())
    camera->fieldOfView = static_cast<float>(point.Get()->fieldOfView);
  while (true) {
    engine::Camera* camera = offscreenCamera.Get();
    WeaponAttachButtonPoint* target = point.Get();
    if (camera && target) {
      const engine::Vector3 look = target->targetPointPos() - camera->transform()->position();
      // A zero vector has no direction to look in, so a camera exactly on the target keeps its
      // rotation.
      if (look.sqrMagnitude() > 0) camera->transform()->SetRotation(engine::Quaternion::LookRotation(look));
    }
    co_await engine::NextFrame{};
  }
}

// Restores the field of view last given to SetCameraFOV and holds the camera at the identity world
// rotation until another view replaces this routine. A rotation set from elsewhere lasts no longer
// than a frame meanwhile.
engine::Routine SelectWeaponPreviewManager::DefaultView() {
  if (engine::Camera* camera = offscreenCamera.Get()) camera->fieldOfView = fieldOfView;
  while (true) {
    if (engine::Camera* camera = offscreenCamera.Get()) camera->transform()->SetRotation(engine::Quaternion::identity);
    co_await engine::NextFrame{};
  }
}

// ---- the melee rig ---------------------------------------------------------------------------------

void MarketMeleeWeaponPreviewManager::OnEnable() { registered_ = false; }

// The list is rebuilt in full after each enabling. Several proxies with the same id are all kept,
// which SetMeleeWeapon depends on.
void MarketMeleeWeaponPreviewManager::RegisterProxies() {
  if (registered_ || !isActiveAndEnabled()) return;
  registered_ = true;
  weaponProxyList_ = ActiveProxiesUnder<CharacterMeleeWeaponProxy>(WeaponContent.Get());
}

const std::vector<CharacterMeleeWeaponProxy*>& MarketMeleeWeaponPreviewManager::weaponProxies() {
  RegisterProxies();
  return weaponProxyList_;
}

// Works on the list as last registered and does not refresh it, because OnDisable also calls this,
// when the rig can no longer register. Before the first registration the list is empty.
void MarketMeleeWeaponPreviewManager::DisableAll() {
  for (CharacterMeleeWeaponProxy* proxy : weaponProxyList_) proxy->Disable(true);
  UnloadUnused();
}

void MarketMeleeWeaponPreviewManager::OnDisable() {
  DisableAll();
  rotator = nullptr;
}

void MarketMeleeWeaponPreviewManager::SetCameraPosition(engine::Vector3 position) {
  if (engine::Camera* camera = offscreenCamera.Get()) camera->transform()->SetLocalPosition(position);
}

void MarketMeleeWeaponPreviewManager::SetCameraFOV(float value) {
  if (engine::Camera* camera = offscreenCamera.Get()) camera->fieldOfView = value;
}

// Clears the previous weapon before anything else, so a null item, or an id without a proxy,
// leaves the preview empty.
void MarketMeleeWeaponPreviewManager::SetMeleeWeapon(const MeleeWeaponItem* item, std::function<void()> callback) {
  RegisterProxies();
  DisableAll();
  rotator = nullptr;
  currentMainWeaponProxy_ = nullptr;
  if (!item) return;
  const int layer = PreviewLayers::NameToLayer(PreviewLayers::kCharacterPreviewName);
  for (CharacterMeleeWeaponProxy* proxy : weaponProxyList_) {
    if (proxy->GetID() != item->GetID()) continue;
    // The callback is copied, not moved, because several proxies may match and each gets it. With
    // proxies 7, 7 and 9 and item 7, two are enabled and the first becomes the main one.
    proxy->Enable(true, callback);
    SetLayerRecursively(proxy->gameObject(), layer);
    if (!currentMainWeaponProxy_.Get()) currentMainWeaponProxy_ = engine::Ref<CharacterMeleeWeaponProxy>(proxy);
  }
  CharacterMeleeWeaponProxy* main = currentMainWeaponProxy_.Get();
  engine::Transform* parent = main ? main->transform()->parent() : nullptr;
  // The turntable is taken from the main proxy's parent. It starts at the identity rotation,
  // unlike the gun rig, which starts at Euler(90, 0, 90).
  if (auto* turntable = parent ? parent->gameObject()->GetComponent<Rotator>() : nullptr) {
    rotator = engine::Ref<Rotator>(turntable);
    turntable->transform()->SetRotation(engine::Quaternion::identity);
  }
}

}  // namespace Korvane::UI

// These stand at global scope, so types from Korvane::UI need their full name, while the camera,
// the drag forwarders and SafeZonePreviewDataCenter are global types.
KORVANE_DEFINE_TYPE(Korvane::UI::CharacterPreview)
KORVANE_DEFINE_TYPE(Korvane::UI::CharacterPreviewManager)
KORVANE_DEFINE_TYPE(Korvane::UI::PreviewerAspectRatioFOV)
KORVANE_DEFINE_TYPE(PreviewCamera)
KORVANE_DEFINE_TYPE(PreviewDrag)
KORVANE_DEFINE_TYPE(PreviewDragItem)
KORVANE_DEFINE_TYPE(Korvane::UI::SelectWeaponPreviewManager)
KORVANE_DEFINE_TYPE(Korvane::UI::MarketMeleeWeaponPreviewManager)
KORVANE_DEFINE_TYPE(Korvane::UI::MarketPreviewManager)
KORVANE_DEFINE_TYPE(SafeZonePreviewDataCenter)
