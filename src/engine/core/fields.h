#pragma once
// Declared fields: one declaration per class serves copying (Instantiate), JSON for
// components and plain records, and content documents.
//
//   struct Loadout {
//     int slots = 4; std::vector<std::string> items; Ref<Transform> anchor;
//     static void DeclareFields(engine::Fields<Loadout>& f) {
//       f.Field("slots", &Loadout::slots).Field("items", &Loadout::items).Field("anchor", &Loadout::anchor);
//     }
//   };
//
// Supported field types: bool, integers, enums (as their number), float, double,
// std::string, the math value types, std::vector of supported types, nested records that
// declare fields, and Ref<T>. Other types join by specialising FieldCodec<T>.
//
// JSON rules: fields are written in declaration order (a registered base's fields first);
// reading ignores unknown keys and values of the wrong kind and keeps fields that are
// absent. Refs are written as the ids a SerializeContext gives them (0 = none); without a
// context they are written as 0 and read as none.
//
// The JSON library stays out of this header: codecs talk to values through the small
// engine::json_io functions below. engine::Json is nlohmann::ordered_json (members keep
// their order); code that builds documents includes <nlohmann/json.hpp> itself.

#include <concepts>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/ref.h"
#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

namespace engine {

using Json = nlohmann::ordered_json;  // objects keep their members in insertion order
class Object;

// Gives the objects of one document their ids, so that Refs inside the document survive a
// round trip (scene files, templates).
class SerializeContext {
 public:
  virtual ~SerializeContext() = default;
  virtual int64_t IdOf(const Object* object) = 0;  // 0 = not part of the document
  virtual Object* Resolve(int64_t id) = 0;         // nullptr when unknown
};

// Maps objects of a copied tree to their copies.
class RefRemapper {
 public:
  virtual ~RefRemapper() = default;
  virtual Object* Map(Object* original) const = 0;  // the object itself when not copied
};

namespace json_io {
void SetNull(Json& out);
void SetBool(Json& out, bool value);
void SetInt(Json& out, int64_t value);
void SetUInt(Json& out, uint64_t value);
void SetDouble(Json& out, double value);
void SetFloat(Json& out, float value);  // written with the float's shortest round-trip digits
void SetString(Json& out, std::string_view value);
void MakeObject(Json& out);
Json& Member(Json& object, std::string_view key);  // added when absent
void MakeArray(Json& out, std::size_t size);
Json& Element(Json& array, std::size_t index);

bool IsObject(const Json& value);
bool IsArray(const Json& value);
std::size_t Size(const Json& array);
const Json& Element(const Json& array, std::size_t index);
const Json* Find(const Json& object, std::string_view key);
// False when the value is of another kind (or out of range); `out` then stays as it was.
bool GetBool(const Json& value, bool& out);
bool GetInt(const Json& value, int64_t& out);
bool GetUInt(const Json& value, uint64_t& out);
bool GetDouble(const Json& value, double& out);
bool GetString(const Json& value, std::string& out);

// Whole documents. Parse returns false on bad text.
class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  Json& root();
  bool Parse(std::string_view text);
  std::string Dump(bool pretty = false) const;

 private:
  std::unique_ptr<Json> root_;
};
}  // namespace json_io

// The codec of a field type: Write(value, out, context) and Read(value, in, context) -> bool,
// and RemapRefs(value, remapper) when the type can hold Refs.
template <class T>
struct FieldCodec;

// One declared field of a class.
class FieldBase {
 public:
  explicit FieldBase(std::string name) : name_(std::move(name)) {}
  virtual ~FieldBase() = default;
  const std::string& name() const { return name_; }

  virtual void Write(const void* owner, Json& out, SerializeContext* context) const = 0;
  virtual bool Read(void* owner, const Json& in, SerializeContext* context) const = 0;
  virtual void Copy(const void* from, void* to) const = 0;
  virtual void RemapRefs(void* owner, const RefRemapper& remapper) const = 0;

 private:
  std::string name_;
};

