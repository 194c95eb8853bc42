/*
 * Turns the JSON text of a stage into a checked document, and that document into live checkpoint
 * objects. Load parses the text and has Parse validate it, replacing the ids by which entries name
 * each other with list indexes; the first broken rule is thrown as a Refusal and becomes the error
 * text. Instantiate then builds spawners, processes and areas in that order under one root, using
 * those indexes directly. It leans on Parse for index ranges and component types, so a rule
 * loosened there must be matched here.
 */
#include "match/check_point_document.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/type_registry.h"
#include "engine/net/network_identity.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "match/check_point.h"
#include "match/check_point_manager.h"
#include "match/check_point_process.h"
#include "match/dungeon_check_points.h"
#include "match/dungeon_stage.h"
#include "match/spawn_setups.h"
#include "match/sub_check_point_process.h"

namespace Korvane {

namespace {

using Json = nlohmann::json;

// Bounds of what a stage document may hold.
constexpr size_t kMaxProcesses = 256;
constexpr size_t kMaxSpawners = 64;
constexpr size_t kMaxListEntries = 256;

// Thrown by the helpers and by Parse, and caught in Load, which joins the parts to one line: a
// source named stage with field spawners[0].id and reason "is missing" gives "stage:
// spawners[0].id: is missing".
struct Refusal {
  std::string field;
  std::string why;
};

// Reads typed values out of JSON objects. An absent key gives the fallback or an empty value,
// while a key that is present with the wrong type is refused; an explicit null counts as present
// and is refused too.
class Reader {
 public:
  // The required flag concerns presence only: an empty string passes. Callers with an optional key
  // treat empty and absent alike.
  std::string String(const Json& object, const char* key, const std::string& field, bool required) {
    auto it = object.find(key);
    if (it == object.end()) {
      if (required) throw Refusal{field + "." + key, "is missing"};
      return {};
    }
    if (!it->is_string()) throw Refusal{field + "." + key, "is not a string"};
    return it->get<std::string>();
  }
  float Number(const Json& object, const char* key, const std::string& field, float fallback) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_number()) throw Refusal{field + "." + key, "is not a number"};
    const double value = it->get<double>();
    if (!std::isfinite(value)) throw Refusal{field + "." + key, "is not a finite number"};
    return static_cast<float>(value);
  }
  bool Bool(const Json& object, const char* key, const std::string& field) {
    auto it = object.find(key);
    if (it == object.end()) return false;
    if (!it->is_boolean()) throw Refusal{field + "." + key, "is not true or false"};
    return it->get<bool>();
  }
  // A missing component becomes 0, so {"y": 2} reads as (0, 2, 0).
  engine::Vector3 Vector(const Json& value, const std::string& field) {
    if (!value.is_object()) throw Refusal{field, "is not a vector {x, y, z}"};
    return {Number(value, "x", field, 0), Number(value, "y", field, 0), Number(value, "z", field, 0)};
  }
  // The fallback stands in for the whole vector, not for single components. A size of {"x": 4}
  // therefore reads as (4, 0, 0), not (4, 1, 1), and the callers' check for positive sizes refuses
  // it.
  engine::Vector3 Vector(const Json& object, const char* key, const std::string& field, engine::Vector3 fallback) {
    auto it = object.find(key);
    return it == object.end() ? fallback : Vector(*it, field + "." + key);
  }
  const Json& List(const Json& object, const char* key, const std::string& field, size_t bound) {
    // The result is a reference, so an absent list needs an object that outlives the call. A list
    // that is present is returned from inside the parsed JSON, which must stay alive while the
    // caller uses it.
    static const Json empty = Json::array();
    auto it = object.find(key);
    if (it == object.end()) return empty;
    // An empty field means the top level, where the name is "spawners" rather than ".spawners".
    const std::string name = field.empty() ? key : field + "." + key;
    if (!it->is_array()) throw Refusal{name, "is not a list"};
    // The bound itself is allowed: with a bound of 256, a list of 256 passes and one of 257 is
    // refused.
    if (it->size() > bound) throw Refusal{name, "holds more than " + std::to_string(bound) + " entries"};
    return *it;
  }
};

std::string At(const std::string& list, size_t index) { return list + "[" + std::to_string(index) + "]"; }

