// Worn pieces' bone-relative parts and holster point, the character-type models, and the
// gun proxies' instantiation and skin loading.

#include <gtest/gtest.h>

#include "character/equipment/character_preview_equipment_handler.h"
#include "character/equipment/equipment_support.h"
#include "content/bundles/bundle_material_loader.h"
#include "engine/anim/anim_test_support.h"
#include "engine/content/bundle_test_support.h"
#include "playerdata/test_items.h"

namespace {

using namespace Korvane;

// Absolute tolerance for positions that went through a quaternion, where exact float equality
// cannot be expected.
constexpr float kEps = 1e-4f;

// The piece has a bone tree of its own. A part under its Spine has to land at the same offset from
// the character's Spine, while a part under Tail, a bone the character lacks, must stay put.
TEST(EquipmentPieces, MountingsKeepTheirOffsetToTheCharactersBone) {
  engine::testing::Driver d;
  auto* character = engine::GameObject::Create("Character")->transform();
  engine::Transform* spine = equipment_test::Child(character, "Spine");
  spine->SetLocalPosition({0, 1, 0});
  spine->SetLocalRotation(engine::Quaternion::Euler({0, 90, 0}));
  const BonesMap bones = BuildBonesMap(character, {});

  auto* piece = engine::GameObject::Create("Piece")->transform();
  engine::Transform* templateSpine = equipment_test::Child(piece, "Spine");
  engine::Transform* strangeBone = equipment_test::Child(piece, "Tail");
  engine::Transform* pouch = equipment_test::Child(templateSpine, "Pouch");
  // The piece's own Spine has no offset or rotation, so this is the pouch's offset to the bone, to
  // be applied to the character's Spine.
  pouch->SetLocalPosition({0, 0, 0.5f});
  auto* mounting = pouch->gameObject()->AddComponent<EquipmentMounting>();
  engine::Transform* stray = equipment_test::Child(strangeBone, "Stray");
  stray->SetLocalPosition({3, 0, 0});
  stray->gameObject()->AddComponent<EquipmentMounting>();
  engine::Transform* holster = equipment_test::Child(templateSpine, "Holster");
  holster->SetLocalPosition({0.2f, 0, 0});
  holster->gameObject()->AddComponent<UnequippedWeaponMountingPoint>();
  auto* equipment = piece->gameObject()->AddComponent<Equipment>();

  // Taken before the mountings are applied, because the stray part is judged by its world position
  // not having changed.
  const engine::Vector3 strayBefore = stray->position();
  // The character's Spine stands at (0, 1, 0), turned 90 degrees about y. The pouch's offset
  // becomes (0.5, 0, 0) under that turn, so its world position is (0.5, 1, 0).
  equipment->ApplyEquipmentMountings(bones);
  const engine::Vector3 pouchAt = pouch->position();
  EXPECT_NEAR(pouchAt.x, 0.5f, kEps);  // (0, 0, 0.5) turned 90 degrees about y
  EXPECT_NEAR(pouchAt.y, 1.0f, kEps);
  EXPECT_NEAR(pouchAt.z, 0.0f, kEps);
  EXPECT_NEAR((stray->position() - strayBefore).magnitude(), 0.0f, kEps) << "no bone of that name: not moved";
  // The mounting keeps the offset to the bone, not the resulting world position, so it stays valid
  // when the bone moves.
  EXPECT_NEAR(mounting->localPosition.z, 0.5f, kEps);

  engine::Vector3 position;
  engine::Quaternion rotation;
  ASSERT_EQ(equipment->GetUnequippedWeaponMountingPoint(), holster->GetComponent<UnequippedWeaponMountingPoint>());
  EXPECT_TRUE(equipment->GetUnequippedWeaponMountingPoint()->GetMountingPoint(bones, position, rotation));
  // The holster's offset (0.2, 0, 0) turns into (0, 0, -0.2) under the same rotation. Added to the
  // bone at (0, 1, 0), this gives (0, 1, -0.2).
  EXPECT_NEAR(position.z, -0.2f, kEps);
  EXPECT_NEAR(position.y, 1.0f, kEps);
  // Hangs the holster under the bone that the character does not have. The query now has to fail
  // and also overwrite both outputs, which still hold the values of the successful call above.
  holster->SetParent(strangeBone, false);
  EXPECT_FALSE(equipment->GetUnequippedWeaponMountingPoint()->GetMountingPoint(bones, position, rotation));
  EXPECT_NEAR(position.magnitude(), 0.0f, kEps);
  EXPECT_EQ(rotation, engine::Quaternion::identity);
}

// Setups are applied in list order, and each one switches its models on or off depending on
// whether its type is the chosen one. A model listed twice therefore keeps the state given by the
// later setup.
TEST(EquipmentPieces, CharacterTypeShowsItsModelsAndTheLastSetupWins) {
  engine::testing::Driver d;
  auto* root = engine::GameObject::Create("Model");
  auto* male = equipment_test::Child(root->transform(), "Male")->gameObject();
  auto* female = equipment_test::Child(root->transform(), "Female")->gameObject();
  auto* shared = equipment_test::Child(root->transform(), "Shared")->gameObject();
  auto* handler = root->AddComponent<CharacterTypeHandler>();
  using R = engine::Ref<engine::GameObject>;
  // Shared is in both setups. For Male the first setup shows it and the second hides it again; for
  // Female the second shows it. Swapping the two setups would swap those results.
  handler->characterTypeSetups = {{CharacterType::Male, {R(male), R(shared)}},
                                  {CharacterType::Female, {R(female), R(shared)}}};
  struct Case {
    CharacterType type;
    bool male, female, shared;
  };
  const Case cases[] = {{CharacterType::Male, true, false, false},
                        {CharacterType::Female, false, true, true},
                        {CharacterType::None, false, false, false}};
  // The same handler goes through all types in turn, so each call also has to undo what the
  // previous one showed.
  for (const Case& c : cases) {
    handler->SetCharacterType(c.type);
    EXPECT_EQ(male->activeSelf(), c.male) << static_cast<int>(c.type);
    EXPECT_EQ(female->activeSelf(), c.female) << static_cast<int>(c.type);
    EXPECT_EQ(shared->activeSelf(), c.shared) << static_cast<int>(c.type);
  }
}

// Packs a small prefab into a bundle and opens that bundle before each test, so the proxy can
// instantiate its model at once, without waiting for a load in the test itself.
class GunProxyTest : public ::testing::Test {
 protected:
  GunProxyTest() {
    // The prefab carries the weapon model component and a material loader, the two parts that the
    // proxy tests rely on.
    const auto out = bundletest::PackTree(
        d.dataPath() / "site",
        {{"guns/Skinned.prefab",
          R"({"objects": [{"name": "Skinned", "components": [{"type": "Korvane.CharacterWeaponModel"},)"
          R"( {"type": "AssetBundles.BundleMaterialLoader"}]}]})"}});
    // The path settings must be in place before the manager is initialized, since it looks for the
    // packed bundles there.
    engine::StreamingAssets::SetPath(out.parent_path().string());
    AssetBundles::AssetBundleManagerBase::state().allowLoadFromFile = true;
    AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(out.string());
    auto init = AssetBundles::AssetBundleManager::Initialize();
    // Initializing and opening are asynchronous. The driver is stepped until each is done, and the
    // bundle is requested only after the manager is ready.
    EXPECT_TRUE(d.RunUntil([&] { return init->isDone(); }));
    auto open = AssetBundles::AssetBundleManager::LoadAssetBundle("guns");
    EXPECT_TRUE(d.RunUntil([&] { return open->isDone(); }));
    proxy = engine::GameObject::Create("Proxy")->AddComponent<CharacterWeaponProxy>();
    proxy->assetInBundle.assetBundleName = "guns";
    proxy->assetInBundle.assetName = "Skinned";
    // Two distinct items are enough, as the tests only need the proxy to tell one skin from
    // another.
    desert = items.Add<WeaponSkinItem>(1);
    arctic = items.Add<WeaponSkinItem>(2);
  }
  // The driver is declared first, so it is destroyed last and outlives the test items. The raw
  // pointers below own nothing.
  engine::testing::Driver d;
  Testing::TestItems items;
  CharacterWeaponProxy* proxy = nullptr;
  const WeaponSkinItem* desert = nullptr;
  const WeaponSkinItem* arctic = nullptr;
};

// Follows one proxy through its states: created, enabled again with the same skin, given another
// skin, hidden, released and created anew. The counter holds the number of skin loads so far.
TEST_F(GunProxyTest, InstantiatesOnceAndLoadsASkinOnlyWhenItChanges) {
  int loads = 0;
  auto count = [&] { ++loads; };
  proxy->Enable(desert, false, count);
  engine::GameObject* model = proxy->instantiatedAsset();
  ASSERT_NE(model, nullptr);
  // No step was run since Enable, so the callback has already come by the time the call returns.
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(model->activeSelf());
  proxy->Enable(desert, false, count);
  EXPECT_EQ(proxy->instantiatedAsset(), model);
  EXPECT_EQ(loads, 1) << "same skin: enabled only, no callback";
  proxy->Enable(arctic, false, count);
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(proxy->currentSkinItem(), arctic);

  // With false the model is only hidden and kept for reuse; with true the instance is given up and
  // the current skin forgotten.
  proxy->Disable(false);
  EXPECT_FALSE(model->activeSelf());
  proxy->Disable(true);
  EXPECT_EQ(proxy->instantiatedAsset(), nullptr);
  EXPECT_EQ(proxy->currentSkinItem(), nullptr);
  // Arctic was also the last skin before the release. It is loaded again because the new instance
  // has no skin yet, which brings the count from 2 to 3.
  proxy->Enable(arctic, false, count);
  EXPECT_NE(proxy->instantiatedAsset(), nullptr) << "instantiated again";
  EXPECT_EQ(loads, 3) << "and its skin loaded again";
}

// Preloading needs neither a skin nor a callback: both are passed empty here. The model exists and
// its material counts as loaded, but it stays inactive until it is enabled.
TEST_F(GunProxyTest, PreloadingLeavesTheModelHidden) {
  proxy->InstantiateCharacterWeapon(true, nullptr, false, {});
  ASSERT_NE(proxy->weapon(), nullptr);
  EXPECT_FALSE(proxy->weapon()->gameObject()->activeSelf());
  EXPECT_TRUE(proxy->loadedMaterialOnce());
}

}  // namespace