// The fields of one class in declaration order, inherited ones first.
class FieldTable {
 public:
  const std::vector<std::unique_ptr<FieldBase>>& fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }
  const FieldBase* Find(std::string_view name) const;
  void Add(std::unique_ptr<FieldBase> field) { fields_.push_back(std::move(field)); }

  // `owner` points at an object of the class the table belongs to.
  void Write(const void* owner, Json& object, SerializeContext* context) const;
  void Read(void* owner, const Json& object, SerializeContext* context) const;
  void Copy(const void* from, void* to) const;
  void RemapRefs(void* owner, const RefRemapper& remapper) const;

 private:
  std::vector<std::unique_ptr<FieldBase>> fields_;
};

namespace detail {
template <class T>
concept HasRemap = requires(T& v, const RefRemapper& r) { FieldCodec<T>::RemapRefs(v, r); };

template <class T>
void RemapValue(T& value, const RefRemapper& remapper) {
  if constexpr (HasRemap<T>) FieldCodec<T>::RemapRefs(value, remapper);
}

template <class T, class U>
class MemberField final : public FieldBase {
 public:
  MemberField(std::string name, U T::*member) : FieldBase(std::move(name)), member_(member) {}
  void Write(const void* owner, Json& out, SerializeContext* context) const override {
    FieldCodec<U>::Write(static_cast<const T*>(owner)->*member_, out, context);
  }
  bool Read(void* owner, const Json& in, SerializeContext* context) const override {
    return FieldCodec<U>::Read(static_cast<T*>(owner)->*member_, in, context);
  }
  void Copy(const void* from, void* to) const override {
    static_cast<T*>(to)->*member_ = static_cast<const T*>(from)->*member_;
  }
  void RemapRefs(void* owner, const RefRemapper& remapper) const override {
    RemapValue(static_cast<T*>(owner)->*member_, remapper);
  }

 private:
  U T::*member_;
};

template <class T, class U, class Getter, class Setter>
class PropertyField final : public FieldBase {
 public:
  PropertyField(std::string name, Getter getter, Setter setter)
      : FieldBase(std::move(name)), getter_(getter), setter_(setter) {}
  void Write(const void* owner, Json& out, SerializeContext* context) const override {
    FieldCodec<U>::Write((static_cast<const T*>(owner)->*getter_)(), out, context);
  }
  bool Read(void* owner, const Json& in, SerializeContext* context) const override {
    T* self = static_cast<T*>(owner);
    U value = (self->*getter_)();
    if (!FieldCodec<U>::Read(value, in, context)) return false;
    (self->*setter_)(std::move(value));
    return true;
  }
  void Copy(const void* from, void* to) const override {
    (static_cast<T*>(to)->*setter_)((static_cast<const T*>(from)->*getter_)());
  }
  void RemapRefs(void* owner, const RefRemapper& remapper) const override {
    if constexpr (HasRemap<U>) {
      T* self = static_cast<T*>(owner);
      U value = (self->*getter_)();
      RemapValue(value, remapper);
      (self->*setter_)(std::move(value));
    }
  }

 private:
  Getter getter_;
  Setter setter_;
};

// A field declared by a base class B, used through a pointer to the derived class T.
template <class T, class B>
class InheritedField final : public FieldBase {
 public:
  explicit InheritedField(const FieldBase* field) : FieldBase(field->name()), field_(field) {}
  void Write(const void* owner, Json& out, SerializeContext* context) const override {
    field_->Write(Up(owner), out, context);
  }
  bool Read(void* owner, const Json& in, SerializeContext* context) const override {
    return field_->Read(Up(owner), in, context);
  }
  void Copy(const void* from, void* to) const override { field_->Copy(Up(from), Up(to)); }
  void RemapRefs(void* owner, const RefRemapper& remapper) const override {
    field_->RemapRefs(Up(owner), remapper);
  }

 private:
  static const void* Up(const void* p) {
    return static_cast<const B*>(static_cast<const T*>(p));
  }
  static void* Up(void* p) { return static_cast<B*>(static_cast<T*>(p)); }
  const FieldBase* field_;
};
}  // namespace detail

// The builder handed to `static void DeclareFields(Fields<T>&)`.
template <class T>
class Fields {
 public:
  explicit Fields(FieldTable& table) : table_(table) {}