// A window {min, max} of seconds; absent: the fallback.
void SecondsWindow(Reader& r, const Json& object, const char* key, const std::string& field, float& min, float& max) {
  auto it = object.find(key);
  if (it == object.end()) return;
  const std::string name = field + "." + key;
  if (!it->is_object()) throw Refusal{name, "is not a window {min, max}"};
  // The values already in min and max serve as fallbacks, so half a window can be given. If they
  // hold 1 and 3, {"min": 5} gives 5 to 3 and is refused below, because the order is checked after
  // merging.
  min = r.Number(*it, "min", name, min);
  max = r.Number(*it, "max", name, max);
  if (min < 0 || max < min) throw Refusal{name, "is not a window of 0 <= min <= max"};
}

std::int32_t WholeNumber(Reader& r, const Json& object, const char* key, const std::string& field, std::int32_t fallback) {
  // The number passes through a float, which holds whole numbers exactly far beyond 100000, so the
  // range allowed here loses nothing. 2.5 fails because its floor is 2.
  const float value = r.Number(object, key, field, static_cast<float>(fallback));
  if (value < 0 || value > 100000 || value != std::floor(value))
    throw Refusal{field + "." + key, "is not a whole number from 0 to 100000"};
  return static_cast<std::int32_t>(value);
}

// Turns an id into the index of its entry. The field passed in is the one that holds the
// reference, so the message points at the place that names the unknown id, not at the list
// searched.
size_t Lookup(const std::map<std::string, size_t>& ids, const std::string& id, const std::string& field,
              const char* what) {
  auto found = ids.find(id);
  if (found == ids.end()) throw Refusal{field, "names no " + std::string(what) + " \"" + id + "\""};
  return found->second;
}

