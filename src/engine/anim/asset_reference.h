#pragma once
// Declared fields that hold assets: a field of type std::shared_ptr<T>, for an asset class T
// with a `name`, is written as that name ("" for none) and read through the AssetResolver
// that the loading document passes as its context. An animator controller's loader resolves
// its state behaviours' fields this way (the controller's bundle first, then the other open
// bundles) and refuses the controller when a name finds nothing; read without a resolver, a
// named asset reads as none.
//
//   struct Shot : engine::StateMachineBehaviour {
//     std::shared_ptr<engine::AudioClip> clip;
//     static void DeclareFields(engine::Fields<Shot>& f) { f.Field("clip", &Shot::clip); }
//   };                                        // {"type": "Shot", "clip": "Rifle_Shot"}
//
// Include this header wherever such a field is declared: without it the field does not
// compile.

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "engine/core/fields.h"

namespace engine {

class AssetResolver : public SerializeContext {
 public:
  // The asset of this class and name, or null when there is none.
  virtual std::shared_ptr<void> FindAsset(std::type_index type, std::string_view name) = 0;
  // Told of a name that found nothing; `at` is its value in the document being read.
  virtual void Missing(std::string_view name, const Json& at) { (void)name, (void)at; }

  int64_t IdOf(const Object*) override { return 0; }
  Object* Resolve(int64_t) override { return nullptr; }
};

template <class T>
concept NamedAsset = std::is_class_v<T> && requires(const T& asset) {
  { asset.name } -> std::convertible_to<const std::string&>;
};

template <NamedAsset T>
struct FieldCodec<std::shared_ptr<T>> {
  static void Write(const std::shared_ptr<T>& v, Json& out, SerializeContext*) {
    json_io::SetString(out, v ? std::string_view(v->name) : std::string_view());
  }
  static bool Read(std::shared_ptr<T>& v, const Json& in, SerializeContext* context) {
    std::string name;
    if (!json_io::GetString(in, name)) return false;
    v = nullptr;
    auto* resolver = dynamic_cast<AssetResolver*>(context);
    if (name.empty() || !resolver) return true;
    v = std::static_pointer_cast<T>(resolver->FindAsset(typeid(std::remove_const_t<T>), name));
    if (!v) resolver->Missing(name, in);
    return true;
  }
};

}  // namespace engine
