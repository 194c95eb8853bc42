// The preview rigs made from their templates in data/ui: the character rig's bodies, dressing,
// emotes and camera, the gun rig's timed cache and camera turns, the melee rig, and the
// camera-to-image helpers.

#include <cmath>
#include <limits>

#include "engine/anim/string_hash.h"
#include "engine/render/render_settings.h"
#include "preview_test_support.h"

namespace previewtest {
namespace {

// Puts a character rig into the scene straight from its template, with no page, handler or hub
// around it, so the tests call the rig's own methods and read its bodies and camera directly. The
// pointer is null until SetUp has run, and a template that does not load fails there before a test
// body can use it.
class CharacterRig : public Previews {
 protected:
  void SetUp() override {
    Previews::SetUp();
    rig = PreviewRigTemplate<CharacterPreviewManager>::Instantiate();
    ASSERT_NE(rig, nullptr);
    d.Step();
  }
  CharacterPreviewManager* rig = nullptr;
};

// One rig goes through the five types. The rows alternate between the bodies, so each row after
// the first has to switch one off and the other on. None counts as female.
TEST_F(CharacterRig, TheCharacterTypeChoosesTheBody) {
  struct Case {
    CharacterType type;
    bool male;
  };
  for (const Case& c : {Case{CharacterType::None, false}, Case{CharacterType::Male, true}, Case{CharacterType::Female, false},
                        Case{CharacterType::Male2, true}, Case{CharacterType::Female2, false}}) {
    rig->SetCharacterType(c.type);
    EXPECT_EQ(rig->characterPreview.Get()->gameObject()->activeSelf(), c.male) << static_cast<int>(c.type);
    EXPECT_EQ(rig->femaleCharacterPreview.Get()->gameObject()->activeSelf(), !c.male) << static_cast<int>(c.type);
    EXPECT_EQ(rig->activePreview(), c.male ? rig->characterPreview.Get() : rig->femaleCharacterPreview.Get());
  }
}

// Female, Female2 and None all use the female body, so one animator can be watched throughout and
// no fade can come from a change of body. The cases are the same type again, a new type with
// fading off, and a new type with fading on.
TEST_F(CharacterRig, OnlyAChangeOfTypeCrossFadesAndOnlyWhenAsked) {
  rig->SetCharacterType(CharacterType::Female);
  rig->SetCharacterPreview();
  engine::Animator* female = rig->femaleCharacterPreview.Get()->animator();
  ASSERT_NE(female, nullptr);
  ASSERT_TRUE(female->runtimeAnimatorController()) << "the character controller of data/ui";
  // Lets a fade started by the setup run out; one still going would be taken for a fade started
  // below.
  d.Steps(30);
  ASSERT_FALSE(female->IsInTransition(0));

  rig->SetCharacterType(CharacterType::Female);  // the same type again
  // Applies the pending change at once, so the animator can be asked without stepping a frame.
  rig->ForceUpdate();
  EXPECT_FALSE(female->IsInTransition(0)) << "the same type does not fade";

  // The type does change in this case, so only the switch holds the fade back. The rig is then on
  // Female2, which makes None below a new type again.
  rig->playAnimationSetCharacterType = false;
  rig->SetCharacterType(CharacterType::Female2);
  rig->ForceUpdate();
  EXPECT_FALSE(female->IsInTransition(0)) << "fading switched off";

  rig->playAnimationSetCharacterType = true;
  rig->SetCharacterType(CharacterType::None);
  rig->ForceUpdate();
  EXPECT_TRUE(female->IsInTransition(0)) << "a new type on the same body fades";
}

TEST_F(CharacterRig, OnlyTheActiveBodyWearsAndItsRenderersAreOnThePreviewLayer) {
  Own({200, 410, 400});
  rig->SetCharacterType(CharacterType::Male);
  // Five slots follow each other, the helmet's first and the vest's second, and empty braces leave
  // a slot bare. After them comes the callback, null here.
  rig->SetEquipments({Item<HelmetItem>(410), 0}, {}, {}, {}, {}, nullptr, false);
  rig->SetWeapon(Item<WeaponItem>(200), {}, nullptr, 0, false);
  CharacterEquipmentHandler* male = rig->characterPreview.Get()->equipmentHandler();
  ASSERT_NE(male, nullptr);
  // One piece although a gun was set too: the gun is not among the equipped items and is read
  // through currentWeapon.
  ASSERT_EQ(male->currentEquippedItems().size(), 1u);

  bool done = false;
  rig->SetCharacterType(CharacterType::Female);
  rig->SetEquipments({}, {Item<VestItem>(400), 0}, {}, {}, {}, [&] { done = true; }, false);
  d.Step();
  EXPECT_TRUE(done);
  // The male body was dressed above so that there is something to take off; a body left dressed
  // would show its old outfit on the next switch.
  EXPECT_TRUE(male->currentEquippedItems().empty()) << "the other body takes everything off";
  CharacterEquipmentHandler* female = rig->femaleCharacterPreview.Get()->equipmentHandler();
  ASSERT_EQ(female->currentEquippedItems().size(), 1u);
  EXPECT_EQ(female->currentEquippedItems()[0].item, Item<VestItem>(400));

  rig->SetWeapon(Item<WeaponItem>(200), {}, nullptr, 0, false);
  d.Step();
  ASSERT_NE(female->currentWeapon(), nullptr) << "the gun from the weapons bundle";
  const auto renderers = Renderers(rig->femaleCharacterPreview.Get()->gameObject());
  // Guards the loop below, which would pass on an empty list or on a bare body without having
  // looked at the vest or the gun.
  ASSERT_GE(renderers.size(), 3u) << "body, vest and gun";
  for (engine::Renderer* r : renderers)
    EXPECT_EQ(r->gameObject()->layer(), PreviewLayers::kCharacterPreview) << r->gameObject()->name();
  // The mask holds the preview layer's bit and no other, so this camera leaves out whatever is on
  // a different layer.
  EXPECT_EQ(rig->GetOffscreenCamera()->cullingMask, 1 << PreviewLayers::kCharacterPreview);
}

// First a null emote, which changes the controller but leaves the body in its rest state, then a
// real one watched frame by frame for a restart, and last the return to the character purpose.
TEST_F(CharacterRig, AnEmoteStartsOnlyFromRestAndIsNotRestartedWhileItPlays) {
  rig->SetCharacterType(CharacterType::Female);
  CharacterPreview* body = rig->femaleCharacterPreview.Get();
  rig->SetEmotionPreview(nullptr);
  EXPECT_EQ(body->animator()->runtimeAnimatorController(), body->emotionController())
      << "no emote still installs the emotion controller";
  d.Steps(10);
  EXPECT_EQ(body->animator()->GetCurrentStateSnapshot(0).tagHash, engine::StringHash("Locomotion")) << "no trigger";

  rig->SetEmotionPreview(Item<EmotionItem>(500));  // "Wave", 2 s
  // Starts below zero so that the first frame of the emote passes. The normalized time grows while
  // the state plays, so a smaller value than the last one means it began again.
  float last = -1;
  bool waved = false;
  for (int frame = 0; frame < 90; ++frame) {
    d.Step();
    const auto state = body->animator()->GetCurrentStateSnapshot(0);
    // Frames before the emote's state is reached are skipped; the check of waved after the loop
    // makes sure that not all of them were.
    if (!state.IsName("Wave")) continue;
    waved = true;
    EXPECT_GE(state.normalizedTime, last) << "restarted at frame " << frame;
    last = state.normalizedTime;
  }
  EXPECT_TRUE(waved);

  // Leaving the emote clears it: nothing is triggered in the character purpose.
  rig->SetCharacterPreview();
  EXPECT_EQ(body->emotionItem, nullptr);
}

TEST_F(CharacterRig, CameraPlacementAndTheEmotionPurposeHidesTheGun) {
  rig->SetCameraLocalPosition({0, 1.5f, -2});
  rig->SetCameraRotation(12);
  rig->SetCameraFieldOfView(28);
  engine::Camera* camera = rig->GetOffscreenCamera();
  EXPECT_EQ(camera->transform()->localPosition(), (engine::Vector3{0, 1.5f, -2}));
  // The angles are computed back from a quaternion, hence the tolerance. SetCameraRotation takes
  // one angle and turns about x only, so y stays 0.
  EXPECT_NEAR(camera->transform()->localRotation().eulerAngles().x, 12, 1e-3);
  EXPECT_NEAR(camera->transform()->localRotation().eulerAngles().y, 0, 1e-3);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 28);