  template <class U, class C>
    requires std::is_base_of_v<C, T>
  Fields& Field(std::string_view name, U C::*member) {
    table_.Add(std::make_unique<detail::MemberField<T, U>>(std::string(name), static_cast<U T::*>(member)));
    return *this;
  }
  // A value read and written through accessors, e.g. a transform's local position.
  template <class Getter, class Setter>
  Fields& Property(std::string_view name, Getter getter, Setter setter) {
    using U = std::decay_t<std::invoke_result_t<Getter, const T&>>;
    table_.Add(std::make_unique<detail::PropertyField<T, U, Getter, Setter>>(std::string(name), getter, setter));
    return *this;
  }

 private:
  FieldTable& table_;
};

namespace detail {
template <class F>
struct DeclarationClass {
  using type = void;
};
template <class B>
struct DeclarationClass<void (*)(Fields<B>&)> {
  using type = B;
};

// The class whose fields T inherits: the registered base for registered types, the
// registered ancestor for an unregistered subclass, or the class whose inherited
// DeclareFields T would otherwise use.
template <class T>
struct FieldParent {
  using type = void;
};
template <class T>
  requires requires { typename T::Self; }
struct FieldParent<T> {
  using type = std::conditional_t<std::is_same_v<typename T::Self, T>, typename T::Base, typename T::Self>;
};
template <class T>
  requires(!requires { typename T::Self; } && requires { &T::DeclareFields; })
struct FieldParent<T> {
  using D = typename DeclarationClass<decltype(&T::DeclareFields)>::type;
  using type = std::conditional_t<std::is_same_v<D, T>, void, D>;
};

template <class T>
struct FieldTableBuilder {
  static FieldTable Build();
};
}  // namespace detail

// The fields of T (inherited ones first). Built once, on first use.
template <class T>
const FieldTable& FieldsOf() {
  static const FieldTable table = detail::FieldTableBuilder<T>::Build();
  return table;
}

template <class T>
FieldTable detail::FieldTableBuilder<T>::Build() {
  FieldTable table;
  using Parent = typename FieldParent<T>::type;
  if constexpr (!std::is_void_v<Parent>) {
    for (const auto& field : FieldsOf<Parent>().fields())
      table.Add(std::make_unique<InheritedField<T, Parent>>(field.get()));
  }
  if constexpr (requires(Fields<T>& f) { T::DeclareFields(f); }) {
    Fields<T> builder(table);
    T::DeclareFields(builder);
  }
  return table;
}

// A class whose values are written as JSON objects of their declared fields.
template <class T>
concept Record = std::is_class_v<T> && (requires { &T::DeclareFields; } || requires { typename T::Self; });

// ---- codecs of the supported types ----------------------------------------------------

template <>
struct FieldCodec<bool> {
  static void Write(bool v, Json& out, SerializeContext*) { json_io::SetBool(out, v); }
  static bool Read(bool& v, const Json& in, SerializeContext*) { return json_io::GetBool(in, v); }
};

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct FieldCodec<T> {
  static void Write(T v, Json& out, SerializeContext*) {
    if constexpr (std::is_signed_v<T>) json_io::SetInt(out, static_cast<int64_t>(v));
    else json_io::SetUInt(out, static_cast<uint64_t>(v));
  }
  static bool Read(T& v, const Json& in, SerializeContext*) {
    if constexpr (std::is_signed_v<T>) {
      int64_t x;
      if (!json_io::GetInt(in, x) || !std::in_range<T>(x)) return false;
      v = static_cast<T>(x);
    } else {
      uint64_t x;
      if (!json_io::GetUInt(in, x) || !std::in_range<T>(x)) return false;
      v = static_cast<T>(x);
    }
    return true;
  }
};

template <class T>
  requires std::is_enum_v<T>
struct FieldCodec<T> {
  using U = std::underlying_type_t<T>;
  static void Write(T v, Json& out, SerializeContext* c) { FieldCodec<U>::Write(static_cast<U>(v), out, c); }
  static bool Read(T& v, const Json& in, SerializeContext* c) {
    U x{};
    if (!FieldCodec<U>::Read(x, in, c)) return false;
    v = static_cast<T>(x);
    return true;
  }
};

template <>
struct FieldCodec<float> {
  static void Write(float v, Json& out, SerializeContext*) { json_io::SetFloat(out, v); }
  static bool Read(float& v, const Json& in, SerializeContext*) {
    double x;
    if (!json_io::GetDouble(in, x)) return false;
    v = static_cast<float>(x);
    return true;
  }
};