namespace {

using namespace Korvane;

// Stands in for a player: the equipment handler on the same object gets the country from it
// through the interface.
class CountryTestPlayer final : public engine::Behaviour, public IPlayerCountry {
  KORVANE_TYPE(CountryTestPlayer, engine::Behaviour, "EquipmentTestCountryPlayer")

 public:
  Country country = Country::Belarus;
  Country GetCountry() const override { return country; }
};

// Each entry names a renderer, a material index and a material per country. Only the named slot
// may change, and only if the wearer has a country with a material in the list.
TEST(EquipmentPieces, CountryMaterialsFollowThePlayersCountry) {
  engine::testing::Driver d;
  auto original = std::make_shared<engine::Material>();
  auto flagA = std::make_shared<engine::Material>();
  auto flagB = std::make_shared<engine::Material>();
  auto* piece = engine::GameObject::Create("Piece");
  auto* renderer = piece->AddComponent<engine::MeshRenderer>();
  auto* equipment = piece->AddComponent<CountrySpecifiedEquipment>();
  // All cases share one renderer, and a setup writes to its materials. Without this reset a case
  // that expects the original would see the flag of the case before it.
  auto reset = [&] { renderer->SetSharedMaterials({original, original}); };
  // Belarus occurs twice in the first entry, and flagA is expected, so the first match counts. The
  // second entry points at index 2 of a renderer with two materials: it must be skipped without
  // adding a slot.
  equipment->countrySpecifiedRenderers = {
      {engine::Ref<engine::Renderer>(renderer), 1, {{Country::Zimbabwe, flagB}, {Country::Belarus, flagA}, {Country::Belarus, flagB}}},
      {engine::Ref<engine::Renderer>(renderer), 2, {{Country::Belarus, flagB}}},  // beyond its materials
  };
  struct Case {
    bool withPlayer;
    Country country;
    std::shared_ptr<engine::Material> second;
  };
  // HongKong has no entry and leaves the original. The last case uses a country that does have
  // one, so keeping the original there is due to the missing player alone.
  const Case cases[] = {{true, Country::Belarus, flagA}, {true, Country::Zimbabwe, flagB},
                        {true, Country::HongKong, original}, {false, Country::Belarus, original}};
  for (const Case& c : cases) {
    reset();
    auto* character = engine::GameObject::Create("Character");
    character->SetActive(false);
    if (c.withPlayer) character->AddComponent<CountryTestPlayer>()->country = c.country;
    auto* handler = character->AddComponent<CharacterEquipmentHandler>();
    handler->SetupEquipment(equipment);
    ASSERT_EQ(renderer->sharedMaterials().size(), 2u);
    EXPECT_EQ(renderer->sharedMaterials()[0], original);
    EXPECT_EQ(renderer->sharedMaterials()[1], c.second) << static_cast<int>(c.country) << c.withPlayer;
  }
}

// A preview has no country of its own and borrows that of the local player: the match player if
// there is one, otherwise the hub avatar, otherwise nobody.
TEST(EquipmentPieces, APreviewSetsItsPiecesUpForTheLocalPlayer) {
  engine::testing::Driver d;
  auto flag = std::make_shared<engine::Material>();
  auto* piece = engine::GameObject::Create("Piece");
  auto* renderer = piece->AddComponent<engine::MeshRenderer>();
  auto* equipment = piece->AddComponent<CountrySpecifiedEquipment>();
  // Only Zimbabwe has a material, so whether the slot changes tells which of the two players was
  // asked.
  equipment->countrySpecifiedRenderers = {{engine::Ref<engine::Renderer>(renderer), 0, {{Country::Zimbabwe, flag}}}};
  auto* preview = engine::GameObject::Create("Preview")->AddComponent<CharacterPreviewEquipmentHandler>();

  renderer->SetSharedMaterials({nullptr});
  preview->SetupEquipment(equipment);
  EXPECT_EQ(renderer->sharedMaterial(), nullptr) << "no local player: set up for itself, which has no country";

  auto* hub = engine::GameObject::Create("HubAvatar");
  hub->AddComponent<CountryTestPlayer>()->country = Country::Zimbabwe;
  // From here on the hub avatar is known as the local player's handler, and its country has an
  // entry.
  LocalEquipmentHandlers::Current().hubAvatar =
      engine::Ref<CharacterEquipmentHandler>(hub->AddComponent<CharacterEquipmentHandler>());
  preview->SetupEquipment(equipment);
  EXPECT_EQ(renderer->sharedMaterial(), flag);

  auto* player = engine::GameObject::Create("Player");
  player->AddComponent<CountryTestPlayer>()->country = Country::Belarus;
  LocalEquipmentHandlers::Current().matchPlayer =
      engine::Ref<CharacterEquipmentHandler>(player->AddComponent<CharacterEquipmentHandler>());
  // The setup before left the flag in the slot. It is cleared because a country without an entry
  // changes nothing, and the old flag would otherwise look like a wrong result.
  renderer->SetSharedMaterials({nullptr});
  preview->SetupEquipment(equipment);
  EXPECT_EQ(renderer->sharedMaterial(), nullptr) << "the match player comes first; no entry for its country";
}

// While the receiver is on the animator's object, root motion goes to its subscribers instead of
// moving the transform.
TEST(EquipmentPieces, TheRootMotionReceiverHandsTheAnimatorsCallbackOn) {
  engine::testing::Driver d;
  // The looping clip carries the root one unit along z per second, so any motion applied directly
  // to the transform would show up in the position.
  engine::Animator* animator = engine::anim_testing::MakeAnimator(engine::anim_testing::LoadController(R"({
    "clips": [{"name": "walk", "length": 1, "loop": true,
               "rootMotion": {"positionZ": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}}],
    "layers": [{"name": "Base", "stateMachine": {"states": [{"name": "Walk", "motion": "walk"}]}}]})"));
  auto* receiver = animator->gameObject()->AddComponent<OnAnimatorMoveReceiver>();
  struct Counter {
    int calls = 0;
    void OnMove() { ++calls; }
  } counter;
  d.Steps(2);
  const engine::Vector3 unmoved = animator->transform()->position();
  receiver->onAnimatorMove.Add(&counter, &Counter::OnMove);
  d.Steps(3);
  // At least one call per step is required; the test leaves room for more.
  EXPECT_GE(counter.calls, 3);
  EXPECT_EQ(animator->transform()->position(), unmoved) << "the receiver takes the root motion over";
  // Removal takes the same object and method as the subscription. The counter is a local that dies
  // before the driver, so it must not stay subscribed.
  receiver->onAnimatorMove.Remove(&counter, &Counter::OnMove);
  const int before = counter.calls;
  d.Steps(2);
  EXPECT_EQ(counter.calls, before);
}

// The weapon holder has no parent, so destroying the character's root does not reach it through
// the hierarchy. The handler has to take its holders along.
TEST(EquipmentPieces, DestroyingTheCharacterTakesItsDetachedHolders) {
  engine::testing::Driver d;
  equipment_test::Rig rig;
  auto* handler = equipment_test::MakeSoldier<CharacterEquipmentHandler>(rig, {}, {{}});
  // These references turn false once their object is destroyed, whereas the rig's raw pointers
  // would be left dangling.
  const engine::Ref<engine::Transform> weapons(rig.weapons), melee(rig.melee[0]);
  ASSERT_EQ(rig.weapons->parent(), nullptr);
  ASSERT_NE(handler->weaponInventoryProxyTransform(), nullptr);
  engine::Object::Destroy(rig.root);
  // One step lets the destruction be carried out before the references are read.
  d.Step();
  EXPECT_FALSE(weapons);
  EXPECT_FALSE(melee);
}

}  // namespace