// Reads the sections in order of dependence: spawners, then processes that name spawners and each
// other, then checkpoints that name processes, then the end list that names checkpoints. The order
// of the keys in the text does not matter.
CheckPointDocument Parse(const Json& root) {
  Reader r;
  if (!root.is_object()) throw Refusal{"(document)", "is not an object"};
  CheckPointDocument doc;
  std::map<std::string, size_t> spawnerIds;
  std::map<std::string, size_t> processIds;

  const Json& spawners = r.List(root, "spawners", "", kMaxSpawners);
  for (size_t i = 0; i < spawners.size(); ++i) {
    const std::string field = At("spawners", i);
    if (!spawners[i].is_object()) throw Refusal{field, "is not an object"};
    CheckPointDocument::Spawner s;
    s.id = r.String(spawners[i], "id", field, true);
    s.type = r.String(spawners[i], "type", field, true);
    s.spawnAnimatorState = r.String(spawners[i], "spawnAnimatorState", field, false);
    s.templateId = r.String(spawners[i], "template", field, false);
    s.healthBar = r.String(spawners[i], "healthBar", field, false);
    // The type must be known, creatable and derived from BaseSpawner. Instantiate adds the
    // component by this name and uses the cast result without a null test, so this check is what
    // keeps that cast valid.
    const engine::TypeInfo* type = engine::TypeRegistry::Find(s.type);
    if (!type || !type->create || !type->IsA(engine::TypeOf<BaseSpawner>()))
      throw Refusal{field + ".type", "\"" + s.type + "\" is not a spawner type"};
    // The stored index i is also the entry's place in doc.spawners, because an entry is either
    // appended in turn or ends the whole parse. Skipping a bad entry instead would shift the later
    // indexes.
    if (!spawnerIds.emplace(s.id, i).second) throw Refusal{field + ".id", "\"" + s.id + "\" is defined twice"};
    doc.spawners.push_back(std::move(s));
  }

  const Json& processes = r.List(root, "processes", "", kMaxProcesses);
  // The ids are collected in a pass of their own, so that "next" can name a process further down
  // the list: entry 0 may point to entry 1 before entry 1 has been read.
  for (size_t i = 0; i < processes.size(); ++i) {
    const std::string field = At("processes", i);
    if (!processes[i].is_object()) throw Refusal{field, "is not an object"};
    const std::string id = r.String(processes[i], "id", field, true);
    if (!processIds.emplace(id, i).second) throw Refusal{field + ".id", "\"" + id + "\" is defined twice"};
  }
  for (size_t i = 0; i < processes.size(); ++i) {
    const Json& p = processes[i];
    const std::string field = At("processes", i);
    CheckPointDocument::Process process;
    process.id = r.String(p, "id", field, true);
    process.startDelay = r.Number(p, "startDelay", field, 0);
    process.showEmergency = r.Bool(p, "showEmergency", field);
    if (const std::string next = r.String(p, "next", field, false); !next.empty())
      process.next = Lookup(processIds, next, field + ".next", "process");
    // Shared by "units" and "bosses", whose entries have the same form. It reads from the current
    // process p and reports errors under the key it was given.
    const auto readUnits = [&](const char* key, std::vector<CheckPointDocument::UnitSpawn>& into) {
      const Json& units = r.List(p, key, field, kMaxListEntries);
      for (size_t u = 0; u < units.size(); ++u) {
        const std::string unitField = At(field + "." + key, u);
        if (!units[u].is_object()) throw Refusal{unitField, "is not an object"};
        CheckPointDocument::UnitSpawn unit;
        unit.spawner =
            Lookup(spawnerIds, r.String(units[u], "spawner", unitField, true), unitField + ".spawner", "spawner");
        unit.position = r.Vector(units[u], "position", unitField, {});
        unit.delay = r.Number(units[u], "delay", unitField, 0);
        const Json& steps = r.List(units[u], "steps", unitField, kMaxListEntries);
        for (size_t k = 0; k < steps.size(); ++k) {
          const std::string stepField = At(unitField + ".steps", k);
          if (!steps[k].is_string()) throw Refusal{stepField, "is not a string"};
          const std::string type = steps[k].get<std::string>();
          const engine::TypeInfo* info = engine::TypeRegistry::Find(type);
          // The same condition as for spawners: BuildProcess creates the step by name and adds it
          // to the chain if it casts to this base type.
          if (!info || !info->create || !info->IsA(engine::TypeOf<SpawnedUnitSubCheckPointProcess>()))
            throw Refusal{stepField, "\"" + type + "\" is not a spawned-unit step type"};
          unit.steps.push_back(type);
        }
        into.push_back(unit);
      }
    };
    readUnits("units", process.units);
    using Kind = CheckPointDocument::ProcessKind;
    static const std::map<std::string, Kind> kinds = {
        {"chain", Kind::Chain}, {"spawns", Kind::Spawns}, {"boss", Kind::Boss}, {"survival", Kind::Survival}};
    // A process without a kind, or with an empty one, keeps the default of the document's Process
    // type.
    if (const std::string kind = r.String(p, "kind", field, false); !kind.empty()) {
      const auto found = kinds.find(kind);
      if (found == kinds.end()) throw Refusal{field + ".kind", "\"" + kind + "\" is not chain, spawns, boss or survival"};
      process.kind = found->second;
    }
    // The settings from here on are read for every kind, and BuildProcess picks those its kind
    // uses. A malformed value is therefore refused even where the kind would ignore it.
    SecondsWindow(r, p, "spawnInterval", field, process.spawnIntervalMin, process.spawnIntervalMax);
    SecondsWindow(r, p, "bossSpawnInterval", field, process.bossSpawnIntervalMin, process.bossSpawnIntervalMax);
    process.coexistingCount = WholeNumber(r, p, "coexistingCount", field, process.coexistingCount);
    process.maxSpawnCount = WholeNumber(r, p, "maxSpawnCount", field, process.maxSpawnCount);
    process.spawnDelayAfterKill = r.Number(p, "spawnDelayAfterKill", field, process.spawnDelayAfterKill);
    if (process.spawnDelayAfterKill < 0) throw Refusal{field + ".spawnDelayAfterKill", "is negative"};
    process.spawnByWave = r.Bool(p, "spawnByWave", field);
    readUnits("bosses", process.bosses);
    const Json& randoms = r.List(p, "randomSpawns", field, kMaxListEntries);
    for (size_t k = 0; k < randoms.size(); ++k) {
      const std::string randomField = At(field + ".randomSpawns", k);
      if (!randoms[k].is_object()) throw Refusal{randomField, "is not an object"};
      CheckPointDocument::RandomSpawn random;
      random.spawner =
          Lookup(spawnerIds, r.String(randoms[k], "spawner", randomField, true), randomField + ".spawner", "spawner");
      // An entry without a chance gets 1 and one without a limit gets 0; both must be whole
      // numbers from 0 to 100000.
      random.chance = WholeNumber(r, randoms[k], "chance", randomField, 1);
      random.limit = WholeNumber(r, randoms[k], "limit", randomField, 0);
      const Json& points = r.List(randoms[k], "points", randomField, kMaxListEntries);
      for (size_t q = 0; q < points.size(); ++q) random.points.push_back(r.Vector(points[q], At(randomField + ".points", q)));
      // List returns an empty list for an absent key, so leaving out "points" is refused here as
      // well.
      if (random.points.empty()) throw Refusal{randomField + ".points", "is empty"};
      process.randomSpawns.push_back(std::move(random));
    }
    // Only a boss process needs bosses and only a survival process needs random spawns. A chain or
    // spawns process may have no units at all.
    if ((process.kind == Kind::Boss && process.bosses.empty()) ||
        (process.kind == Kind::Survival && process.randomSpawns.empty()))
      throw Refusal{field, process.kind == Kind::Boss ? "is a boss process without bosses"
                                                      : "is a survival process without randomSpawns"};
    const Json& customs = r.List(p, "customSpawns", field, kMaxListEntries);
    for (size_t c = 0; c < customs.size(); ++c) {
      const std::string customField = At(field + ".customSpawns", c);
      if (!customs[c].is_object()) throw Refusal{customField, "is not an object"};
      CheckPointDocument::CustomSpawn custom;
      custom.identifier = r.String(customs[c], "identifier", customField, true);
      custom.spawner =
          Lookup(spawnerIds, r.String(customs[c], "spawner", customField, true), customField + ".spawner", "spawner");
      const Json& points = r.List(customs[c], "points", customField, kMaxListEntries);
      for (size_t k = 0; k < points.size(); ++k) custom.points.push_back(r.Vector(points[k], At(customField + ".points", k)));
      process.customSpawns.push_back(std::move(custom));
    }
    doc.processes.push_back(std::move(process));
  }
  // A chain that comes back to a process it passed never ends its checkpoint.
  for (size_t start = 0; start < doc.processes.size(); ++start) {
    // The walk is repeated from each process with a fresh set. For A to B to C to B, the walk from
    // A inserts B and C, then fails on B and reports that the chain from A comes back to B. A
    // process that names itself fails on its first step, since the set begins with the start.
    std::set<size_t> seen{start};
    for (auto next = doc.processes[start].next; next; next = doc.processes[*next].next)
      if (!seen.insert(*next).second)
        throw Refusal{At("processes", start) + ".next",
                      "the chain from \"" + doc.processes[start].id + "\" comes back to \"" +
                          doc.processes[*next].id + "\""};
  }

  std::map<std::string, size_t> areaNames;
  const Json& areas = r.List(root, "checkPoints", "", CheckPointManager::kMaxCheckPoints);
  for (size_t i = 0; i < areas.size(); ++i) {
    const Json& a = areas[i];
    const std::string field = At("checkPoints", i);
    if (!a.is_object()) throw Refusal{field, "is not an object"};
    CheckPointDocument::Area area;
    area.name = r.String(a, "name", field, true);
    // An absent or empty type leaves the default class name in place, and that name then goes
    // through the same registry check as a written one.
    if (std::string type = r.String(a, "type", field, false); !type.empty()) area.type = std::move(type);
    const engine::TypeInfo* kind = engine::TypeRegistry::Find(area.type);
    if (!kind || !kind->create || !kind->IsA(engine::TypeOf<CheckPoint>()))
      throw Refusal{field + ".type", "\"" + area.type + "\" is not a checkpoint type"};
    area.position = r.Vector(a, "position", field, {});
    area.size = r.Vector(a, "size", field, {1, 1, 1});
    if (area.size.x <= 0 || area.size.y <= 0 || area.size.z <= 0) throw Refusal{field + ".size", "is not positive"};
    area.endDelay = r.Number(a, "endDelay", field, 0);
    if (const std::string start = r.String(a, "startProcess", field, false); !start.empty())
      area.startProcess = Lookup(processIds, start, field + ".startProcess", "process");
    const Json& points = r.List(a, "spawnPoints", field, kMaxListEntries);
    for (size_t k = 0; k < points.size(); ++k) area.spawnPoints.push_back(r.Vector(points[k], At(field + ".spawnPoints", k)));
    // Without a start object the area keeps its default start kind. Only auto and trigger can be
    // written out; the in-turn kind has no name in the text, so naming any other kind is refused.
    if (auto start = a.find("start"); start != a.end()) {
      const std::string startField = field + ".start";
      if (!start->is_object()) throw Refusal{startField, "is not an object"};
      const std::string kind = r.String(*start, "kind", startField, true);
      if (kind == "auto") {
        area.start = CheckPointDocument::StartKind::Auto;
        area.startDelay = r.Number(*start, "delay", startField, 0);
        if (area.startDelay < 0) throw Refusal{startField + ".delay", "is negative"};
      } else if (kind == "trigger") {
        area.start = CheckPointDocument::StartKind::Trigger;
        area.triggerPosition = r.Vector(*start, "position", startField, {});
        area.triggerSize = r.Vector(*start, "size", startField, {1, 1, 1});
        if (area.triggerSize.x <= 0 || area.triggerSize.y <= 0 || area.triggerSize.z <= 0)
          throw Refusal{startField + ".size", "is not positive"};
      } else {
        throw Refusal{startField + ".kind", "\"" + kind + "\" is not auto or trigger"};
      }
    }
    // Maps the name to the area's place in doc.checkPoints for the end list below; as with
    // spawners, place and index agree because nothing is skipped.
    if (!areaNames.emplace(area.name, i).second) throw Refusal{field + ".name", "\"" + area.name + "\" is defined twice"};
    doc.checkPoints.push_back(std::move(area));
  }
  const Json& ends = r.List(root, "endGameCheckPoints", "", CheckPointManager::kMaxCheckPoints);
  for (size_t i = 0; i < ends.size(); ++i) {
    if (!ends[i].is_string()) throw Refusal{At("endGameCheckPoints", i), "is not a string"};
    // Each entry gives one index, in the order written, and a name listed twice is kept twice.
    doc.endGameCheckPoints.push_back(
        Lookup(areaNames, ends[i].get<std::string>(), At("endGameCheckPoints", i), "checkpoint"));
  }
  return doc;
}

