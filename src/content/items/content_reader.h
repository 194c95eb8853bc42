#pragma once
// Strict reading of content documents. Every object is read through an ObjectReader that
// names each field it knows; a key nobody asked for, a value of the wrong kind, an enum
// name that does not exist or an identifier that names no record is a LoadError carrying
// the file and the field path ("items[3].upgradeInfos[0].upgradeCost.coinAmount").
// References to other records are collected while reading and resolved once every
// database of the content set is read, so documents may refer to each other in any order.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "content/items/item.h"
#include "engine/anim/animation_curve.h"
#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace engine {
struct CurveKey;
}

namespace Korvane {

using Json = nlohmann::json;

struct LoadError {
  std::string file;
  std::string field;
  std::string message;
  std::string ToString() const;
};

class LoadContext {
 public:
  std::string file;
  std::vector<LoadError> errors;

  void Error(const std::string& field, std::string message) { errors.push_back({file, field, std::move(message)}); }

  // A reference read from `field`, resolved by Link.
  void AddReference(std::string field, std::function<std::string(const ItemDatabases&)> resolve) {
    references_.push_back({file, std::move(field), std::move(resolve)});
  }
  // Resolves every collected reference; each failure is an error of its file and field.
  void Link(const ItemDatabases& databases);

 private:
  struct Pending {
    std::string file;
    std::string field;
    std::function<std::string(const ItemDatabases&)> resolve;  // empty text = resolved
  };
  std::vector<Pending> references_;
};

template <class T>
void ReadValue(LoadContext& ctx, const Json& in, const std::string& path, T& out);

class ObjectReader {
 public:
  ObjectReader(LoadContext& ctx, const Json& value, std::string path);
  ~ObjectReader();  // reports the keys no field asked for
  ObjectReader(const ObjectReader&) = delete;
  ObjectReader& operator=(const ObjectReader&) = delete;

  bool ok() const { return object_ != nullptr; }
  LoadContext& context() { return ctx_; }
  const std::string& path() const { return path_; }

  // Reads the field when present; an absent field keeps its default.
  template <class T>
  ObjectReader& operator()(std::string_view key, T& out) {
    if (const Json* v = Take(key)) ReadValue(ctx_, *v, FieldPath(key), out);
    return *this;
  }
  // Marks a key as known without reading it (the kind tag of polymorphic records).
  const Json* Take(std::string_view key);
  std::string FieldPath(std::string_view key) const { return path_.empty() ? std::string(key) : path_ + "." + std::string(key); }