  rig->SetCharacterType(CharacterType::Female);
  rig->SetWeapon(Item<WeaponItem>(200), {}, nullptr, 0, false);
  engine::Transform* holder = rig->femaleCharacterPreview.Get()->equipmentHandler()->weaponInventoryProxyTransform();
  ASSERT_NE(holder, nullptr);
  rig->SetEmotionPreview(Item<EmotionItem>(501));
  rig->ForceUpdate();
  // The emotion purpose switches off the object the gun hangs under and leaves the gun itself set,
  // so it is back as soon as the character purpose returns.
  EXPECT_FALSE(holder->gameObject()->activeSelf());
  rig->SetCharacterPreview();
  rig->ForceUpdate();
  EXPECT_TRUE(holder->gameObject()->activeSelf());

  rig->gameObject()->SetActive(false);
  // A caller therefore has to expect null here and should ask again after enabling instead of
  // keeping the pointer.
  EXPECT_EQ(rig->GetOffscreenCamera(), nullptr) << "a disabled rig forgets its camera";
}

// ---- field of view and the image binding -----------------------------------------------------

TEST(PreviewerAspectRatioFOVTest, NearestRatioEarliestOnATieAndBadRatiosKeepTheValue) {
  engine::testing::Driver d;
  auto* object = engine::GameObject::Create("Fov");
  auto* fov = object->AddComponent<PreviewerAspectRatioFOV>();
  d.Step();
  EXPECT_FLOAT_EQ(fov->currentFOV, 10) << "no table";
  // An empty table has nothing to choose from, so a valid ratio leaves the starting value of 10 as
  // it is too.
  fov->UpdateFOV(1.78f);
  EXPECT_FLOAT_EQ(fov->currentFOV, 10);

  fov->povData = {{1.33f, 40}, {2.0f, 35}};
  // 1.78 is 0.45 away from 1.33 and 0.22 away from 2.0, so the second entry wins.
  fov->UpdateFOV(1.78f);
  EXPECT_FLOAT_EQ(fov->currentFOV, 35);
  fov->UpdateFOV(1.665f);  // as near to both: the earlier
  // Both entries are 0.335 away, so the order of the table decides and changing it changes the
  // result.
  EXPECT_FLOAT_EQ(fov->currentFOV, 40);
  // Zero, negative, not a number and infinite: none of them gives a usable distance to an entry,
  // so the last good choice of 40 stays.
  for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    fov->UpdateFOV(bad);
    EXPECT_FLOAT_EQ(fov->currentFOV, 40) << bad;
  }
  // 2000 / 1000 is exactly the second entry's ratio. The value is still 40 at this point, so 35
  // below shows that enabling chose again.
  engine::Screen::SetResolution(2000, 1000);
  object->SetActive(false);
  object->SetActive(true);  // each enabling chooses by the screen again
  EXPECT_FLOAT_EQ(fov->currentFOV, 35);
}