// The position is relative to the parent. Callers that have world coordinates create the child
// first and then call SetPosition on it.
engine::GameObject* Child(const std::string& name, engine::Transform* parent, engine::Vector3 position = {}) {
  engine::GameObject* go = engine::GameObject::Create(name, parent);
  go->transform()->SetLocalPosition(position);
  return go;
}



// Makes an empty child object as the spawn point and pairs it with the spawner at the unit's
// index. The unit's delay and steps are not used here; only the chain branch of BuildProcess reads
// them.
DungeonSpawnSetup Placed(const CheckPointDocument::UnitSpawn& unit, engine::Transform* parent, const std::string& name,
                         const std::vector<BaseSpawner*>& spawners) {
  DungeonSpawnSetup setup;
  setup.spawner = spawners[unit.spawner];
  setup.spawnPoint = Child(name, parent, unit.position)->transform();
  return setup;
}

// Each point gets its own child object, named after the entry and the point: the first point of
// the second entry is "Random 1 0".
RandomSpawnSetups Randoms(const std::vector<CheckPointDocument::RandomSpawn>& randoms, engine::Transform* parent,
                          const std::vector<BaseSpawner*>& spawners) {
  RandomSpawnSetups setups;
  for (size_t i = 0; i < randoms.size(); ++i) {
    RandomSpawnSetup setup;
    setup.spawner = spawners[randoms[i].spawner];
    setup.chance = randoms[i].chance;
    setup.deseriedMaxCoexistenceCount = randoms[i].limit;
    for (size_t k = 0; k < randoms[i].points.size(); ++k) {
      SpawnPointSetup point;
      point.spawnPoint =
          Child("Random " + std::to_string(i) + " " + std::to_string(k), parent, randoms[i].points[k])->transform();
      setup.spawnPoints.push_back(std::move(point));
    }
    setups.spawns.push_back(std::move(setup));
  }
  return setups;
}

