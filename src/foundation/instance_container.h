#pragma once
// InstanceContainer<T>: a polymorphic object kept inside a saved record as the full name of
// its runtime type plus its own JSON, rebuilt on load through TypeCache.
//
// As a declared field it is written as {"type": ..., "json": ...}: before writing, the live
// instance (when set) gives the type name and the text; after reading, a stored type that
// is T or derives from it is made anew with its parameterless constructor and filled from
// the text (broken text leaves the new instance at its defaults). A type that can no longer
// be found, or is not a T, leaves the instance as it was. T must be a registered type.

#include <memory>
#include <string>
#include <typeindex>

#include "engine/core/fields.h"
#include "engine/core/type_registry.h"
#include "foundation/type_cache.h"

namespace Utilities {

template <class T>
class InstanceContainer {
 public:
  std::string type;
  std::string json;
  std::shared_ptr<T> instance;  // the live object; not serialised

  void OnBeforeSerialize() {
    if (!instance) return;
    const engine::TypeInfo* runtime = engine::TypeRegistry::Find(std::type_index(typeid(*instance)));
    type = runtime ? runtime->name : std::string();
    json = engine::ToJson(*instance);
  }

  void OnAfterDeserialize() {
    if (type.empty()) return;
    const engine::TypeInfo* t = TypeCache::GetType(type);
    if (!t || !t->IsA(engine::TypeOf<T>())) return;
    std::unique_ptr<T> made = t->template CreateAs<T>();
    if (!made) return;
    if (!json.empty()) engine::FromJsonOverwrite(json, *made);
    instance = std::move(made);
  }
};

}  // namespace Utilities

template <class T>
struct engine::FieldCodec<Utilities::InstanceContainer<T>> {
  static void Write(const Utilities::InstanceContainer<T>& v, Json& out, SerializeContext*) {
    Utilities::InstanceContainer<T> current = v;
    current.OnBeforeSerialize();
    json_io::MakeObject(out);
    json_io::SetString(json_io::Member(out, "type"), current.type);
    json_io::SetString(json_io::Member(out, "json"), current.json);
  }
  static bool Read(Utilities::InstanceContainer<T>& v, const Json& in, SerializeContext*) {
    if (!json_io::IsObject(in)) return false;
    if (const Json* t = json_io::Find(in, "type")) json_io::GetString(*t, v.type);
    if (const Json* j = json_io::Find(in, "json")) json_io::GetString(*j, v.json);
    v.OnAfterDeserialize();
    return true;
  }
};
