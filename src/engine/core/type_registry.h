#pragma once
// The process-wide registry of types by full name, in place of reflection: each registered
// type has its base, a factory (when it is a concrete class with a public default
// constructor), its declared fields (see fields.h) and its attributes.
//
// A class in a header registers with one line at the top of its body, and one line in a
// source file of its library:
//
//   class Health : public engine::Behaviour {
//     KORVANE_DECLARE_TYPE(Health, engine::Behaviour, "Korvane.Health", engine::ExecutionOrder(100))
//    public:
//     float maxHealth = 100;
//     static void DeclareFields(engine::Fields<Health>& f) { f.Field("maxHealth", &Health::maxHealth); }
//   };
//
//   KORVANE_DEFINE_TYPE(Korvane::Health)      // in health.cpp, at namespace scope
//
// A class in a source file, or a class template, uses KORVANE_TYPE with the same arguments,
// which does both at once. Keeping the registration out of headers matters: it instantiates
// the field table and every field's codec, and doing that in every file that includes the
// header was most of the build's time.
//
// Base is the nearest registered base class (void for a root). The optional trailing
// arguments are attribute objects (classes derived from engine::Attribute).
//
// Registration happens during static initialisation of any program that links the file
// holding the registration, and otherwise on the type's first use. A class whose file the
// program does not link is not registered: a module whose types are only named by data
// (scene files) lists them in one function that the program calls at start-up.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/fields.h"

namespace engine {

// Base of class annotations.
struct Attribute {
  virtual ~Attribute() = default;
};

// Where a behaviour's hooks run within each phase: lower first, default 0; ties go by
// creation order. Not inherited.
struct ExecutionOrder : Attribute {
  explicit ExecutionOrder(int value) : order(value) {}
  int order;
};

// The lifecycle hooks a behaviour class overrides.
enum HookBits : uint32_t {
  kHookAwake = 1u << 0,
  kHookOnEnable = 1u << 1,
  kHookStart = 1u << 2,
  kHookFixedUpdate = 1u << 3,
  kHookUpdate = 1u << 4,
  kHookLateUpdate = 1u << 5,
  kHookOnDisable = 1u << 6,
  kHookOnDestroy = 1u << 7,
  kHookOnApplicationQuit = 1u << 8,
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::type_index cppType = typeid(void);
  void* (*create)() = nullptr;        // a new object of this type, or null when not creatable
  void (*destroy)(void*) = nullptr;   // deletes what create made
  void* (*toBase)(void*) = nullptr;   // this type's pointer to its base's
  const FieldTable* fields = nullptr; // inherited fields first
  std::vector<std::shared_ptr<const Attribute>> attributes;  // declared on this type
  uint32_t hooks = 0;
  int executionOrder = 0;
  // The root of this type's bases first, this type last: a component lookup asks IsA of every
  // component it passes, and one look at the other type's depth answers it.
  std::vector<const TypeInfo*> lineage;

  // Strictly derived (false for the type itself).
  bool IsSubclassOf(const TypeInfo& other) const {
    const std::size_t depth = other.lineage.size();
    return depth != 0 && depth < lineage.size() && lineage[depth - 1] == &other;
  }
  // The type itself or derived.
  bool IsA(const TypeInfo& other) const { return this == &other || IsSubclassOf(other); }

  // The first attribute of kind A on this type, or (with inherit) on its nearest base.
  template <class A>
  const A* GetAttribute(bool inherit = true) const {
    for (const TypeInfo* t = this; t; t = inherit ? t->base : nullptr)
      for (const auto& attribute : t->attributes)
        if (auto* a = dynamic_cast<const A*>(attribute.get())) return a;
    return nullptr;
  }

  // A new object viewed as B (a registered class this type derives from), or nullptr.
  template <class B>
  std::unique_ptr<B> CreateAs() const {
    void* p = create ? create() : nullptr;
    if (!p) return nullptr;
    void* viewed = UpcastTo(p, B::StaticType());
    if (!viewed) {
      destroy(p);
      return nullptr;
    }
    return std::unique_ptr<B>(static_cast<B*>(viewed));
  }
  // Converts a pointer to this type into one to `target` (a base), or nullptr.
  void* UpcastTo(void* self, const TypeInfo& target) const;
};

struct TypeRegistry {
  static const TypeInfo* Find(std::string_view name);
  static const TypeInfo* Find(std::type_index type);
  // Every registered type, in registration order.
  static std::vector<const TypeInfo*> All();
  // A new object of the named type viewed as B; nullptr when the name is unknown, the type
  // is not creatable or not a B.
  template <class B>
  static std::unique_ptr<B> Create(std::string_view name) {
    const TypeInfo* t = Find(name);
    return t ? t->CreateAs<B>() : nullptr;
  }
  // Raised (on the registering thread) after each registration.
  static Event<const TypeInfo&>& typeRegistered();