// Adds the component for the process kind to its object and fills in that kind's settings. The
// spawner list must run parallel to the document's, since entries are picked by index. The
// successor is not set here because its component may not exist yet; Instantiate links them
// afterwards.
CheckPointProcess* BuildProcess(const CheckPointDocument::Process& p, engine::GameObject& go,
                                const std::vector<BaseSpawner*>& spawners) {
  using Kind = CheckPointDocument::ProcessKind;
  engine::Transform* at = go.transform();
  switch (p.kind) {
    case Kind::Spawns: {
      auto* process = go.AddComponent<DungeonCheckPointProcess>();
      process->spawnInterval = Range(p.spawnIntervalMin, p.spawnIntervalMax);
      process->randomizeSpawns = false;
      for (size_t u = 0; u < p.units.size(); ++u)
        process->spawns.push_back(Placed(p.units[u], at, "Unit " + std::to_string(u), spawners));
      return process;
    }
    case Kind::Boss: {
      auto* process = go.AddComponent<DungeonBossCheckPointProcess>();
      process->bossSpawnInterval = Range(p.bossSpawnIntervalMin, p.bossSpawnIntervalMax);
      process->nonBossSpawnInterval = Range(p.spawnIntervalMin, p.spawnIntervalMax);
      process->nonBossSpawnDelayAfterKill = p.spawnDelayAfterKill;
      process->nonBossCoexistingCount = p.coexistingCount;
      process->nonBossMaxSpawnCount = p.maxSpawnCount;
      process->randomSpawnSetups = Randoms(p.randomSpawns, at, spawners);
      for (size_t u = 0; u < p.bosses.size(); ++u)
        process->bossSpawns.push_back(Placed(p.bosses[u], at, "Boss " + std::to_string(u), spawners));
      return process;
    }
    case Kind::Survival: {
      auto* process = go.AddComponent<DungeonSurvivalCheckPointProcess>();
      process->spawnInterval = Range(p.spawnIntervalMin, p.spawnIntervalMax);
      process->nonBossSpawnDelayAfterKill = p.spawnDelayAfterKill;
      process->coexistingCount = p.coexistingCount;
      process->maxSpawnCount = p.maxSpawnCount;
      process->spawnByWave = p.spawnByWave;
      process->randomSpawnSetups = Randoms(p.randomSpawns, at, spawners);
      return process;
    }
    case Kind::Chain:
      break;
  }
  // A chain becomes a flat list of sub-processes in unit order: the spawn, then the unit's steps,
  // then a health watch. Two units of which the first has one step give five entries: spawn, step,
  // watch, spawn, watch.
  auto* process = go.AddComponent<ChainedCheckPointProcess>();
  process->onlyCheckIfSubProcessesFulfilled = true;
  for (size_t u = 0; u < p.units.size(); ++u) {
    engine::GameObject* unitGo = Child("Unit " + std::to_string(u), at, p.units[u].position);
    auto* spawn = unitGo->AddComponent<UnitSpawnSubCheckPointProcess>();
    spawn->spawnDelay = p.units[u].delay;
    spawn->spawner = spawners[p.units[u].spawner];
    // The unit's object carries these components and is at the same time the spawn point, so its
    // position is the one given in the document.
    spawn->spawnPoint = unitGo->transform();
    process->subProcesses.push_back(spawn);
    for (const std::string& type : p.units[u].steps)
      if (auto* step = dynamic_cast<SpawnedUnitSubCheckPointProcess*>(unitGo->AddComponent(type))) {
        // Steps and watch refer to the spawn sub-process, not to a unit, because no unit exists
        // while the stage is being built.
        step->unitSpawnProcess = spawn;
        process->subProcesses.push_back(step);
      }
    auto* watch = unitGo->AddComponent<UnitHealthCheckSubCheckPointProcess>();
    watch->unitSpawnProcess = spawn;
    watch->healthPercentage = 0;
    process->subProcesses.push_back(watch);
  }
  return process;
}

