// The interface sounds on the recording mixer.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "content/bundles/asset_bundle_manager.h"
#include "content/items/databases.h"
#include "content/items/effects.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_builder.h"
#include "engine/core/game_object.h"
#include "foundation/audio_setting.h"
#include "foundation/audio_source_pool.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/ui_sound.h"

namespace uisoundtest {
namespace {

using Korvane::UI::UISoundEffectClipManager;
using Korvane::UI::UISoundType;
namespace fs = std::filesystem;

// A mono 16-bit WAVE file of one second of silence at 8 kHz.
std::string Wav() {
  // RIFF numbers are stored with the least significant byte first, so 16000, which is 0x3E80,
  // becomes 80 3E 00 00. Shifting byte by byte gives that order on any host.
  auto u32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [](std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
  };
  // One second at 8000 samples of two bytes each.
  const uint32_t bytes = 16000;
  std::string s = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36, plus the samples.
  u32(s, 36 + bytes);
  s += "WAVEfmt ";
  // The format chunk has a 16-byte body: PCM, one channel, 8000 samples a second, 16000 bytes a
  // second, 2 bytes a frame and 16 bits a sample. The byte rate and frame size must agree with the
  // other fields.
  u32(s, 16);
  u16(s, 1);
  u16(s, 1);
  u32(s, 8000);
  u32(s, 16000);
  u16(s, 2);
  u16(s, 16);
  s += "data";
  u32(s, bytes);
  s.append(bytes, '\0');
  return s;
}

// Takes sounds through the whole chain: WAVE files are built into a bundle, database items name
// its clips, and the manager's references name the items. PlaySFX is then judged by what the
// recording mixer reports.
class UISounds : public ::testing::Test {
 protected:
  void SetUp() override {
    // Seven sound items, kind i naming item 10 + i with one clip "Ui<i>" at volume 0.5 + 0.05 i.
    const fs::path site = d.dataPath() / "uisounds-site";
    fs::create_directories(site / "data" / "uisounds");
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the bundle build reads them.
    for (int i = 0; i < 7; ++i)
      std::ofstream(site / "data" / "uisounds" / ("Ui" + std::to_string(i) + ".wav")) << Wav();
    engine::BundleBuildOptions options;
    options.dataFolder = site / "data";
    options.outputFolder = site / "out";
    const auto built = engine::BuildBundles(options);
    ASSERT_TRUE(built.ok) << built.error;
    auto bundle = engine::AssetBundle::LoadFromFile(site / "out" / "Android" / "uisounds");
    ASSERT_TRUE(bundle);
    // The name registered here must match the bundle name in each item's clip reference below.
    AssetBundles::AssetBundleManager::LoadAssetBundleDirectly("uisounds", bundle);
    for (int i = 0; i < 7; ++i) {
      auto item = std::make_unique<Korvane::SoundItem>();
      item->Setup("UiSound" + std::to_string(i), static_cast<uint32_t>(10 + i));
      Korvane::SoundItem::Audio audio;
      audio.audioClip = {"uisounds", "Ui" + std::to_string(i)};
      audio.audioSourceOptions.volume = 0.5f + 0.05f * static_cast<float>(i);
      item->audioList.push_back(audio);
      effects.items.push_back(std::move(item));
    }
    auto silent = std::make_unique<Korvane::SoundItem>();  // an item without clips
    silent->Setup("Silent", 30);
    effects.items.push_back(std::move(silent));
    Korvane::EffectDatabase::SetInstance(&effects);

    auto* pool = engine::GameObject::Create("AudioPool");
    // The pool is inactive until its size is set, so that it wakes with four sources.
    pool->SetActive(false);
    pool->AddComponent<AudioSourcePooling::AudioSourcePoolManager>()->poolSize = 4;
    pool->SetActive(true);

    ASSERT_TRUE(toolkittest::LoadTemplate("ui/UISoundEffectClipManager.prefab"));
    d.Step();
    manager = UISoundEffectClipManager::instance();
    ASSERT_NE(manager, nullptr);
    // The order follows the numeric values of UISoundType, because the tests expect kind i to play
    // clip "Ui<i>".
    int32_t* refs[] = {&manager->standardButton, &manager->buttonNotWork, &manager->missionComplete,
                       &manager->claimReward, &manager->purchase, &manager->popup, &manager->openLootbox};
    for (int i = 0; i < 7; ++i) *refs[i] = 10 + i;
  }
  // The database is a fixture member registered by address, so the global pointer must be cleared
  // before the member is destroyed.
  void TearDown() override { Korvane::EffectDatabase::SetInstance(nullptr); }

