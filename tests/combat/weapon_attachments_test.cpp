// Which attachment model of each kind a gun shows for what the player equipped, what the
// modifiers do to the gun's numbers, and the muzzle's firing sound by distance, stream and
// source.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "character/player/player_camera_controller.h"
#include "combat/character_generic_weapon.h"
#include "combat/weapon_attachments.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "foundation/audio_setting.h"
#include "foundation/consecutive_audio.h"
#include "weapon_support.h"

namespace Korvane {
namespace {

// Builds a rifle with scope and muzzle models and checks which of them show, how modifiers change
// its numbers and how its shots sound. AddModel hangs a model beneath the gun, ties it to an item
// and gives it one look object whose active state the tests read. ArmedGun assembles the gun, and
// SetupWeaponAttachment then picks the models for a level and the equipped items. MuzzleSound adds
// a camera, whose distance decides whether a shot is heard.
template <class Model, class Item>
Model* AddModel(engine::GameObject* gun, const Item* item, const std::string& name) {
  auto* go = engine::GameObject::Create(name);
  go->transform()->SetParent(gun->transform(), false);
  auto* look = engine::GameObject::Create(name + " look");
  look->transform()->SetParent(go->transform(), false);
  auto* model = go->AddComponent<Model>();
  model->identity = item;
  model->attachmentObjects = {look};
  return model;
}

// Reads the look object's own flag, not that of its parents, so it reports what the attachment
// code set on this model.
bool Shown(const WeaponAttachment* model) { return model->attachmentObjects[0].Get()->activeSelf(); }

// The gun refers to the rifle item by raw pointer while the unique_ptr here owns it, and the
// models point at the item members, so the fixture must outlive every use of the gun.
struct ArmedGun {
  ArmedGun() {
    rifle = combattest::MakeRifle();
    // Items are referenced as an id together with a pointer, so each needs a distinct id before
    // the defaults and unlocks below copy it.
    for (auto* s : {&scopeDefault, &scopeA, &scopeWithoutModel, &scopeLocked}) s->id = ++nextId;
    muzzleDefault.id = ++nextId;
    scopeA.canUseScope = false;
    rifle->defaultScope = {scopeDefault.id, &scopeDefault};
    rifle->defaultMuzzle = {muzzleDefault.id, &muzzleDefault};
    GenericWeaponItem::GenericWeaponUpgradeInfo level1;
    // Level 1 unlocks scopeA and scopeWithoutModel. scopeLocked is left out although it gets a
    // model, and scopeWithoutModel is unlocked but gets none, so the two reasons for falling back
    // to the default can be tested apart.
    level1.weaponAttachmentItemUnlocks = {{scopeA.id, &scopeA}, {scopeWithoutModel.id, &scopeWithoutModel}};
    rifle->upgradeInfos = {level1};
    // Runs once the defaults and unlocks are filled in; a test that changes the default afterwards
    // calls it again.
    rifle->OnLoaded();

    gunObject = engine::GameObject::Create("Rifle");
    modelDefault = AddModel<WeaponScope>(gunObject, &scopeDefault, "Scope default");
    modelA = AddModel<WeaponScope>(gunObject, &scopeA, "Scope A");
    modelLocked = AddModel<WeaponScope>(gunObject, &scopeLocked, "Scope locked");
    muzzle = AddModel<WeaponMuzzle>(gunObject, &muzzleDefault, "Muzzle");
    gun = gunObject->AddComponent<CharacterGenericWeapon>();
    gun->identity = rifle.get();
  }
  engine::testing::Driver d;
  int nextId = 100;
  std::unique_ptr<GenericWeaponItem> rifle;
  WeaponScopeItem scopeDefault, scopeA, scopeWithoutModel, scopeLocked;
  WeaponMuzzleItem muzzleDefault;
  engine::GameObject* gunObject;
  WeaponScope *modelDefault, *modelA, *modelLocked;
  WeaponMuzzle* muzzle;
  CharacterGenericWeapon* gun;
};

TEST(WeaponAttachments, TheEquippedModelOfEachKindOrTheDefaultIsShownAndTheRestHidden) {
  ArmedGun g;
  struct Case {
    std::vector<const WeaponAttachmentItem*> equipped;
    const WeaponScope* shown;
  };
  // One gun goes through all the cases, so each also checks that the previous choice is undone:
  // scope A is shown first and must be hidden again when nothing is equipped.
  for (const Case& c : {Case{{&g.scopeA}, g.modelA}, Case{{}, g.modelDefault},
                        Case{{&g.scopeWithoutModel}, g.modelDefault},  // a kind with no model of the item
                        Case{{&g.scopeLocked}, g.modelDefault},        // not allowed at this level: removed
                        Case{{&g.muzzleDefault, &g.scopeA}, g.modelA}}) {
    g.gun->SetupWeaponAttachment(1, c.equipped, nullptr);
    EXPECT_EQ(g.gun->weaponScope(), c.shown);
    for (const WeaponScope* model : {g.modelDefault, g.modelA, g.modelLocked})
      EXPECT_EQ(Shown(model), model == c.shown) << model->name();
    // The muzzle is chosen separately from the scope, so it stays shown in every case, whether
    // equipped explicitly or taken as the default.
    EXPECT_EQ(g.gun->weaponMuzzle(), g.muzzle);
    EXPECT_TRUE(Shown(g.muzzle));
    EXPECT_EQ(g.gun->weaponRail(), nullptr);
  }
  // The list counts the models on the gun, three scopes and a muzzle, not just those shown.
  EXPECT_EQ(g.gun->weaponAttachments().size(), 4u);
}

TEST(WeaponAttachments, WithoutAnEquippedItemOrADefaultNoModelOfTheKindShows) {
  ArmedGun g;
  g.rifle->defaultScope = {};
  g.rifle->OnLoaded();
  g.gun->SetupWeaponAttachment(0, {}, nullptr);
  EXPECT_EQ(g.gun->weaponScope(), nullptr);
  for (const WeaponScope* model : {g.modelDefault, g.modelA, g.modelLocked}) EXPECT_FALSE(Shown(model));
  // Aiming depends on a scope being in place, so a gun left without one cannot aim.
  EXPECT_FALSE(g.gun->CanAim());
}

TEST(WeaponAttachments, AScopeWhoseItemCannotUseOneNeverReportsEnabled) {
  ArmedGun g;
  g.scopeDefault.canUseScope = true;
  // scopeA is unlocked at level 1 and is really fitted; its item's canUseScope being false is what
  // keeps EnableScope from having an effect.
  g.gun->SetupWeaponAttachment(1, {&g.scopeA}, nullptr);
  g.gun->EnableScope(true);
  EXPECT_FALSE(g.modelA->scopeEnabled());
  g.gun->SetupWeaponAttachment(1, {}, nullptr);
  g.gun->EnableScope(true);
  EXPECT_TRUE(g.modelDefault->scopeEnabled());
  g.gun->SetupWeaponAttachment(1, {&g.scopeA}, nullptr);  // a replaced scope is switched off
  EXPECT_FALSE(g.modelDefault->scopeEnabled());
}

TEST(WeaponModifiers, RateAndRecoilChangeAsTheirKindSays) {
  struct Case {
    const char* what;
    GenericWeaponInfoModifier modifier;
    float fireRate;
    float rotationKick;  // each of the three rotation kicks, from 2
    float positionKick;  // each of the three position kick ranges, from 2
  };
  GenericWeaponInfoModifier rate;
  // The multiplier is a share added to the base and the delta comes after it: 600 * 1.1 + 60 =
  // 720. Adding the delta first would give 726.
  rate.multiplier.fireRate = 0.1f;
  rate.delta.fireRate = 60;
  GenericWeaponInfoModifier added;
  added.delta.recoil = 0.5f;
  GenericWeaponInfoModifier relative;
  relative.multiplier.recoil = 0.5f;
  // A recoil delta reaches only the rotation kicks, 2 + 0.5 = 2.5, while a recoil multiplier
  // scales rotation and position alike, 2 * 1.5 = 3. An empty modifier must leave everything as it
  // was.
  for (const Case& c : {Case{"rate", rate, 720, 2, 2}, Case{"delta.recoil", added, 600, 2.5f, 2},
                        Case{"multiplier.recoil", relative, 600, 3, 3}, Case{"none", {}, 600, 2, 2}}) {
    GenericWeaponInfo info;
    info.fireRate = 600;
    WeaponRecoilInfo recoil;
    for (float* v : {&recoil.cameraKickUpPosRange, &recoil.cameraKickLeftPosRange, &recoil.cameraKickRightPosRange,
                     &recoil.cameraKickUpRot, &recoil.cameraKickLeftRotRange, &recoil.cameraKickRightRotRange,
                     &recoil.cameraKickFrontPosRange})
      *v = 2;
    c.modifier.Apply(info, recoil);
    EXPECT_FLOAT_EQ(info.fireRate, c.fireRate) << c.what;
    for (float v : {recoil.cameraKickUpRot, recoil.cameraKickLeftRotRange, recoil.cameraKickRightRotRange})
      EXPECT_FLOAT_EQ(v, c.rotationKick) << c.what;
    for (float v : {recoil.cameraKickUpPosRange, recoil.cameraKickLeftPosRange, recoil.cameraKickRightPosRange})
      EXPECT_FLOAT_EQ(v, c.positionKick) << c.what;
    // The front kick is outside the reach of every modifier here and keeps its starting value.
    EXPECT_FLOAT_EQ(recoil.cameraKickFrontPosRange, 2) << c.what;
  }
}

struct MuzzleSound : ArmedGun {
  MuzzleSound() {
    cameraObject = engine::GameObject::Create("Camera");
    cameraObject->AddComponent<PlayerCameraController>();
    muzzle->fireAudioClips.clips = {engine::AudioClip::Create("bang", 0.3f)};
    // The cutoff for the camera distances below: 3 and 5 are within hearing, 12 is beyond it.
    muzzle->fireAudioClips.options.maxDistance = 10;
    gun->SetupWeaponAttachment(0, {}, nullptr);
  }
  // The gun is left at the origin, so the z coordinate is the distance itself.
  void PlaceCamera(float distance) { cameraObject->transform()->SetPosition({0, 0, distance}); }
  engine::GameObject* cameraObject;
};

TEST(WeaponMuzzle, AnAutomaticStreamPlaysWithinTheClipsRangeAndStopsBeyondIt) {
  MuzzleSound m;
  auto* streamObject = engine::GameObject::Create("Stream");
  streamObject->AddComponent<engine::AudioSource>();
  auto* stream = streamObject->AddComponent<QeUtility::ConsecutiveAudioSource>();
  auto* player = streamObject->AddComponent<QeUtility::ConsecutiveAudioPlayer>();
  player->audioSource = stream;
  m.muzzle->gunSoundPlayer = player;
  ASSERT_TRUE(m.muzzle->UsingGunSoundPlayer());

  m.PlaceCamera(5);
  m.muzzle->Shoot();
  EXPECT_TRUE(player->isPlaying());
  m.PlaceCamera(12);
  // A shot out of range does more than stay silent: it must end the stream that the nearer shot
  // started.
  m.muzzle->Shoot();
  EXPECT_FALSE(player->isPlaying());

  m.PlaceCamera(5);
  // Starts the stream again, so that the stop that follows can come only from ShootingAttempt.
  m.muzzle->Shoot();
  m.muzzle->ShootingAttempt(false);  // trigger released or magazine empty
  EXPECT_FALSE(player->isPlaying());

  m.rifle->weaponInfo.fireMode = FireMode::SemiAuto;
  // Attachments are set up again after the fire mode changes. The player is still assigned to the
  // muzzle, yet a semi-automatic gun must not use it.
  m.gun->SetupWeaponAttachment(0, {}, nullptr);
  EXPECT_FALSE(m.muzzle->UsingGunSoundPlayer());
}

TEST(WeaponMuzzle, OnItsOwnSourceAShotPlaysOneClipAtTheOthersPriority) {
  MuzzleSound m;
  auto* source = m.muzzle->gameObject()->AddComponent<engine::AudioSource>();
  // No gunSoundPlayer is assigned in this test, so shots go through this source.
  m.muzzle->audioSource = source;
  // The distant shot comes first, while the source has never played, so silence here cannot be the
  // end of an earlier clip.
  m.PlaceCamera(12);
  m.muzzle->Shoot();
  EXPECT_FALSE(source->isPlaying());
  m.PlaceCamera(3);
  m.muzzle->Shoot();
  ASSERT_TRUE(source->isPlaying());
  EXPECT_EQ(source->clip()->name, "bang");
  EXPECT_EQ(source->priority(), 50);  // nobody's own gun here
  // The pitch may vary by up to 2 percent around normal, so the test checks a range and not an
  // exact value.
  EXPECT_GE(source->pitch(), 0.98f);
  EXPECT_LE(source->pitch(), 1.02f);
  EXPECT_FLOAT_EQ(source->volume(), Utilities::AudioSetting::soundEffectVolume());
}

}  // namespace
}  // namespace Korvane