 private:
  LoadContext& ctx_;
  const Json* object_ = nullptr;
  std::string path_;
  std::set<std::string, std::less<>> taken_;
};

// ---- value readers -------------------------------------------------------------------------

template <class T>
concept ContentRecord = requires(ObjectReader& r, T& v) { ReadRecord(r, v); };

template <class T>
struct IsItemRef : std::false_type {};
template <class T>
struct IsItemRef<ItemSystem::ItemRef<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

namespace detail {
std::string KindOf(const Json& value);
}

template <class T>
void ReadValue(LoadContext& ctx, const Json& in, const std::string& path, T& out) {
  auto wrong = [&](const char* expected) {
    ctx.Error(path, std::string("expected ") + expected + ", found " + detail::KindOf(in));
  };
  if constexpr (std::is_same_v<T, bool>) {
    if (!in.is_boolean()) return wrong("a boolean");
    out = in.get<bool>();
  } else if constexpr (std::is_enum_v<T>) {
    const auto& names = EnumNames<T>::names;
    if (in.is_string()) {
      const auto& text = in.get_ref<const std::string&>();
      for (std::size_t i = 0; i < std::size(names); ++i)
        if (text == names[i]) {
          out = static_cast<T>(i);
          return;
        }
      return ctx.Error(path, "unknown value \"" + text + "\"");
    }
    if (!in.is_number_integer()) return wrong("an enum name");
    const auto v = in.get<int64_t>();
    if (v < 0 || v >= static_cast<int64_t>(std::size(names))) return ctx.Error(path, "enum value out of range");
    out = static_cast<T>(v);
  } else if constexpr (std::is_integral_v<T>) {
    if (!in.is_number_integer()) return wrong("an integer");
    if constexpr (std::is_unsigned_v<T>) {
      if (!in.is_number_unsigned() || in.get<uint64_t>() > std::numeric_limits<T>::max())
        return ctx.Error(path, "integer out of range");
      out = static_cast<T>(in.get<uint64_t>());
    } else {
      const bool fits = in.is_number_unsigned() ? in.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max())
                                                : (in.get<int64_t>() >= std::numeric_limits<T>::min() &&
                                                   in.get<int64_t>() <= std::numeric_limits<T>::max());
      if (!fits) return ctx.Error(path, "integer out of range");
      out = static_cast<T>(in.get<int64_t>());
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (in.is_string() && (in == "Infinity" || in == "-Infinity")) {
      out = in == "Infinity" ? std::numeric_limits<T>::infinity() : -std::numeric_limits<T>::infinity();
      return;
    }
    if (!in.is_number()) return wrong("a number");
    out = static_cast<T>(in.get<double>());
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!in.is_string()) return wrong("a string");
    out = in.get<std::string>();
  } else if constexpr (IsVector<T>::value) {
    if (!in.is_array()) return wrong("an array");
    // Sized first and filled in place: references point into the elements.
    out.clear();
    out.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
      ReadValue(ctx, in[i], path + "[" + std::to_string(i) + "]", out[i]);
  } else if constexpr (IsItemRef<T>::value) {
    using Target = std::remove_cvref_t<decltype(*out.item)>;
    if (in.is_null()) return;
    if (!in.is_number_integer()) return wrong("an item identifier");
    out.id = in.get<int64_t>();
    if (out.id < 0) return;
    if (out.id > std::numeric_limits<uint32_t>::max()) return ctx.Error(path, "identifier out of range");
    T* ref = &out;
    ctx.AddReference(path, [ref](const ItemDatabases& dbs) -> std::string {
      const auto* database = DatabaseOf<Target>::Get(dbs);
      if (!database) return std::string("no ") + DatabaseOf<Target>::kName + " to resolve against";
      const ItemSystem::Item* found = database->GetItemByID(static_cast<uint32_t>(ref->id));
      if (!found) return std::to_string(ref->id) + " names no record of " + DatabaseOf<Target>::kName;
      ref->item = dynamic_cast<const Target*>(found);
      if (!ref->item)
        return std::to_string(ref->id) + " is a " + found->TypeName() + ", not a " + Target::kTypeName;
      return {};
    });
  } else if constexpr (ContentRecord<T>) {
    ObjectReader r(ctx, in, path);
    if (r.ok()) ReadRecord(r, out);
  } else {
    static_assert(sizeof(T) == 0, "no content reader for this type");
  }
}

// Small records shared by many documents.
void ReadRecord(ObjectReader& r, ItemSystem::BundleAssetReference& v);
void ReadRecord(ObjectReader& r, engine::Vector2& v);
void ReadRecord(ObjectReader& r, engine::Vector3& v);
void ReadRecord(ObjectReader& r, engine::Color& v);
void ReadRecord(ObjectReader& r, engine::CurveKey& v);
// A curve as {"keys": [{time, value, inTangent, outTangent}, ...]}.
void ReadRecord(ObjectReader& r, engine::AnimationCurve& v);

// ---- where documents come from --------------------------------------------------------------

// Loads a JSON document by bundle and asset name: the narrow seam between the content
// databases and whatever stores them (a data folder, in-memory test documents, bundles).
class DocumentSource {
 public:
  virtual ~DocumentSource() = default;
  // The document's text, or false with a reason.
  virtual bool Load(std::string_view bundle, std::string_view asset, std::string& text, std::string& error) const = 0;
  // The name errors report for the document ("itemdatabase/ItemDatabase.json").
  static std::string FileName(std::string_view bundle, std::string_view asset);
};

// data/<bundle>/<asset>.json; a bundle name with "/" is a nested folder. Names that could
// leave the folder ("..", absolute paths, empty parts) are refused.
class FolderDocumentSource final : public DocumentSource {
 public:
  explicit FolderDocumentSource(std::string root) : root_(std::move(root)) {}
  bool Load(std::string_view bundle, std::string_view asset, std::string& text, std::string& error) const override;

 private:
  std::string root_;
};

// Documents held in memory, keyed by bundle and asset: tests, tools.
class MemoryDocumentSource final : public DocumentSource {
 public:
  void Set(std::string bundle, std::string asset, std::string text);
  void Remove(std::string_view bundle, std::string_view asset);
  bool Load(std::string_view bundle, std::string_view asset, std::string& text, std::string& error) const override;

 private:
  std::vector<std::pair<std::string, std::string>> documents_;  // (bundle/asset, text)
};

}  // namespace Korvane