  // The clip and volume of every source that started to play since the last call.
  std::vector<std::pair<std::string, float>> Played() {
    std::vector<std::pair<std::string, float>> out;
    for (const auto& e : d.audio().events()) {
      if (e.kind != engine::AudioEventKind::Play) continue;
      // The event holds only a source id, so clip and volume are read from the source itself,
      // which must still be playing. Call this right after the sound starts, before stepping past
      // its end.
      for (auto* source : d.audio().PlayingSources())
        if (source->GetInstanceID() == e.sourceId) out.emplace_back(source->clip()->name, source->volume());
    }
    // Clearing the events makes each call cover only what came after the last one, so a call whose
    // result is ignored serves as a reset.
    d.audio().Clear();
    return out;
  }

  engine::testing::Driver d;
  Korvane::EffectDatabase effects;
  UISoundEffectClipManager* manager = nullptr;
};

TEST_F(UISounds, EveryKindPlaysItsItemAtTheCurrentSoundEffectVolume) {
  Utilities::AudioSetting::SetSoundEffectVolume(0.8f);
  Played();
  for (int kind = 0; kind < 7; ++kind) {
    SCOPED_TRACE(kind);
    UISoundEffectClipManager::PlaySFX(static_cast<UISoundType>(kind));
    const auto played = Played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].first, "Ui" + std::to_string(kind));
    // The item's volume is multiplied by the setting: kind 2 has 0.6, which gives 0.6 * 0.8 =
    // 0.48.
    EXPECT_NEAR(played[0].second, (0.5f + 0.05f * static_cast<float>(kind)) * 0.8f, 1e-5f);
    // Two seconds outlast the one-second clip. Seven kinds share four sources, so the loop relies
    // on their return.
    d.Step(2);  // the clip has run out and its source is back in the pool
  }
  // A new setting reaches the next sound without any other call.
  Utilities::AudioSetting::SetSoundEffectVolume(0.25f);
  Played();
  UISoundEffectClipManager::PlaySFX(UISoundType::Purchase);
  const auto played = Played();
  ASSERT_EQ(played.size(), 1u);
  // Purchase is kind 4, whose item has volume 0.5 + 0.05 * 4 = 0.7.
  EXPECT_NEAR(played[0].second, 0.7f * 0.25f, 1e-5f);
}

TEST_F(UISounds, AKindOutsideTheSevenAnUnsetOrEmptyReferenceOrNoManagerStaysSilent) {
  Played();
  d.ClearLogs();
  UISoundEffectClipManager::PlaySFX(static_cast<UISoundType>(7));
  UISoundEffectClipManager::PlaySFX(static_cast<UISoundType>(-1));
  manager->popup = -1;
  UISoundEffectClipManager::PlaySFX(UISoundType::Popup);
  manager->popup = 99;  // no such item
  UISoundEffectClipManager::PlaySFX(UISoundType::Popup);
  manager->popup = 30;  // an item without clips
  UISoundEffectClipManager::PlaySFX(UISoundType::Popup);
  EXPECT_TRUE(Played().empty());
  engine::Object::Destroy(manager->gameObject());
  // Destroy takes effect during the step, so the manager is gone only after it.
  d.Step();
  Played();
  UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
  EXPECT_TRUE(Played().empty());
  EXPECT_TRUE(d.logs().empty()) << "nothing is reported";
}

}  // namespace
}  // namespace uisoundtest

namespace uisoundtest {
namespace {

TEST(AudioPlayerClips, PlayOnceStopsWhatPlaysAndStartsTheClipAtTheVolumeAnIndexOutsideChangesNothing) {
  engine::testing::Driver d;
  Utilities::AudioSetting::SetSoundEffectVolume(0.6f);
  auto* object = engine::GameObject::Create("Guide");
  object->SetActive(false);
  auto* source = object->AddComponent<engine::AudioSource>();
  auto* player = object->AddComponent<Korvane::UI::AudioPlayer>();
  player->audioItems = {{engine::AudioClip::Create("GuideA", 5)}, {engine::AudioClip::Create("GuideB", 5)}};
  object->SetActive(true);
  ASSERT_EQ(player->source(), source);

  player->PlayOnce(0);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->clip()->name, "GuideA");
  EXPECT_FLOAT_EQ(source->volume(), 0.6f);
  d.audio().Clear();
  player->PlayOnce(1);
  // A stop and a play are both expected, hence at least two events. The log was cleared after the
  // first clip, so the stop counted next belongs to this call.
  ASSERT_EQ(d.audio().EventsOf(source).size() >= 2, true);
  EXPECT_EQ(d.audio().Count(engine::AudioEventKind::Stop, source), 1) << "stopped before the new clip";
  EXPECT_EQ(source->clip()->name, "GuideB");
  d.audio().Clear();
  // With two clips, 2 is the first index past the end. The index has to be checked before the
  // source is stopped, or a bad one would silence the running clip.
  for (int index : {2, -1}) player->PlayOnce(index);
  EXPECT_EQ(source->clip()->name, "GuideB");
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(d.audio().Count(engine::AudioEventKind::Stop, source), 0);
  EXPECT_EQ(d.audio().Count(engine::AudioEventKind::Play, source), 0);
}

}  // namespace
}  // namespace uisoundtest