template <>
struct FieldCodec<double> {
  static void Write(double v, Json& out, SerializeContext*) { json_io::SetDouble(out, v); }
  static bool Read(double& v, const Json& in, SerializeContext*) { return json_io::GetDouble(in, v); }
};

template <>
struct FieldCodec<std::string> {
  static void Write(const std::string& v, Json& out, SerializeContext*) { json_io::SetString(out, v); }
  static bool Read(std::string& v, const Json& in, SerializeContext*) { return json_io::GetString(in, v); }
};

namespace detail {
// Math values are objects of named float (or byte) members.
template <class T, class M, std::size_t N>
struct MemberwiseCodec {
  static void Write(const T& v, Json& out, SerializeContext* c, const std::pair<const char*, M T::*> (&members)[N]) {
    json_io::MakeObject(out);
    for (const auto& [key, member] : members) FieldCodec<M>::Write(v.*member, json_io::Member(out, key), c);
  }
  static bool Read(T& v, const Json& in, SerializeContext* c, const std::pair<const char*, M T::*> (&members)[N]) {
    if (!json_io::IsObject(in)) return false;
    for (const auto& [key, member] : members)
      if (const Json* m = json_io::Find(in, key)) FieldCodec<M>::Read(v.*member, *m, c);
    return true;
  }
};
}  // namespace detail

#define KORVANE_DETAIL_MEMBERWISE_CODEC(Type, M, ...)                                        \
  template <>                                                                                \
  struct FieldCodec<Type> {                                                                  \
    static constexpr std::pair<const char*, M Type::*> kMembers[] = {__VA_ARGS__};           \
    using Impl = detail::MemberwiseCodec<Type, M, std::size(kMembers)>;                     \
    static void Write(const Type& v, Json& out, SerializeContext* c) { Impl::Write(v, out, c, kMembers); } \
    static bool Read(Type& v, const Json& in, SerializeContext* c) { return Impl::Read(v, in, c, kMembers); } \
  };

KORVANE_DETAIL_MEMBERWISE_CODEC(Vector2, float, {"x", &Vector2::x}, {"y", &Vector2::y})
KORVANE_DETAIL_MEMBERWISE_CODEC(Vector3, float, {"x", &Vector3::x}, {"y", &Vector3::y}, {"z", &Vector3::z})
KORVANE_DETAIL_MEMBERWISE_CODEC(Vector4, float, {"x", &Vector4::x}, {"y", &Vector4::y}, {"z", &Vector4::z},
                                {"w", &Vector4::w})
KORVANE_DETAIL_MEMBERWISE_CODEC(Quaternion, float, {"x", &Quaternion::x}, {"y", &Quaternion::y},
                                {"z", &Quaternion::z}, {"w", &Quaternion::w})
KORVANE_DETAIL_MEMBERWISE_CODEC(Color, float, {"r", &Color::r}, {"g", &Color::g}, {"b", &Color::b}, {"a", &Color::a})
KORVANE_DETAIL_MEMBERWISE_CODEC(Color32, uint8_t, {"r", &Color32::r}, {"g", &Color32::g}, {"b", &Color32::b},
                                {"a", &Color32::a})
KORVANE_DETAIL_MEMBERWISE_CODEC(Rect, float, {"x", &Rect::x}, {"y", &Rect::y}, {"width", &Rect::width},
                                {"height", &Rect::height})
KORVANE_DETAIL_MEMBERWISE_CODEC(Bounds, Vector3, {"center", &Bounds::center}, {"extents", &Bounds::extents})
#undef KORVANE_DETAIL_MEMBERWISE_CODEC

template <class T>
struct FieldCodec<std::vector<T>> {
  static void Write(const std::vector<T>& v, Json& out, SerializeContext* c) {
    json_io::MakeArray(out, v.size());
    std::size_t i = 0;
    for (const auto& element : v) FieldCodec<T>::Write(element, json_io::Element(out, i++), c);
  }
  // The list is replaced; an element of the wrong kind becomes a default element.
  static bool Read(std::vector<T>& v, const Json& in, SerializeContext* c) {
    if (!json_io::IsArray(in)) return false;
    const std::size_t n = json_io::Size(in);
    std::vector<T> result;
    result.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      T element{};
      FieldCodec<T>::Read(element, json_io::Element(in, i), c);
      result.push_back(std::move(element));
    }
    v = std::move(result);
    return true;
  }
  static void RemapRefs(std::vector<T>& v, const RefRemapper& r)
    requires detail::HasRemap<T>
  {
    for (auto& element : v) FieldCodec<T>::RemapRefs(element, r);
  }
};

