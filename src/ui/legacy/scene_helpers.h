#pragma once
// Small components and helpers that the earlier scenes and templates carry.
//
// - AudioSourceChangeController (scene singleton) and ChangeMusicCilp: the legacy menus'
//   music. ChangeBackgourdMusic sets and plays a clip only when it is present and differs
//   from the source's, so a piece already playing is not restarted.
// - AutoDisable: hides its object once it has been shown for disableTime seconds of game
//   time (0: in the first frame); disabling the component hides the object too.
// - AutoDisableMeshRender: switches off its object's mesh renderer when shown.
// - DDOL: its object survives scene loads.
// - AnimatorTest: advances its object's animator once more per frame by the frame time.
// - ListLODGroups: when it starts, logs the name of every level-of-detail group on its object
//   and below, a line of 47 dashes and the count followed by " LodGroups found".
// - TestSetactive: TestActiveOnclick blinks the target ten times (hidden 0.5 s, shown one
//   frame) and leaves it shown.
// - Timer: a millisecond stopwatch over the world's real time that logs its laps on End
//   (see below).
// - MaterialType, ShaderSearch, CustomObjectCombineTool, MeshToTerrainBoundsHelper,
//   CollisionInfo, KorvaneEditor::MeshGizmos: settings the content and its tools read; LightProbesPlacer, Destructible,
//   ReferencedFrom, gold_ranks_demo_script, TestCompression: markers with no behaviour.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/routines/routine.h"
#include "foundation/singleton.h"

class AudioSourceChangeController : public Korvane::Singleton<AudioSourceChangeController> {
  KORVANE_DECLARE_TYPE(AudioSourceChangeController, engine::Behaviour, "AudioSourceChangeController")

 public:
  engine::Ref<engine::AudioSource> audioSource;
  void ChangeAudioCilp(std::shared_ptr<engine::AudioClip> clip, bool canPlay);

 protected:
  void Start() override;
};

struct ChangeMusicCilp {
  static void ChangeBackgourdMusic(engine::AudioSource* audioSource, const std::shared_ptr<engine::AudioClip>& clip);
};

class AutoDisable : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AutoDisable, engine::Behaviour, "AutoDisable")

 public:
  float disableTime = 0;
  float time = 0;

  static void DeclareFields(engine::Fields<AutoDisable>& f) { f.Field("disableTime", &AutoDisable::disableTime); }

 protected:
  void OnEnable() override { time = 0; }
  void Update() override;
  void OnDisable() override;
};

class AutoDisableMeshRender : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AutoDisableMeshRender, engine::Behaviour, "AutoDisableMeshRender")

 public:
  // Only while playing; the running game always is, so the renderer always goes off.
  bool onlyOnPlayMode = true;

  static void DeclareFields(engine::Fields<AutoDisableMeshRender>& f) {
    f.Field("onlyOnPlayMode", &AutoDisableMeshRender::onlyOnPlayMode);
  }

 protected:
  void OnEnable() override;
};

class DDOL : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(DDOL, engine::Behaviour, "DDOL")

 protected:
  void Awake() override;
};

class AnimatorTest : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AnimatorTest, engine::Behaviour, "AnimatorTest")

 protected:
  void Awake() override;
  void Update() override;

 private:
  engine::Ref<engine::Animator> animator_;
};

class ListLODGroups : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ListLODGroups, engine::Behaviour, "ListLODGroups")

 protected:
  void Start() override;
};

class TestSetactive : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TestSetactive, engine::Behaviour, "TestSetactive")

 public:
  engine::Ref<engine::GameObject> target;
  void TestActiveOnclick();

  static void DeclareFields(engine::Fields<TestSetactive>& f) { f.Field("target", &TestSetactive::target); }

 private:
  engine::Routine Blink();
};

// A stopwatch in milliseconds of the world's real time (realtimeSinceStartup).
// - Lap(text) records text + ": " and the time since the previous lap (since the start for
//   the first) and returns that time; every lap is kept (the first 100 have room reserved).
// - End() returns the milliseconds since the start; when this timer and the world's
//   globalTimerDisplayEnabled are both on it logs description + " : ", then for each lap
//   " (" + its text + " " + its time with one decimal + ") ", then the total with one decimal,
//   "ms" and a line break. Each End logs the laps once.
class Timer {
 public:
  static constexpr std::size_t kLapRoom = 100;

