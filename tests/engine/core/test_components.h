#pragma once
// Behaviours shared by the core tests: they write every hook they receive to a trace as
// "<Hook> <object name>[<suffix>]".

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"

namespace coretest {

inline std::vector<std::string>& Trace() {
  static std::vector<std::string> trace;
  return trace;
}

class Recorder : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Recorder, engine::Behaviour, "Test.Recorder")

 public:
  virtual std::string Suffix() const { return ""; }
  void Log(const std::string& hook) { Trace().push_back(hook + " " + name() + Suffix()); }

 protected:
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void FixedUpdate() override { Log("FixedUpdate"); }
  void Update() override { Log("Update"); }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }
  void OnApplicationQuit() override { Log("OnApplicationQuit"); }
};

// A second recorder type, to tell two components of one object apart.
class RecorderB : public Recorder {
  KORVANE_DECLARE_TYPE(RecorderB, Recorder, "Test.RecorderB")

 public:
  std::string Suffix() const override { return ".B"; }
};

class EarlyRecorder : public Recorder {
  KORVANE_DECLARE_TYPE(EarlyRecorder, Recorder, "Test.EarlyRecorder", engine::ExecutionOrder(-10))

 public:
  std::string Suffix() const override { return ".early"; }
};

class LateRecorder : public Recorder {
  KORVANE_DECLARE_TYPE(LateRecorder, Recorder, "Test.LateRecorder", engine::ExecutionOrder(10000000))

 public:
  std::string Suffix() const override { return ".late"; }
};

// Updates only; counts its calls.
class Counter : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Counter, engine::Behaviour, "Test.Counter")

 public:
  int updates = 0;
  int fixedUpdates = 0;

 protected:
  void Update() override { ++updates; }
  void FixedUpdate() override { ++fixedUpdates; }
};

// No hooks at all.
class Plain : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Plain, engine::Behaviour, "Test.Plain")
};

// An interface implemented by a component.
struct IDamageable {
  virtual ~IDamageable() = default;
  virtual int ArmorValue() const = 0;
};

class Armor : public engine::Behaviour, public IDamageable {
  KORVANE_DECLARE_TYPE(Armor, engine::Behaviour, "Test.Armor")

 public:
  int value = 1;
  int ArmorValue() const override { return value; }
  static void DeclareFields(engine::Fields<Armor>& f) { f.Field("value", &Armor::value); }
};

}  // namespace coretest
