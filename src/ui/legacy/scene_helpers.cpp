/*
 * Gives scenes small behaviours that act from engine callbacks, plus a stopwatch. The components
 * that need an audio source or animator look it up on their own object once and keep it in a Ref,
 * which is tested before each use, so a missing one makes the call do nothing. Timed work takes
 * one of two clocks: the components count game frame time, while Timer reads real time since
 * startup. Timer's laps and total both go through GetTime, so they share one starting point.
 */
#include "ui/legacy/scene_helpers.h"

#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/render/lod_group.h"
#include "engine/render/renderer.h"
#include "ui/legacy/utility.h"

// ---- music --------------------------------------------------------------------------------

void AudioSourceChangeController::Start() {
  // Replaces whatever the public field held. While the Ref is empty, ChangeAudioCilp returns
  // without effect.
  audioSource = engine::Ref<engine::AudioSource>(gameObject()->GetComponent<engine::AudioSource>());
}

// Unlike ChangeBackgourdMusic, this compares nothing: the clip is set even if the source already
// has it. With canPlay false the clip is only put in place and Play is not called.
void AudioSourceChangeController::ChangeAudioCilp(std::shared_ptr<engine::AudioClip> clip, bool canPlay) {
  engine::AudioSource* source = audioSource.Get();
  if (!source) return;
  source->SetClip(std::move(clip));
  if (canPlay) source->Play();
}

void ChangeMusicCilp::ChangeBackgourdMusic(engine::AudioSource* audioSource, const std::shared_ptr<engine::AudioClip>& clip) {
  // The comparison is by pointer, so two separately loaded copies of one piece count as different
  // clips. A source that already holds this clip is left exactly as it is, playing or not.
  if (!audioSource || !clip || audioSource->clip() == clip) return;
  audioSource->SetClip(clip);
  audioSource->Play();
}

// ---- scene behaviours ---------------------------------------------------------------------

void AutoDisable::Update() {
  // With disableTime 1 and frames of 0.4 s, time runs 0.4, 0.8, 1.2 and the object is hidden in
  // the third frame.
  time += engine::Time::deltaTime();
  if (time < disableTime) return;
  time = 0;
  gameObject()->SetActive(false);
}

void AutoDisable::OnDisable() {
  // Switching the component off hides the object; hiding the object needs nothing more.
  if (gameObject()->activeSelf()) gameObject()->SetActive(false);
}

void AutoDisableMeshRender::OnEnable() {
  // Only the renderer goes off; the object stays active and its other components carry on.
  if (auto* renderer = gameObject()->GetComponent<engine::MeshRenderer>()) renderer->SetEnabled(false);
}

void DDOL::Awake() { engine::Object::DontDestroyOnLoad(gameObject()); }

void AnimatorTest::Awake() { animator_ = engine::Ref<engine::Animator>(gameObject()->GetComponent<engine::Animator>()); }

void AnimatorTest::Update() {
  if (engine::Animator* animator = animator_.Get()) animator->Update(engine::Time::deltaTime());
}

void ListLODGroups::Start() {
  std::vector<engine::LODGroup*> groups;
  gameObject()->GetComponentsInChildren(groups, true);
  for (const engine::LODGroup* group : groups) engine::Debug::Log(group->gameObject()->name());
  engine::Debug::Log(std::string(47, '-'));
  // With no groups at all, the dashes and "0 LodGroups found" are still logged.
  engine::Debug::Log(std::to_string(groups.size()) + " LodGroups found");
}

void TestSetactive::TestActiveOnclick() { StartCoroutine(Blink()); }

engine::Routine TestSetactive::Blink() {
  // Ten rounds of 0.5 s hidden take about five seconds, plus a frame each. The target is fetched
  // again after every wait because it may have gone in the meantime.
  for (int i = 0; i < 10; ++i) {
    if (engine::GameObject* shown = target.Get()) shown->SetActive(false);
    co_await engine::WaitForSeconds{0.5f};
    if (engine::GameObject* shown = target.Get()) shown->SetActive(true);
    co_await engine::NextFrame{};
  }
}

// ---- the stopwatch ------------------------------------------------------------------------

Timer::Timer(std::string text, bool on) : description(std::move(text)), enabled(on) {
  lapTimes.reserve(kLapRoom);
  lapStrings.reserve(kLapRoom);
  // The clock starts last, so the time spent reserving room is not measured.
  Start();
}

void Timer::Start() { startTime_ = engine::Time::realtimeSinceStartupAsDouble(); }

float Timer::GetTime() {
  // The subtraction is done in double, and only the small difference is narrowed. After 100000 s
  // of uptime a float steps by about 8 ms, too coarse for laps. Example: a start at 12.5 and now
  // 12.75 give 250.
  timeDelta = static_cast<float>((engine::Time::realtimeSinceStartupAsDouble() - startTime_) * 1000.0);
  return timeDelta;
}

float Timer::Lap(const std::string& lapStr) {
  const float now = GetTime();
  // Both values count from the start, so laps taken at 120 ms and 200 ms are stored as 120 and 80.
  const float lap = now - timeAtLastLap;
  timeAtLastLap = now;
  lapStrings.push_back(lapStr + ": ");
  lapTimes.push_back(lap);
  ++numLapTimes;
  return lap;
}

float Timer::End() {
  const float total = GetTime();
  // Switching the display off silences only the log; the caller still gets the total.
  if (!enabled || !globalTimerDisplayEnabled()) return total;
  // Built afresh each time (the description is left as it is), so each End lists the laps once.
  std::string line = description + " : ";
  // lapStrings and lapTimes are read by the same index, so whatever adds to one must add to the
  // other, as Lap does.
  for (std::size_t i = 0; i < lapTimes.size(); ++i)
    line += " (" + lapStrings[i] + " " + Utility::FormatRelate::FixedPoint(lapTimes[i], 1, 1) + ") ";
  engine::Debug::Log(line + Utility::FormatRelate::FixedPoint(total, 1, 1) + "ms\n");
  return total;
}

// Each class that uses KORVANE_DECLARE_TYPE in the header has its matching line here; plain types
// such as Timer have none.
KORVANE_DEFINE_TYPE(AudioSourceChangeController)
KORVANE_DEFINE_TYPE(AutoDisable)
KORVANE_DEFINE_TYPE(AutoDisableMeshRender)
KORVANE_DEFINE_TYPE(DDOL)
KORVANE_DEFINE_TYPE(AnimatorTest)
KORVANE_DEFINE_TYPE(ListLODGroups)
KORVANE_DEFINE_TYPE(TestSetactive)
KORVANE_DEFINE_TYPE(MaterialType)
KORVANE_DEFINE_TYPE(ShaderSearch)
KORVANE_DEFINE_TYPE(CustomObjectCombineTool)
KORVANE_DEFINE_TYPE(MeshToTerrainBoundsHelper)
KORVANE_DEFINE_TYPE(KorvaneEditor::MeshGizmos)
KORVANE_DEFINE_TYPE(LightProbesPlacer)
KORVANE_DEFINE_TYPE(Destructible)
KORVANE_DEFINE_TYPE(ReferencedFrom)
KORVANE_DEFINE_TYPE(gold_ranks_demo_script)
KORVANE_DEFINE_TYPE(TestCompression)