// Builds canvas, camera and image by hand and binds two views in turn to the one camera. At a
// scale of 1.5, 300 x 200 gives exactly 450 x 300, while 301 x 201 gives 451.5 x 301.5 and is cut,
// not rounded, to 451 x 301.
TEST(PreviewCameraTest, TheTextureIsTheRectangleTimesTheCanvasScaleCutToWholePixels) {
  engine::testing::Driver d;
  auto* canvasObject = engine::GameObject::Create("Canvas");
  auto* canvas = canvasObject->AddComponent<engine::Canvas>();
  canvas->scaleFactor = 1.5f;
  auto* cameraObject = engine::GameObject::Create("PreviewCam");
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  struct Case {
    float w, h;
    int pw, ph;
  };
  for (const Case& c : {Case{300, 200, 450, 300}, Case{301, 201, 451, 301}}) {
    auto* view = engine::GameObject::Create("View");
    // Kept off while it is put together: the binding makes its texture when enabled, and by then
    // needs the parent canvas, the size, the image and the camera.
    view->SetActive(false);
    view->transform()->SetParent(canvasObject->transform());
    view->AddComponent<engine::RectTransform>()->sizeDelta = {c.w, c.h};
    auto* image = view->AddComponent<engine::RawImage>();
    auto* binding = view->AddComponent<PreviewCamera>();
    binding->m_OffscreenCam = engine::Ref<engine::Camera>(camera);
    view->SetActive(true);
    ASSERT_TRUE(binding->currentRt());
    EXPECT_EQ(binding->currentRt()->width, c.pw);
    EXPECT_EQ(binding->currentRt()->height, c.ph);
    EXPECT_EQ(binding->currentRt()->depth, 16);
    EXPECT_EQ(binding->currentRt()->format, engine::RenderTextureFormat::ARGB32);
    EXPECT_EQ(camera->targetTexture, binding->currentRt());
    EXPECT_EQ(image->renderTexture, binding->currentRt());
    // A second hold on the texture, so that it can still be asked whether it was released after
    // the binding has let go of it.
    const auto texture = binding->currentRt();
    view->SetActive(false);
    // The next row uses the same camera, so a texture left on it would be carried over.
    EXPECT_FALSE(camera->targetTexture);
    EXPECT_FALSE(texture->created()) << "released";
    EXPECT_FALSE(binding->currentRt());
  }
}

