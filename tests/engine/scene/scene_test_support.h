#pragma once
// Shared by the scene tests: behaviours that write their hooks to a trace as
// "<Hook> <object name>", a component with fields of every kind a scene file sets, and a
// fixture around the test driver.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "engine/scene/scene_manager.h"

namespace scenetest {

using Lines = std::vector<std::string>;

inline Lines& Trace() {
  static Lines trace;
  return trace;
}

class Tracer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Tracer, engine::Behaviour, "SceneTest.Tracer")

 protected:
  void Log(const std::string& hook) { Trace().push_back(hook + " " + name()); }
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }
};

// Fields of the kinds scene files carry, with Refs to other objects of the file. Awake
// writes down what its refs point at, to show they were resolved before any Awake.
class Health : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Health, engine::Behaviour, "SceneTest.Health")

 public:
  float maxHealth = 100;
  std::string label = "none";
  std::vector<int> levels;
  engine::Vector3 offset{0, 0, 0};
  engine::Ref<engine::GameObject> buddy;
  engine::Ref<engine::Transform> anchor;
  engine::Ref<Health> ally;
  std::string seenInAwake;

  static void DeclareFields(engine::Fields<Health>& f) {
    f.Field("maxHealth", &Health::maxHealth)
        .Field("label", &Health::label)
        .Field("levels", &Health::levels)
        .Field("offset", &Health::offset)
        .Field("buddy", &Health::buddy)
        .Field("anchor", &Health::anchor)
        .Field("ally", &Health::ally);
  }

 protected:
  void Awake() override {
    seenInAwake = (buddy ? buddy->name() : "-") + " " + (anchor ? anchor->gameObject()->name() : "-") + " " +
                  (ally ? ally->label : "-");
    Trace().push_back("Awake " + name());
  }
  void OnEnable() override { Trace().push_back("OnEnable " + name()); }
};

// Asks for another scene from its Awake, as a scene's own start-up component would.
class Forwarder : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Forwarder, engine::Behaviour, "SceneTest.Forwarder")

 public:
  std::string next;
  static void DeclareFields(engine::Fields<Forwarder>& f) { f.Field("next", &Forwarder::next); }

 protected:
  void Awake() override {
    if (!next.empty()) engine::SceneManager::LoadScene(next);
  }
};

// A registered component type without a public default constructor.
class Uncreatable : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Uncreatable, engine::Behaviour, "SceneTest.Uncreatable")

 public:
  explicit Uncreatable(int) {}
};

// Writes the trace lines of the scene events.
inline void TraceSceneEvents() {
  using engine::LoadSceneMode;
  using engine::Scene;
  using engine::SceneManager;
  SceneManager::sceneLoaded().Subscribe([](Scene s, LoadSceneMode mode) {
    Trace().push_back("loaded " + s.name() + (mode == LoadSceneMode::Single ? " Single" : " Additive"));
  });
  SceneManager::sceneUnloaded().Subscribe([](Scene s) {
    Trace().push_back("unloaded " + s.name() + (s.isLoaded() ? " (still loaded!)" : ""));
  });
  SceneManager::activeSceneChanged().Subscribe(
      [](Scene from, Scene to) { Trace().push_back("active " + from.name() + " -> " + to.name()); });
}

inline Lines LoadedSceneNames() {
  Lines names;
  for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
    names.push_back(engine::SceneManager::GetSceneAt(i).name());
  return names;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class SceneFixture : public ::testing::Test {
 protected:
  SceneFixture() { Trace().clear(); }
  engine::testing::Driver d;
};

}  // namespace scenetest
