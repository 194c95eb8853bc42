#pragma once
// Utility: the earlier menus' general helpers, static operations sorted into groups by topic.
// Only the legacy panel loader calls them (AssetRelate::ResourcesLoadCheckNull and
// GameObjectRelate::InstantiateGameObject); the rest stands ready for screens that want it.
//
// - FormatRelate: short forms of counts ("1.23K", "12.3M") and of time spans ("01:00:01",
//   "1d 2h 0m 0s"). TimeSpanToString counts whole hours, days included (26:03:04), as the
//   match clocks do.
// - TimeRelate: the time left to a completion time and a slider and text showing it.
// - AssetRelate: templates, sprites ("Sprites/<name>") and text files looked up by name among
//   the world's resources (Register...); a missing one logs "Resources.Load [ <name> ] is Null !!".
// - GameObjectRelate, TransformRelate: children found, made, reset, activated, sorted by name
//   and destroyed; a component copied field by field into another of its type; a world
//   point projected onto a canvas.
// - TypeRelate: booleans and vectors read from text; malformed text yields nothing.
// - SecureRelate: the MD5 digest of a text (UTF-8) in hexadecimal.
// - SystemRelate: log texts wrapped in rich-text colours.
// - OtherRelate, PlayerPrefab, Program: web-address check, shuffle, boolean preferences,
//   moving a dictionary value to another key.
// Number texts use the fixed culture's "." as decimal separator. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/ui/ui.h"

namespace engine {
class Camera;
class Canvas;
class Component;
class Transform;
}

// 100-nanosecond ticks, as the menus' time spans count.
using TimeSpan = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
using DateTime = std::chrono::system_clock::time_point;

struct Utility {
  struct FormatRelate {
    static std::string ValueToString(int32_t value);
    static std::string TimeSpanToString(TimeSpan span);
    static std::string TimeSpanToStringLetter(TimeSpan span);
    // The value with at most maxDecimals decimals (rounded half away from zero) and at least
    // minDecimals, trailing zeros dropped beyond them: "0.###" is (3, 0), "0.00" is (2, 2).
    static std::string FixedPoint(double value, int maxDecimals, int minDecimals = 0);
    // "$12,500", "-$5": the fixed culture's currency without decimals.
    static std::string Currency(int64_t value);
  };

  struct TimeRelate {
    // complete - now while now is not later than complete, zero afterwards.
    static TimeSpan TimeGap(::DateTime complete, ::DateTime now = std::chrono::system_clock::now());
    // totalTime in minutes; a missing slider or text is skipped.
    static TimeSpan SetTimeUI(engine::Slider* slider, engine::Text* text, const std::string& completeMsg,
                              ::DateTime completeTime, float totalTime,
                              ::DateTime now = std::chrono::system_clock::now());
  };

  struct AssetRelate {
    // The world's resources: templates by name (a template kept inactive, as a folder of the
    // build's resources would hold it).
    static void RegisterResource(const std::string& name, engine::GameObject* asset);
    static engine::GameObject* ResourcesLoadCheckNull(const std::string& name);
    // Sprites are asset names in this engine; texts are whole files.
    static void RegisterSprite(const std::string& name, const std::string& sprite);
    static void RegisterText(const std::string& name, const std::string& text);
    static std::optional<std::string> ResourcesLoadSprite(const std::string& name);
    // Writes each line of the text at the path to the information log; nothing when missing.
    static void LoadFile(const std::string& path);
  };

  struct GameObjectRelate {
    using SmallTabHandler = std::function<void()>;
    static void ClearChildren(engine::Transform* transform);
    static engine::GameObject* InstantiateGameObject(engine::GameObject* parent, const std::string& name);
    static engine::GameObject* InstantiateGameObject(engine::GameObject* parent, const engine::GameObject* prefab);
    static engine::Transform* SearchChild(engine::Transform* transform, std::string_view name);
    static std::vector<engine::Transform*> SearchChildsPartName(engine::Transform* transform, std::string_view name);
    static bool CompareGameObject(const engine::GameObject* a, const engine::GameObject* b);
    static void SetObjectArrayActive(const std::vector<engine::GameObject*>& objects, bool active);
    static void SetObjectActiveToggle(engine::GameObject* object);
    static engine::GameObject* SetObjectArrayOneActive(const std::vector<engine::GameObject*>& objects, int32_t id,
                                                       const SmallTabHandler& callback);
    static void SetLayerRecursively(engine::GameObject* object, int32_t layer);
    // By name, as the invariant culture orders them: letters without regard to case first,
    // then lower case before upper case.
    static void SortGameObjectArray(std::vector<engine::GameObject*>& objects);
    static void SortHierarchyObjectChildByName(engine::Transform* parent);
    // Null when the two differ in type; otherwise the fields the type itself declares (not
    // its bases') are copied from source into target, which is returned.
    static engine::Component* GetCopyOf(engine::Component* target, const engine::Component* source);
    // A new component of toAdd's type on the object, copied from it; null for a missing one.
    static engine::Component* AddComponent(engine::GameObject* object, const engine::Component* toAdd);
    template <class T>
    static T* AddComponent(engine::GameObject* object, const T* toAdd) {
      return dynamic_cast<T*>(AddComponent(object, static_cast<const engine::Component*>(toAdd)));
    }
  };