// ---- the gun rig -----------------------------------------------------------------------------

class GunRig : public Previews {
 protected:
  // Sets the cache to five guns of five seconds each. The counts and times expected in the tests
  // below rest on these two numbers.
  void SetUp() override {
    Previews::SetUp();
    rig = PreviewRigTemplate<SelectWeaponPreviewManager>::Instantiate();
    ASSERT_NE(rig, nullptr);
    rig->SetupCache(true, 5, 5);
    d.Step();
  }
  // Null once the model has been destroyed, or before it is first loaded; the proxy itself stays,
  // so evicted guns can still be asked about. The id must belong to a proxy of the rig.
  engine::GameObject* Model(std::uint32_t id) { return rig->GetWeaponProxy(id)->instantiatedAsset(); }
  SelectWeaponPreviewManager* rig = nullptr;
};

// A gun loses time only while it is off show. After the loop 200 has about 3 s left, 201 3.5, 202
// 4, 203 4.5, and 204 its full 5. Returning to 201 sets it back to 5, and half a second later 200
// is down to about 2.5, the least, so the sixth gun pushes it out.
TEST_F(GunRig, SixGunsInARowEvictTheOneWithLeastTimeAndAReturnRestartsItsTime) {
  const std::uint32_t guns[] = {200, 201, 202, 203, 204, 205};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(rig->SetWeapon(Item<WeaponItem>(guns[i]), nullptr));
    d.Step(0.5);
  }
  ASSERT_EQ(rig->cachedWeapons().size(), 5u);
  // Kept to compare addresses later: the same object after the return means the model was not
  // loaded again.
  engine::GameObject* second = Model(201);
  ASSERT_NE(second, nullptr);
  // Back to a gun within its time: the loaded model shows again and its time starts over.
  ASSERT_TRUE(rig->SetWeapon(Item<WeaponItem>(201), nullptr));
  EXPECT_EQ(Model(201), second) << "not reloaded";
  EXPECT_TRUE(second->activeSelf());
  EXPECT_FLOAT_EQ(rig->cachedWeapons().at(201), 5);
  d.Step(0.5);

  ASSERT_TRUE(rig->SetWeapon(Item<WeaponItem>(guns[5]), nullptr));
  EXPECT_EQ(rig->cachedWeapons().size(), 5u);
  EXPECT_FALSE(rig->cachedWeapons().contains(200)) << "the one with least time left";
  EXPECT_EQ(Model(200), nullptr) << "its model destroyed";
  for (std::uint32_t kept : {201u, 202u, 203u, 204u, 205u}) EXPECT_NE(Model(kept), nullptr) << kept;
  // Cached guns keep their models and are only switched off, which is what lets a return show them
  // without loading.
  for (std::uint32_t hidden : {201u, 202u, 203u, 204u}) EXPECT_FALSE(Model(hidden)->activeSelf()) << hidden;
  EXPECT_TRUE(Model(205)->activeSelf());
  for (engine::Renderer* r : Renderers(Model(205))) EXPECT_EQ(r->gameObject()->layer(), rig->gameObject()->layer());
}