// Each process family declares its own nextProcess, so the type is found by casting. A kind
// outside these four families would be left without a successor and end its checkpoint, so a new
// one needs a line here.
void SetNext(CheckPointProcess& process, CheckPointProcess* next) {
  if (auto* chained = dynamic_cast<ChainedCheckPointProcess*>(&process)) chained->nextProcess = next;
  if (auto* spawns = dynamic_cast<DungeonCheckPointProcess*>(&process)) spawns->nextProcess = next;
  if (auto* boss = dynamic_cast<DungeonBossProcessBase*>(&process)) boss->nextProcess = next;
  if (auto* survival = dynamic_cast<DungeonSurvivalCheckPointProcess*>(&process)) survival->nextProcess = next;
}

// Gives the area its start condition. The previous checkpoint is null for the first area; it is
// passed on to the auto and trigger conditions, while the in-turn case does not use it and gets
// the plain condition, fulfilled whenever it is asked.
CheckPointCondition* BuildStart(const CheckPointDocument::Area& a, engine::GameObject& go, CheckPoint* previous) {
  switch (a.start) {
    case CheckPointDocument::StartKind::Auto: {
      auto* start = go.AddComponent<DungeonCheckPointAutoStart>();
      start->previousCheckPoint = previous;
      start->delay = a.startDelay;
      return start;
    }
    case CheckPointDocument::StartKind::Trigger: {
      // Placed in the world, not in the area: the box may lie outside it.
      engine::GameObject* box = Child("Start trigger", go.transform());
      box->transform()->SetPosition(a.triggerPosition);
      auto* collider = box->AddComponent<engine::BoxCollider>();
      collider->isTrigger = true;
      collider->size = a.triggerSize;
      box->AddComponent<engine::Rigidbody>()->isKinematic = true;
      // The condition sits on the box beside its collider, not on the area's object, which has a
      // trigger collider of its own for telling whether the player is inside.
      auto* start = box->AddComponent<DungeonCheckPointStartTrigger>();
      start->previousCheckPoint = previous;
      start->checkPointLocation = box->transform();
      return start;
    }
    case CheckPointDocument::StartKind::InTurn:
      break;
  }
  return go.AddComponent<CheckPointCondition>();
}

}  // namespace

