#pragma once
// TypeCache: type names resolved to registered types (engine::TypeRegistry), with every
// answer remembered, failures included.
//
// Code modules: the registry holds the types of the whole program; a type's module is the
// first segment of its full name ("Korvane" for "Korvane.Health"), and types named
// without a dot belong to the module "engine". Modules count as loaded in the order their
// first type registered. Types may register late (on first use), so every registration
// empties the remembered answers: names that failed before are tried again.
//
// The cache belongs to the current world. Main thread only, like the registry's
// registration event it follows.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/type_registry.h"

namespace Utilities {

class TypeCache {
 public:
  TypeCache() = delete;

  // Null for an empty or unknown name. With a hint naming a module, that module is asked
  // first.
  static const engine::TypeInfo* GetType(std::string_view name);
  static const engine::TypeInfo* GetType(std::string_view name, std::string_view assemblyHint);
  // Forgets every remembered answer.
  static void Reset();

  // The module a type belongs to.
  static std::string ModuleOf(const engine::TypeInfo& type);
  // The remembered answers (null for names that were not found) and the modules in load
  // order, for inspection.
  static const std::unordered_map<std::string, const engine::TypeInfo*>& cachedTypes();
  static const std::vector<std::string>& assemblies();
};

}  // namespace Utilities