// Two guns, one on show: after 7.5 s the hidden one is past its 5 s and gone. The other starts to
// lose time only when 202 takes its place, and 6 s more are enough to drop it.
TEST_F(GunRig, TheGunOnShowNeverAgesAndTheOthersExpire) {
  ASSERT_TRUE(rig->SetWeapon(Item<WeaponItem>(200), nullptr));
  ASSERT_TRUE(rig->SetWeapon(Item<WeaponItem>(201), nullptr));
  d.Steps(30, 0.25);  // 7.5 s
  EXPECT_FALSE(rig->cachedWeapons().contains(200));
  EXPECT_EQ(Model(200), nullptr);
  ASSERT_TRUE(rig->cachedWeapons().contains(201));
  // The full time, not just some of it: none of the 7.5 s was counted.
  EXPECT_FLOAT_EQ(rig->cachedWeapons().at(201), 5);
  ASSERT_TRUE(rig->SetWeapon(Item<WeaponItem>(202), nullptr));
  d.Steps(24, 0.25);  // 6 s
  EXPECT_FALSE(rig->cachedWeapons().contains(201)) << "ages once replaced";
}

TEST_F(GunRig, ASmallerCacheLetsGoAtOnceAndAnUnknownGunResetsTheRig) {
  for (std::uint32_t id : {200u, 201u, 202u, 203u}) {
    ASSERT_TRUE(rig->SetWeapon(Item<WeaponItem>(id), nullptr));
    d.Step(0.5);
  }
  // At this point 200 has about 3.5 s left, 201 4, 202 4.5, and 203 is on show with 5. Cutting the
  // cache to two drops the lowest two within the call, without waiting for a frame.
  rig->SetupCache(true, 2, 5);
  EXPECT_EQ(rig->cachedWeapons().size(), 2u);
  EXPECT_TRUE(rig->cachedWeapons().contains(203)) << "the gun on show stays";
  EXPECT_TRUE(rig->cachedWeapons().contains(202));
  EXPECT_EQ(Model(200), nullptr);

  // A weapon item of no registered proxy: nothing shows and nothing is cached.
  auto gun = std::make_unique<GenericWeaponItem>();
  // An item made by hand with an id that no proxy has. The unique_ptr keeps it alive to the end of
  // the test, beyond the calls that use its pointer.
  gun->Setup("NoModel", 9999);
  EXPECT_FALSE(rig->SetWeapon(gun.get(), nullptr));
  EXPECT_TRUE(rig->cachedWeapons().empty());
  // So a current proxy does not mean that a gun is on show: after a failed SetWeapon it still
  // points to the last gun, whose model is gone. Check instantiatedAsset as well.
  EXPECT_EQ(rig->currentWeaponProxy(), rig->GetWeaponProxy(203)) << "the current proxy stays";
  EXPECT_EQ(Model(203), nullptr);
}