  // Used by KORVANE_TYPE. A second registration of a name logs an error and keeps the first.
  static const TypeInfo& Add(std::unique_ptr<TypeInfo> info);
};

// The registered type of T (T must carry its own KORVANE_TYPE).
template <class T>
const TypeInfo& TypeOf() {
  static_assert(std::is_same_v<typename T::Self, T>, "this class needs its own KORVANE_TYPE line");
  return T::StaticType();
}

class Behaviour;

namespace detail {
template <class T, class Base, class... Attrs>
const TypeInfo& RegisterType(const char* name, uint32_t hooks, Attrs&&... attrs) {
  static_assert(std::is_void_v<Base> || std::is_base_of_v<Base, T>, "Base must be a base class of T");
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->cppType = typeid(T);
  if constexpr (!std::is_void_v<Base>) {
    info->base = &Base::StaticType();
    info->toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
    info->lineage = info->base->lineage;
  }
  info->lineage.push_back(info.get());
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    info->create = []() -> void* { return new T(); };
  }
  info->destroy = [](void* p) { delete static_cast<T*>(p); };
  info->hooks = hooks;
  (info->attributes.push_back(std::make_shared<const std::decay_t<Attrs>>(std::forward<Attrs>(attrs))), ...);
  for (const auto& a : info->attributes)
    if (auto* order = dynamic_cast<const ExecutionOrder*>(a.get())) info->executionOrder = order->order;
  info->fields = &FieldsOf<T>();
  return TypeRegistry::Add(std::move(info));
}
}  // namespace detail

}  // namespace engine

#define KORVANE_DETAIL_HOOK(K, Hook, Bit) \
  (std::is_same_v<decltype(&K::Hook), void (::engine::Behaviour::*)()> ? 0u : (Bit))

// What both forms below declare. KorvaneRegister is a template so that a file that only
// includes the class's header instantiates none of the registration (the field table, the
// codecs of every field, the factory): that work is done once, where StaticType is defined.
#define KORVANE_DETAIL_TYPE_BODY(Type, BaseType, Name, ...)                                        \
 public:                                                                                          \
  using Self = Type;                                                                              \
  using Base = BaseType;                                                                          \
  template <class KorvaneK = Type>                                                                \
  static const ::engine::TypeInfo& KorvaneRegister() {                                            \
    return ::engine::detail::RegisterType<KorvaneK, BaseType>(                                    \
        Name, KorvaneK::KorvaneHookMask() __VA_OPT__(, ) __VA_ARGS__);                            \
  }                                                                                               \
  template <class KorvaneK = Type>                                                                \
  static constexpr uint32_t KorvaneHookMask() {                                                   \
    if constexpr (std::is_base_of_v<::engine::Behaviour, KorvaneK>) {                             \
      return KORVANE_DETAIL_HOOK(KorvaneK, Awake, ::engine::kHookAwake) |                        \
             KORVANE_DETAIL_HOOK(KorvaneK, OnEnable, ::engine::kHookOnEnable) |                  \
             KORVANE_DETAIL_HOOK(KorvaneK, Start, ::engine::kHookStart) |                        \
             KORVANE_DETAIL_HOOK(KorvaneK, FixedUpdate, ::engine::kHookFixedUpdate) |            \
             KORVANE_DETAIL_HOOK(KorvaneK, Update, ::engine::kHookUpdate) |                      \
             KORVANE_DETAIL_HOOK(KorvaneK, LateUpdate, ::engine::kHookLateUpdate) |              \
             KORVANE_DETAIL_HOOK(KorvaneK, OnDisable, ::engine::kHookOnDisable) |                \
             KORVANE_DETAIL_HOOK(KorvaneK, OnDestroy, ::engine::kHookOnDestroy) |                \
             KORVANE_DETAIL_HOOK(KorvaneK, OnApplicationQuit, ::engine::kHookOnApplicationQuit); \
    } else {                                                                                      \
      return 0u;                                                                                  \
    }                                                                                             \
  }                                                                                               \
                                                                                                  \
 private:                                                                                         \
  template <class>                                                                                \
  friend struct ::engine::detail::FieldTableBuilder;                                              \
                                                                                                  \
 public:

// See the top of this header: the whole registration inline, for a class in a source file or
// a class template. Leaves the class in `public:` access.
#define KORVANE_TYPE(Type, BaseType, Name, ...)                                                    \
  KORVANE_DETAIL_TYPE_BODY(Type, BaseType, Name __VA_OPT__(, ) __VA_ARGS__)                        \
  static const ::engine::TypeInfo& StaticType() {                                                 \
    static const ::engine::TypeInfo& info = KorvaneRegister<>();                                  \
    return info;                                                                                  \
  }                                                                                               \
                                                                                                  \
 private:                                                                                         \
  static inline const ::engine::TypeInfo& korvaneRegistration_ = StaticType();                    \
                                                                                                  \
 public:

// The form for a class in a header: the registration is compiled once, by
// KORVANE_DEFINE_TYPE(Namespace::Type) at namespace scope in one source file of the class's
// library (scripts/check-types checks that every header class has its line).
#define KORVANE_DECLARE_TYPE(Type, BaseType, Name, ...)                                            \
  KORVANE_DETAIL_TYPE_BODY(Type, BaseType, Name __VA_OPT__(, ) __VA_ARGS__)                        \
  static const ::engine::TypeInfo& StaticType();

#define KORVANE_DETAIL_CONCAT2(a, b) a##b
#define KORVANE_DETAIL_CONCAT(a, b) KORVANE_DETAIL_CONCAT2(a, b)
// Registers the type during static initialisation of any program that links this file.
#define KORVANE_DEFINE_TYPE(Type)                                                                  \
  const ::engine::TypeInfo& Type::StaticType() {                                                  \
    static const ::engine::TypeInfo& info = Type::KorvaneRegister<>();                            \
    return info;                                                                                  \
  }                                                                                               \
  namespace {                                                                                     \
  [[maybe_unused]] const ::engine::TypeInfo& KORVANE_DETAIL_CONCAT(korvaneRegistered_, __COUNTER__) = \
      Type::StaticType();                                                                         \
  }
