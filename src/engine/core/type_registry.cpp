/*
 * Keeps the process-wide table of type descriptions: Add files each one under its C++ type and its
 * name, and lookups hand out pointers to it. One mutex guards the table, and entries are not
 * removed, so a pointer stays valid after the lock is released. Table and event are made on first
 * use, because registrations run during static initialisation, before any fixed order among source
 * files.
 */
#include "engine/core/type_registry.h"

#include <mutex>
#include <unordered_map>

#include "engine/core/debug.h"

namespace engine {
namespace {

// `types` owns the entries and both maps point at them; the unique_ptr keeps an entry's address
// fixed when the vector grows.
struct Registry {
  std::mutex mutex;
  std::vector<std::unique_ptr<TypeInfo>> types;
  std::unordered_map<std::string, const TypeInfo*> byName;
  std::unordered_map<std::type_index, const TypeInfo*> byType;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry();  // lives to the end: types are read during exit
  return *registry;
}

}  // namespace

// Goes one base at a time because a base part may lie at another address than the whole object. A
// root has no base, so an unrelated target ends with t null.
void* TypeInfo::UpcastTo(void* self, const TypeInfo& target) const {
  const TypeInfo* t = this;
  while (t && t != &target) {
    self = t->toBase ? t->toBase(self) : nullptr;
    t = t->base;
  }
  return t ? self : nullptr;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.byName.find(std::string(name));
  return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.byType.find(type);
  return it == r.byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  std::vector<const TypeInfo*> all;
  all.reserve(r.types.size());
  for (const auto& t : r.types) all.push_back(t.get());
  return all;
}

Event<const TypeInfo&>& TypeRegistry::typeRegistered() {
  static Event<const TypeInfo&>* event = new Event<const TypeInfo&>();
  return *event;
}

const TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
  Registry& r = TheRegistry();
  const TypeInfo* added;
  {
    std::lock_guard lock(r.mutex);
    if (auto it = r.byType.find(info->cppType); it != r.byType.end()) return *it->second;
    auto [it, inserted] = r.byName.emplace(info->name, info.get());
    if (!inserted) {
      // Keep the first; the duplicate stays reachable through its C++ type only.
      r.byType.emplace(info->cppType, info.get());
      r.types.push_back(std::move(info));
      const TypeInfo& dup = *r.types.back();
      Debug::LogError("TypeRegistry: the type name \"" + dup.name + "\" is registered twice");
      return dup;
    }
    r.byType.emplace(info->cppType, info.get());
    r.types.push_back(std::move(info));
    added = r.types.back().get();
  }
  // The mutex is not recursive: raising the event after its release lets a handler call Find or
  // All.
  typeRegistered().Invoke(*added);
  return *added;
}

const FieldTable* detail::DynamicFields(const std::type_info& type) {
  const TypeInfo* t = TypeRegistry::Find(std::type_index(type));
  return t ? t->fields : nullptr;
}

}  // namespace engine