template <class T>
struct FieldCodec<Ref<T>> {
  static void Write(const Ref<T>& v, Json& out, SerializeContext* c) {
    T* object = v.Get();
    json_io::SetInt(out, object && c ? c->IdOf(object) : 0);
  }
  static bool Read(Ref<T>& v, const Json& in, SerializeContext* c) {
    int64_t id;
    if (!json_io::GetInt(in, id)) return false;
    v = id != 0 && c ? Ref<T>(dynamic_cast<T*>(c->Resolve(id))) : Ref<T>();
    return true;
  }
  static void RemapRefs(Ref<T>& v, const RefRemapper& r) {
    if (T* object = v.Get()) {
      Object* mapped = r.Map(object);
      if (mapped != object) v = Ref<T>(dynamic_cast<T*>(mapped));
    }
  }
};

template <Record T>
struct FieldCodec<T> {
  static void Write(const T& v, Json& out, SerializeContext* c) { FieldsOf<T>().Write(&v, out, c); }
  static bool Read(T& v, const Json& in, SerializeContext* c) {
    if (!json_io::IsObject(in)) return false;
    FieldsOf<T>().Read(&v, in, c);
    return true;
  }
  static void RemapRefs(T& v, const RefRemapper& r) { FieldsOf<T>().RemapRefs(&v, r); }
};

// ---- whole records as JSON text ---------------------------------------------------------

namespace detail {
// The fields of the most-derived registered type of a polymorphic object, or nullptr.
const FieldTable* DynamicFields(const std::type_info& type);

template <class T>
const FieldTable& TableFor(const T& value, const void*& self) {
  if constexpr (std::is_polymorphic_v<T>) {
    if (const FieldTable* table = DynamicFields(typeid(value))) {
      self = dynamic_cast<const void*>(&value);
      return *table;
    }
  }
  self = &value;
  return FieldsOf<T>();
}
}  // namespace detail

// The record as one JSON object (for a polymorphic registered type, its dynamic type's
// fields).
template <Record T>
std::string ToJson(const T& value, bool pretty = false, SerializeContext* context = nullptr) {
  json_io::Document doc;
  const void* self;
  const FieldTable& table = detail::TableFor(value, self);
  table.Write(self, doc.root(), context);
  return doc.Dump(pretty);
}

// The record's fields into (or from) a JSON value of a larger document; reading keeps
// absent fields.
template <Record T>
void WriteFields(const T& value, Json& out, SerializeContext* context = nullptr) {
  const void* self;
  const FieldTable& table = detail::TableFor(value, self);
  table.Write(self, out, context);
}
template <Record T>
void ReadFields(T& value, const Json& in, SerializeContext* context = nullptr) {
  const void* self;
  const FieldTable& table = detail::TableFor(value, self);
  table.Read(const_cast<void*>(self), in, context);
}

// Overwrites the fields present in the text and keeps the others. False (and no change)
// when the text is not a JSON object.
template <Record T>
bool FromJsonOverwrite(std::string_view text, T& value, SerializeContext* context = nullptr) {
  json_io::Document doc;
  if (!doc.Parse(text) || !json_io::IsObject(doc.root())) return false;
  const void* self;
  const FieldTable& table = detail::TableFor(value, self);
  table.Read(const_cast<void*>(self), doc.root(), context);
  return true;
}

// Fills a default record from the text and assigns it. False (and no change) on bad text.
template <Record T>
  requires std::default_initializable<T> && std::is_move_assignable_v<T>
bool FromJson(std::string_view text, T& value, SerializeContext* context = nullptr) {
  T fresh{};
  if (!FromJsonOverwrite(text, fresh, context)) return false;
  value = std::move(fresh);
  return true;
}

}  // namespace engine