std::optional<CheckPointDocument> CheckPointDocument::Load(std::string_view text, const std::string& source,
                                                           std::string& error) {
  // The last argument turns parse exceptions off, so bad text comes back as a discarded value.
  // Refusal is then the one error type this function has to catch.
  const Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    error = source + ": (document): is not JSON";
    return std::nullopt;
  }
  try {
    CheckPointDocument document = Parse(root);
    // Kept for later: Instantiate puts the same source name at the front of its own error lines.
    document.source = source;
    return document;
  } catch (const Refusal& refusal) {
    error = source + ": " + refusal.field + ": " + refusal.why;
  }
  return std::nullopt;
}

// Builds the stage under a new root and returns its manager, or null after a refusal. An empty
// knownTemplate skips the template check; without an error string the message goes to the log.
// What is checked here, template names and health bars, depends on the scene and so cannot be
// settled by Load.
CheckPointManager* CheckPointDocument::Instantiate(std::uint32_t sceneId, engine::Scene scene,
                                                   const std::function<bool(const std::string&)>& knownTemplate,
                                                   std::string* error) const {
  engine::GameObject* root = scene.IsValid() ? engine::GameObject::Create("CheckPoints", scene)
                                             : engine::GameObject::Create("CheckPoints");
  root->AddComponent<engine::NetworkIdentity>()->SetSceneId(sceneId);
  auto* manager = root->AddComponent<CheckPointManager>();

  std::vector<engine::GameObject*> sceneRoots;
  // Health bars are searched by name among the scene's root objects only; one nested under another
  // object is not found.
  if (root->scene().IsValid()) root->scene().GetRootGameObjects(sceneRoots);
  const auto refuse = [&](size_t index, const char* key, const std::string& why) -> CheckPointManager* {
    const std::string line = source + ": " + At("spawners", index) + "." + key + ": " + why;
    if (error) *error = line;
    else engine::Debug::LogError(line);
    // Everything built so far hangs under the root, so destroying it leaves no half-made stage
    // behind.
    engine::Object::DestroyImmediate(root);
    return nullptr;
  };
  std::vector<BaseSpawner*> spawnerComponents;
  for (size_t i = 0; i < spawners.size(); ++i) {
    const Spawner& s = spawners[i];
    engine::GameObject* go = Child("Spawner " + s.id, root->transform());
    auto* spawner = dynamic_cast<BaseSpawner*>(go->AddComponent(s.type));
    spawner->spawnAnimatorState = s.spawnAnimatorState;
    // Points at the spawner's own template name, or is null when its type has none. Writing
    // through it replaces the default name, and giving a template to a type without one is
    // refused.
    std::string* made = spawner->spawnedTemplate();
    if (!s.templateId.empty()) {
      if (!made) return refuse(i, "template", "a " + s.type + " makes no named template");
      *made = s.templateId;
    }
    // Runs after the override, so a default name the document did not touch is checked against the
    // scene as well.
    if (made && knownTemplate && !knownTemplate(*made))
      return refuse(i, "template", "names no template \"" + *made + "\" of the scene");
    if (!s.healthBar.empty()) {
      const auto bar = std::find_if(sceneRoots.begin(), sceneRoots.end(),
                                    [&](engine::GameObject* object) { return object->name() == s.healthBar; });
      if (bar == sceneRoots.end()) return refuse(i, "healthBar", "names no object \"" + s.healthBar + "\" of the scene");
      if (!spawner->TakeHealthBar(**bar))
        return refuse(i, "healthBar", "\"" + s.healthBar + "\" holds no health bar a " + s.type + " shows");
    }
    // Appended once per document entry, which keeps this list parallel to the indexes Parse
    // stored.
    spawnerComponents.push_back(spawner);
  }

  std::vector<CheckPointProcess*> processComponents;
  engine::GameObject* processRoot = Child("Processes", root->transform());
  for (const Process& p : processes) {
    engine::GameObject* go = Child("Process " + p.id, processRoot->transform());
    CheckPointProcess* process = BuildProcess(p, *go, spawnerComponents);
    process->startDelay = p.startDelay;
    process->showEmergency = p.showEmergency;
    for (const CustomSpawn& c : p.customSpawns) {
      CheckPointProcess::CustomSpawnSetup setup;
      setup.identifier = c.identifier;
      setup.spawner = spawnerComponents[c.spawner];
      for (size_t k = 0; k < c.points.size(); ++k)
        setup.spawnPoints.push_back({Child(c.identifier + " " + std::to_string(k), go->transform(), c.points[k])->transform(),
                                     {}, {}, {}});
      process->customSpawnSetups.spawns.push_back(std::move(setup));
    }
    processComponents.push_back(process);
  }
  // Linking waits until every process component exists, since a process may be followed by one
  // further down the list.
  for (size_t i = 0; i < processes.size(); ++i)
    if (processes[i].next) SetNext(*processComponents[i], processComponents[*processes[i].next]);

  for (const Area& a : checkPoints) {
    engine::GameObject* go = Child("CheckPoint " + a.name, root->transform(), a.position);
    auto* area = go->AddComponent<engine::BoxCollider>();
    area->isTrigger = true;
    area->size = a.size;
    go->AddComponent<engine::Rigidbody>()->isKinematic = true;
    auto* checkPoint = dynamic_cast<CheckPoint*>(go->AddComponent(a.type));
    // Read before this area is appended, so the back of the list is the area before it. With areas
    // A, B and C, A gets null, B gets A and C gets B.
    CheckPoint* previous = manager->checkPoints.empty() ? nullptr : manager->checkPoints.back().Get();
    checkPoint->startCondition = BuildStart(a, *go, previous);
    checkPoint->endDelay = a.endDelay;
    if (a.startProcess) checkPoint->startProcess = processComponents[*a.startProcess];
    if (!a.spawnPoints.empty()) {
      engine::GameObject* points = Child("Spawn points", go->transform());
      for (size_t k = 0; k < a.spawnPoints.size(); ++k) {
        engine::GameObject* point = Child("Point " + std::to_string(k), points->transform());
        // Spawn points are world positions, unlike the units of a process. With the area at (10,
        // 0, 0), a point of (12, 0, 0) stays there; set as a local position it would land at (22,
        // 0, 0).
        point->transform()->SetPosition(a.spawnPoints[k]);
      }
      auto* handler = go->AddComponent<RandomSpawnPointHandler>();
      handler->neutralSpawnPoints = points->transform();
      // Called once the point objects exist and their parent is assigned, because the lists are
      // built from what is there at that moment. An area without points gets no handler.
      handler->BuildPointLists();
      checkPoint->spawnPointHandler = handler;
    }
    // The base version collects the bounds of the colliders under the area's object, so it has to
    // follow the creation and sizing of those colliders.
    checkPoint->OnBeforeSerialize();
    manager->checkPoints.push_back(checkPoint);
  }
  // The manager's list was filled in document order, so the stored indexes fit it directly.
  for (size_t index : endGameCheckPoints) manager->endGameCheckPoints.push_back(manager->checkPoints[index]);
  return manager;
}

}  // namespace Korvane