  Timer(std::string description, bool enabled);

  // On for the world unless switched off.
  static bool& globalTimerDisplayEnabled() { return globalDisplay_.Get().on; }

  void Start();
  void Reset() { Start(); }
  float GetTime();
  float Lap(const std::string& lapStr);
  float End();

  float timeDelta = 0;
  float timeAtLastLap = 0;
  std::vector<float> lapTimes;
  std::vector<std::string> lapStrings;
  int32_t numLapTimes = 0;
  std::string description;
  bool enabled = true;

 private:
  struct Display {
    bool on = true;
  };
  static inline engine::WorldLocal<Display> globalDisplay_;
  double startTime_ = 0;  // realtimeSinceStartup, seconds
};

enum class MaterialTypeEnum : int32_t {
  Plaster = 0,
  Metall = 1,
  Folliage = 2,
  Rock = 3,
  Wood = 4,
  Brick = 5,
  Concrete = 6,
  Dirt = 7,
  Glass = 8,
  Water = 9,
};

class MaterialType : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MaterialType, engine::Behaviour, "MaterialType")

 public:
  MaterialTypeEnum TypeOfMaterial = MaterialTypeEnum::Plaster;
  static void DeclareFields(engine::Fields<MaterialType>& f) { f.Field("TypeOfMaterial", &MaterialType::TypeOfMaterial); }
};

class ShaderSearch : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ShaderSearch, engine::Behaviour, "ShaderSearch")

 public:
  std::string shaderName = "Standard(Roughness setup)";
  static void DeclareFields(engine::Fields<ShaderSearch>& f) { f.Field("shaderName", &ShaderSearch::shaderName); }
};

class CustomObjectCombineTool : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CustomObjectCombineTool, engine::Behaviour, "CustomObjectCombineTool")

 public:
  engine::Ref<engine::GameObject> objectToCombine;
  bool findLocalPosition = false;
  static void DeclareFields(engine::Fields<CustomObjectCombineTool>& f) {
    f.Field("objectToCombine", &CustomObjectCombineTool::objectToCombine)
        .Field("findLocalPosition", &CustomObjectCombineTool::findLocalPosition);
  }
};

class MeshToTerrainBoundsHelper : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MeshToTerrainBoundsHelper, engine::Behaviour, "MeshToTerrainBoundsHelper")

 public:
  engine::Event<> OnBoundChanged;
  engine::Event<> OnDestroyed;
  engine::Bounds bounds;
};

namespace KorvaneEditor {

// How the content tools mark an object in their views; the running game draws nothing.
class MeshGizmos : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MeshGizmos, engine::Behaviour, "KorvaneEditor.MeshGizmos")

 public:
  std::shared_ptr<engine::Mesh> mesh;  // set by the tools, not by the scene
  engine::Color color = engine::Color::white;
  engine::Color selectedColor = engine::Color::yellow;
  float size = 1;
  bool drawLineToParent = false;
  bool drawLineToGround = true;
  int32_t groundLayer = ~0;  // every layer

  static void DeclareFields(engine::Fields<MeshGizmos>& f) {
    f.Field("color", &MeshGizmos::color)
        .Field("selectedColor", &MeshGizmos::selectedColor)
        .Field("size", &MeshGizmos::size)
        .Field("drawLineToParent", &MeshGizmos::drawLineToParent)
        .Field("drawLineToGround", &MeshGizmos::drawLineToGround)
        .Field("groundLayer", &MeshGizmos::groundLayer);
  }
};

}  // namespace KorvaneEditor

struct CollisionInfo {
  engine::RaycastHit Hit;
};

class LightProbesPlacer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(LightProbesPlacer, engine::Behaviour, "LightProbesPlacer")
};
class Destructible : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Destructible, engine::Behaviour, "Destructible")
};
class ReferencedFrom : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ReferencedFrom, engine::Behaviour, "ReferencedFrom")
};
class gold_ranks_demo_script : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(gold_ranks_demo_script, engine::Behaviour, "gold_ranks_demo_script")
};
class TestCompression : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TestCompression, engine::Behaviour, "TestCompression")
};