  struct TransformRelate {
    enum class FacingDirection : int32_t { RIGHT = 0, DOWN = 90, LEFT = 180, UP = 270 };
    // The world point through the camera (the main one when none is given) on the canvas's
    // rectangle, measured from its centre; zero without a camera or a canvas rectangle.
    static engine::Vector2 WorldToCanvas(engine::Canvas* canvas, engine::Vector3 world, engine::Camera* camera = nullptr);
    static engine::Vector3 ChangeVector3(engine::Vector3 original, std::optional<float> x = {},
                                         std::optional<float> y = {}, std::optional<float> z = {});
    static engine::Vector3 Vector3Abs(engine::Vector3 v);
    static engine::Vector3 Vector3Division(engine::Vector3 v, float d);
    static void ResetTransform(engine::Transform* transform);
    static void ResetRectTransform(engine::GameObject* object);
    // The angle from start to target in degrees less the facing, as a turn about the forward axis.
    static engine::Quaternion LookAt2D(engine::Vector2 start, engine::Vector2 target, FacingDirection facing);
    static engine::Vector3 LookAt2DAngle(engine::Vector2 start, engine::Vector2 target, FacingDirection facing);
  };

  struct TypeRelate {
    // "T" true, "F" false; anything else logs "Unable to convert value:[<text>]" and is false.
    static bool StringToBool(std::string_view text);
    static std::optional<engine::Vector2> StringToVector2(std::string_view text);
    static std::optional<engine::Vector3> StringToVector3(std::string_view text);
    template <class T>
    static T GetDefaultValue() {
      return T{};
    }
  };

  struct SecureRelate {
    static std::string MD5Type(std::string_view text, bool isShort, bool isToUpper);
  };

  struct UGUIRelate {
    // Whether anything of the interface lies under the pointer (the first finger on the
    // screen; false while none is).
    static bool IsPointerOverUIObject();
    // The hits of the canvas's own raycaster at the point, top-most first (none without one).
    static std::vector<engine::GameObject*> UIRaycast(engine::Canvas* canvas, engine::Vector2 screenPosition);
    static bool IsPointerOverUIObject(engine::Canvas* canvas, engine::Vector2 screenPosition) {
      return !UIRaycast(canvas, screenPosition).empty();
    }
  };

  struct SystemRelate {
    static std::string LogServer(std::string_view value);
    static std::string LogSystem(std::string_view value);
    static std::string LogColor(std::string_view value);
  };

  struct OtherRelate {
    // False for a text longer than 2048 characters.
    static bool IsUrl(const std::string& text);
    template <class T>
    static void Shuffle(std::vector<T>* array) {
      if (!array || array->size() < 2) return;
      for (std::size_t i = 0; i + 1 < array->size(); ++i) {
        const int pick = engine::Random::Range(static_cast<int>(i), static_cast<int>(array->size()));
        std::swap((*array)[i], (*array)[static_cast<std::size_t>(pick)]);
      }
    }
  };

  struct PlayerPrefab {
    static bool GetBool(const std::string& key, bool defaultValue);
    static void SetBool(const std::string& key, bool value);
  };

  struct Program {
    struct KeyData {
      std::string from;
      std::string to;
    };
    template <class K, class V>
    static void RenameKey(std::map<K, V>& dictionary, const K& fromKey, const K& toKey) {
      auto found = dictionary.find(fromKey);
      if (found == dictionary.end()) return;
      V value = std::move(found->second);
      dictionary.erase(found);
      dictionary[toKey] = std::move(value);
    }
  };
};
