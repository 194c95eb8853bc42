#pragma once
// The checkpoints of a cooperative stage as a JSON document: the checkpoints in play order
// (area, player spawn points, end delay, first process), the processes (start delay, the
// units each spawns and waits for, custom spawns, the next process) and the spawners by
// identifier. Load checks the whole document and refuses it, naming the file and the field,
// when it does not read, names a process or spawner it does not define, or chains processes
// into a cycle; Instantiate builds the manager, checkpoints, processes and spawners.
//
//   {"spawners":   [{"id": "grunt", "type": "Korvane.SomeSpawner", "spawnAnimatorState": "Idle"}],
//    "processes":  [{"id": "wave", "startDelay": 1, "showEmergency": false, "next": "wave2",
//                    "units": [{"spawner": "grunt", "position": {"x": 0, "y": 0, "z": 5}, "delay": 0}],
//                    "customSpawns": [{"identifier": "extra", "spawner": "grunt",
//                                      "points": [{"x": 1, "y": 0, "z": 1}]}]}],
//    "checkPoints": [{"name": "Gate", "type": "Korvane.CheckPoint", "position": {...}, "size": {...}, "endDelay": 0,
//                     "startProcess": "wave", "spawnPoints": [{"x": 0, "y": 0, "z": 0}]}],
//    "endGameCheckPoints": ["Gate"]}
//
// A spawner's "template" names the spawnable template it makes (in place of its own default);
// its "healthBar" names an object at the top of the scene holding the stage's shared enemy
// health bar, which the spawner points at each unit it makes.
// A process's "kind" picks what runs it: "chain" (the default: its units spawn after their
// delays and the process waits for them all), "spawns" (its units one after the other every
// "spawnInterval" {min, max}, ending as soon as none lives), "boss" (its "bosses" one after
// the other every "bossSpawnInterval", with escorts drawn from "randomSpawns": at most
// "coexistingCount" alive, "maxSpawnCount" in all, a pause of "spawnDelayAfterKill" after the
// cap) or "survival" (a stream from "randomSpawns" with the same three counts, in waves when
// "spawnByWave"). Random spawns read {"spawner", "chance", "limit", "points": [...]}.
// A chain's unit may list "steps": type names of spawned-unit steps (such as a boss's roar)
// that run, in order, between its spawn and the wait for its death.
// A checkpoint's "start" is absent (it starts in its turn), {"kind": "auto", "delay": 3}
// (that long after the checkpoint before it finished) or {"kind": "trigger", "position",
// "size"} (a player walking into that box after the checkpoint before it finished).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene.h"
#include "engine/math/vector3.h"

namespace Korvane {

class CheckPointManager;

struct CheckPointDocument {
  struct Spawner {
    std::string id;
    std::string type;
    std::string spawnAnimatorState;
    std::string templateId;  // "template": what it makes, when not its default
    std::string healthBar;   // "healthBar": the scene object holding the shared bar
  };
  struct UnitSpawn {
    size_t spawner = 0;  // index into spawners
    engine::Vector3 position;
    float delay = 0;
    std::vector<std::string> steps;  // spawned-unit step types, in order
  };
  struct CustomSpawn {
    std::string identifier;
    size_t spawner = 0;
    std::vector<engine::Vector3> points;
  };
  struct RandomSpawn {
    size_t spawner = 0;
    std::int32_t chance = 1;
    std::int32_t limit = 0;
    std::vector<engine::Vector3> points;
  };
  enum class ProcessKind : std::uint8_t { Chain, Spawns, Boss, Survival };
  enum class StartKind : std::uint8_t { InTurn, Auto, Trigger };
  struct Process {
    std::string id;
    ProcessKind kind = ProcessKind::Chain;
    float spawnIntervalMin = 0.5f;
    float spawnIntervalMax = 1;
    float bossSpawnIntervalMin = 0.5f;
    float bossSpawnIntervalMax = 1;
    std::int32_t coexistingCount = 4;
    std::int32_t maxSpawnCount = 20;
    float spawnDelayAfterKill = 4;
    bool spawnByWave = false;
    std::vector<UnitSpawn> bosses;
    std::vector<RandomSpawn> randomSpawns;
    float startDelay = 0;
    bool showEmergency = false;
    std::optional<size_t> next;
    std::vector<UnitSpawn> units;
    std::vector<CustomSpawn> customSpawns;
  };
  struct Area {
    std::string name;
    std::string type = "Korvane.CheckPoint";  // a checkpoint kind
    engine::Vector3 position;
    engine::Vector3 size{1, 1, 1};
    float endDelay = 0;
    std::optional<size_t> startProcess;
    std::vector<engine::Vector3> spawnPoints;
    StartKind start = StartKind::InTurn;
    float startDelay = 0;
    engine::Vector3 triggerPosition;
    engine::Vector3 triggerSize{1, 1, 1};
  };

  std::vector<Spawner> spawners;
  std::vector<Process> processes;
  std::vector<Area> checkPoints;
  std::vector<size_t> endGameCheckPoints;
  std::string source;  // the file it was read from, for the refusals of Instantiate

  // The document, or none with `error` set to one line "<source>: <field>: <why>".
  static std::optional<CheckPointDocument> Load(std::string_view text, const std::string& source, std::string& error);

  // Builds everything as a new root object of `scene` (the active scene when invalid) whose
  // network identity has `sceneId`; the same document and id on every peer. Refuses (none
  // made, `error` set to one line "<source>: <field>: <why>") a spawner given a template it
  // cannot take or a health bar the scene lacks, and, when `knownTemplate` is given, one whose
  // template it does not know.
  CheckPointManager* Instantiate(std::uint32_t sceneId, engine::Scene scene = {},
                                 const std::function<bool(const std::string&)>& knownTemplate = {},
                                 std::string* error = nullptr) const;
};

}  // namespace Korvane
