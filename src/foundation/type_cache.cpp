/*
 * Resolves type names through the registry and keeps the results in per-world state. GetType
 * consults the remembered answers first, then the hinted module, then the whole registry, and
 * stores whatever came out, null included. The state also tracks module names, and its
 * registration subscription keeps both up to date.
 */
#include "foundation/type_cache.h"

#include <unordered_set>

#include "engine/core/world_local.h"

namespace Utilities {

namespace {

// Not copyable, because the subscribed callback captures this object's address; the destructor
// must unsubscribe before that address goes stale.
struct State {
  State() {
    for (const engine::TypeInfo* type : engine::TypeRegistry::All()) AddModule(*type);
    token = engine::TypeRegistry::typeRegistered().Subscribe([this](const engine::TypeInfo& type) {
      AddModule(type);
      cachedTypes.clear();
    });
  }
  ~State() { engine::TypeRegistry::typeRegistered().Unsubscribe(token); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  void AddModule(const engine::TypeInfo& type) {
    std::string module = TypeCache::ModuleOf(type);
    // The set filters duplicates while the vector keeps first-seen order. insert copies the
    // string, so moving it afterwards is fine.
    if (assembliesByName.insert(module).second) assembliesByIndex.push_back(std::move(module));
  }

  std::unordered_map<std::string, const engine::TypeInfo*> cachedTypes;
  std::unordered_set<std::string> assembliesByName;
  std::vector<std::string> assembliesByIndex;
  engine::EventToken token;
};

engine::WorldLocal<State> state;

// The module asked for a type of its own by full name.
bool TryDirectTypeLookup(const State& s, std::string_view assemblyName, std::string_view typeName,
                         const engine::TypeInfo*& type) {
  if (!s.assembliesByName.contains(std::string(assemblyName))) return false;
  const engine::TypeInfo* found = engine::TypeRegistry::Find(typeName);
  // With hint "engine" and name "Korvane.Health" the type is found, but its module differs, so the
  // lookup fails here and GetType falls back to the indirect one.
  if (!found || TypeCache::ModuleOf(*found) != assemblyName) return false;
  type = found;
  return true;
}

// Every module in load order. The registry's lookup by full name is exact and ordinal, so
// it answers for all of them at once: one type has one full name and one module.
bool TryIndirectTypeLookup(std::string_view typeName, const engine::TypeInfo*& type) {
  type = engine::TypeRegistry::Find(typeName);
  return type != nullptr;
}

}  // namespace

const engine::TypeInfo* TypeCache::GetType(std::string_view name) { return GetType(name, {}); }

const engine::TypeInfo* TypeCache::GetType(std::string_view name, std::string_view assemblyHint) {
  if (name.empty()) return nullptr;
  State& s = state.Get();
  const std::string key(name);
  if (auto it = s.cachedTypes.find(key); it != s.cachedTypes.end()) return it->second;
  const engine::TypeInfo* type = nullptr;
  if (assemblyHint.empty() || !TryDirectTypeLookup(s, assemblyHint, name, type)) TryIndirectTypeLookup(name, type);
  // The key leaves out the hint. That is sound because both lookups ask the registry for the same
  // full name, so a hint never changes the answer.
  s.cachedTypes.emplace(key, type);
  return type;
}

void TypeCache::Reset() { state.Get().cachedTypes.clear(); }

std::string TypeCache::ModuleOf(const engine::TypeInfo& type) {
  // Only the first dot counts: "Korvane.UI.Panel" has it at index 7, which gives "Korvane".
  const std::size_t dot = type.name.find('.');
  return dot == std::string::npos ? std::string("engine") : type.name.substr(0, dot);
}

// This is the live map, so later lookups, registrations and Reset change what the caller sees.
const std::unordered_map<std::string, const engine::TypeInfo*>& TypeCache::cachedTypes() {
  return state.Get().cachedTypes;
}

const std::vector<std::string>& TypeCache::assemblies() { return state.Get().assembliesByIndex; }

}  // namespace Utilities