// Turns the camera to no kind, to the muzzle, and back to its default. The 33 set at the start is
// the field of view that None must leave alone and that the reset must bring back.
TEST_F(GunRig, TheCameraTurnsToTheFirstPointOfAKindAndBack) {
  rig->SetCameraFOV(33);
  ASSERT_TRUE(rig->SetWeapon(Item<WeaponItem>(200), nullptr));
  engine::Camera* camera = rig->GetOffscreenCamera();
  const engine::Quaternion before = camera->transform()->rotation();
  rig->SetAttachCameraView(Enum_WeaponAttachment::None);
  d.Step();
  EXPECT_EQ(camera->transform()->rotation(), before);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 33);

  // A second muzzle point after the template's: the first is the one looked at.
  WeaponAttachButtonPoint* first = rig->GetAttachButtonPoint(Enum_WeaponAttachment::WeaponMuzzleItem);
  ASSERT_NE(first, nullptr);
  auto* extra = engine::GameObject::Create("MuzzlePoint2");
  // Hung under the gun's proxy, so that the rig has two muzzle points to choose from.
  extra->transform()->SetParent(rig->currentWeaponProxy()->transform(), false);
  extra->transform()->SetLocalPosition({0.5f, 0.3f, 0});
  auto* second = extra->AddComponent<WeaponAttachButtonPoint>();
  second->attachmentType = Enum_WeaponAttachment::WeaponMuzzleItem;
  second->fieldOfView = 20;
  rig->SetAttachCameraView(Enum_WeaponAttachment::WeaponMuzzleItem);
  d.Step();
  EXPECT_FLOAT_EQ(camera->fieldOfView, static_cast<float>(first->fieldOfView));
  const engine::Vector3 toPoint = (first->targetPointPos() - camera->transform()->position()).normalized();
  // For two vectors of length one the dot product reaches 1 only when they point the same way, so
  // the camera looks straight at the first point.
  EXPECT_NEAR(engine::Vector3::Dot(camera->transform()->forward(), toPoint), 1, 1e-4);

  rig->ResetCameraToDefault();
  d.Step();
  EXPECT_FLOAT_EQ(camera->fieldOfView, 33);
  EXPECT_EQ(camera->transform()->rotation(), engine::Quaternion::identity);
}

// The rig picks its proxies by the item's id: those of 301 get their models and the layer its
// camera draws, and the first of them gives the rotator.
TEST_F(Previews, MeleeRigShowsEveryProxyOfTheItemAndFollowsTheFirst) {
  MarketMeleeWeaponPreviewManager* rig = PreviewRigTemplate<MarketMeleeWeaponPreviewManager>::Instantiate();
  ASSERT_NE(rig, nullptr);
  d.Step();
  rig->SetMeleeWeapon(Item<MeleeWeaponItem>(301), nullptr);
  d.Step();
  ASSERT_NE(rig->currentMainWeaponProxy(), nullptr);
  EXPECT_EQ(rig->currentMainWeaponProxy()->GetID(), 301u);
  ASSERT_NE(rig->currentMainWeaponProxy()->instantiatedAsset(), nullptr);
  for (engine::Renderer* r : Renderers(rig->currentMainWeaponProxy()->gameObject()))
    EXPECT_EQ(r->gameObject()->layer(), PreviewLayers::kCharacterPreview);
  ASSERT_NE(rig->GetCurrentRotator(), nullptr);
  // The rotator sits on the parent of the main proxy, so turning it turns the weapon on show.
  EXPECT_EQ(rig->GetCurrentRotator()->transform(), rig->currentMainWeaponProxy()->transform()->parent());
  for (CharacterMeleeWeaponProxy* proxy : rig->weaponProxies()) {
    // 300 is the melee item that was not asked for; a model on its proxy would put a second weapon
    // into the picture.
    if (proxy->GetID() == 300) {
      EXPECT_EQ(proxy->instantiatedAsset(), nullptr);
    }
  }
}

}  // namespace
}  // namespace previewtest
