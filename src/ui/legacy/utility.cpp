/*
 * Gathers the small static helpers behind the legacy screens: number and time texts, named
 * resources, object tree edits, canvas geometry, parsing, hashing and stored flags. Most work only
 * on their arguments and answer a null or malformed one with a null, empty or zero result. The
 * named resources are the exception: they sit in tables kept per world, so a name has to be
 * registered in a world before it can be loaded there. The private helpers at the top carry the
 * shared rules for padding, name order, child placement and float lists.
 */
#include "ui/legacy/utility.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <regex>

#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/core/world_local.h"
#include "engine/input/input.h"
#include "engine/math/quaternion.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"

namespace {

// Pads the digits without their sign, so -5 becomes "-05"; longer numbers such as 123 are not cut.
std::string Digits2(int64_t v) {
  std::string text = std::to_string(v < 0 ? -v : v);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return (v < 0 ? "-" : "") + text;
}

// A function-local static is built on the first call, so the table exists however early that call
// comes.
engine::WorldLocal<std::map<std::string, engine::Ref<engine::GameObject>>>& Resources() {
  static engine::WorldLocal<std::map<std::string, engine::Ref<engine::GameObject>>> resources;
  return resources;
}

// Sprites and text files of the world's resources, by name.
struct TextResources {
  std::map<std::string, std::string> sprites;
  std::map<std::string, std::string> texts;
};
engine::WorldLocal<TextResources> textResources;

// The result points into the table itself; a map keeps its entries in place, so it stays valid
// until that entry is removed or overwritten.
const std::string* Lookup(const std::map<std::string, std::string>& table, const std::string& name) {
  auto found = table.find(name);
  if (found != table.end()) return &found->second;
  engine::Debug::LogError("Resources.Load [ " + name + " ] is Null !!");
  return nullptr;
}

// The invariant culture's order for names: case-blind first, then lower before upper case.
bool NameBefore(const std::string& a, const std::string& b) {
  // tolower is undefined for negative values, so bytes above 127 must arrive as unsigned char.
  const auto fold = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
  // When one name is the start of the other, the shorter goes first: "Item" comes before "item2",
  // whatever the case.
  if (a.size() != b.size()) return a.size() < b.size();
  // Reached only by names that differ at most in case; the first difference decides. Identical
  // names fall through to false, as a sort's comparison requires.
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return std::islower(static_cast<unsigned char>(a[i])) != 0;
  return false;
}

// A new child sits on its parent: no offset, no turn, unit scale; a stretched rectangle
// fills its parent.
void ResetChild(engine::GameObject* child) {
  engine::Transform* t = child->transform();
  t->SetLocalPosition(engine::Vector3{0, 0, 0});
  t->SetLocalRotation(engine::Quaternion::identity);
  t->SetLocalScale(engine::Vector3{1, 1, 1});
  if (auto* rect = child->GetComponent<engine::RectTransform>()) {
    rect->anchoredPosition = {0, 0};
    // Anchors apart on both axes mean a rectangle that stretches with its parent, where sizeDelta
    // is the difference from the parent's size; zero makes it fill. Otherwise sizeDelta is left
    // alone, as it still carries a size.
    if (rect->anchorMin.x != rect->anchorMax.x && rect->anchorMin.y != rect->anchorMax.y) rect->sizeDelta = {0, 0};
  }
}

// Reads the first count numbers of a comma-separated list, or nothing at all if one is missing or
// malformed. With count 2, "1, 2.5" gives 1 and 2.5, "1" fails, and "1,2,3" gives 1 and 2 because
// reading stops once count is reached.
std::optional<std::vector<float>> Floats(std::string_view text, std::size_t count) {
  std::vector<float> values;
  std::size_t from = 0;
  while (values.size() < count) {
    const std::size_t comma = text.find(',', from);
    // strtof needs a terminated string, which a string_view does not promise, so each part is
    // copied.
    const std::string part(text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    const char* begin = part.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    // Nothing was consumed: the part is empty, as between two commas, or does not start with a
    // number.
    if (end == begin) return std::nullopt;
    while (*end == ' ') ++end;
    // Only spaces may follow the number, so "1x" fails. strtof also accepts "inf" and "nan" and
    // turns an overflow into infinity; isfinite refuses all three.
    if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
    values.push_back(value);
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  if (values.size() < count) return std::nullopt;
  return values;
}

}  // namespace

// ---- formatting -------------------------------------------------------------------------------

std::string Utility::FormatRelate::Currency(int64_t value) {
  // Negating as unsigned keeps the lowest int64_t value correct, since its magnitude does not fit
  // the signed type.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  // Commas go in from the right, so earlier positions stay valid: 1234567 has seven digits, giving
  // i = 4 ("1234,567") and then i = 1 ("1,234,567"). For 100, i starts at 0 and no comma is added.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return (value < 0 ? "-$" : "$") + digits;
}

// Rounds to maxDecimals by way of a whole number, then drops trailing zeros down to minDecimals.
// For 1.5 with 2 and 0, scaled is 150, which splits into "1" and "50" and ends as "1.5"; with 2
// and 2 it stays "1.50".
std::string Utility::FormatRelate::FixedPoint(double value, int maxDecimals, int minDecimals) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
  double scale = 1;
  for (int i = 0; i < maxDecimals; ++i) scale *= 10;
  const double magnitude = std::fabs(value);
  // llround's result must fit a signed 64-bit integer, whose limit is about 9.22e18. Larger values
  // take the library's own text, with six decimals and without the minDecimals and maxDecimals
  // rules.
  if (magnitude * scale >= 9e18) return std::to_string(static_cast<long double>(value));
  const auto scaled = static_cast<uint64_t>(std::llround(magnitude * scale));
  const auto unit = static_cast<uint64_t>(scale);
  std::string text = std::to_string(scaled / unit);
  std::string fraction = std::to_string(scaled % unit);
  // The remainder has lost its leading zeros: 1.05 with two decimals gives 105 % 100 = 5, which
  // has to become "05".
  if (static_cast<int>(fraction.size()) < maxDecimals) fraction.insert(0, static_cast<std::size_t>(maxDecimals) - fraction.size(), '0');
  // With no decimals the remainder is still the text "0"; clearing it keeps a point from being
  // added even if minDecimals is positive.
  if (maxDecimals == 0) fraction.clear();
  while (static_cast<int>(fraction.size()) > minDecimals && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  // The sign depends on the rounded value, so -0.001 with two decimals shows as zero without a
  // minus.
  return (value < 0 && scaled != 0 ? "-" : "") + text;
}

// Shortens to about three digits and a K, M or B. The integer division cuts digits off before
// FixedPoint can round them, so 9999 becomes 999, then 9.99, and shows "9.99K" instead of
// "10.00K"; 12345 shows "12.3K".
std::string Utility::FormatRelate::ValueToString(int32_t value) {
  // Widened first because the magnitude of the lowest int32_t value does not fit in 32 bits.
  const int64_t v = value;
  const int64_t a = std::llabs(v);
  if (a < 1000) return std::to_string(value);
  if (a < 10000) return FixedPoint(static_cast<double>(v / 10) / 100.0, 2, 2) + "K";
  if (a < 100000) return FixedPoint(static_cast<double>(v / 100) / 10.0, 1, 1) + "K";
  if (a < 1000000) return std::to_string(v / 1000) + "K";
  if (a < 10000000) return FixedPoint(static_cast<double>(v / 10000) / 100.0, 2, 2) + "M";
  if (a < 100000000) return FixedPoint(static_cast<double>(v / 100000) / 10.0, 1, 1) + "M";
  if (a < 1000000000) return std::to_string(v / 1000000) + "M";
  return FixedPoint(static_cast<double>(v / 10000000) / 100.0, 2, 2) + "B";
}

// Drops fractions of a second and leading units that are zero: 5 s is "05", 65 s is "01:05", 3725
// s is "01:02:05". Hours do not roll over into days, so 90000 s is "25:00:00".
std::string Utility::FormatRelate::TimeSpanToString(TimeSpan span) {
  const int64_t totalSeconds = std::chrono::duration_cast<std::chrono::seconds>(span).count();
  const int64_t hours = totalSeconds / 3600;
  const int64_t minutes = totalSeconds / 60 % 60;
  const int64_t seconds = totalSeconds % 60;
  if (hours != 0) return Digits2(hours) + ":" + Digits2(minutes) + ":" + Digits2(seconds);
  if (totalSeconds / 60 != 0) return Digits2(minutes) + ":" + Digits2(seconds);
  return Digits2(seconds);
}

// Starts at the largest unit that is not zero and then shows all smaller ones, even zeros: 3600 s
// is "1h 0m 0s" and 90061 s is "1d 1h 1m 1s".
std::string Utility::FormatRelate::TimeSpanToStringLetter(TimeSpan span) {
  const int64_t totalSeconds = std::chrono::duration_cast<std::chrono::seconds>(span).count();
  const int64_t days = totalSeconds / 86400;
  const int64_t hours = totalSeconds / 3600 % 24;
  const int64_t minutes = totalSeconds / 60 % 60;
  const int64_t seconds = totalSeconds % 60;
  auto n = [](int64_t v) { return std::to_string(v); };
  if (days != 0) return n(days) + "d " + n(hours) + "h " + n(minutes) + "m " + n(seconds) + "s";
  if (totalSeconds / 3600 != 0) return n(hours) + "h " + n(minutes) + "m " + n(seconds) + "s";
  if (totalSeconds / 60 != 0) return n(minutes) + "m " + n(seconds) + "s";
  return n(seconds) + "s";
}

// ---- time -------------------------------------------------------------------------------------

TimeSpan Utility::TimeRelate::TimeGap(DateTime complete, DateTime now) {
  // A completion time already past counts as no time left, so the gap is never negative; SetTimeUI
  // relies on zero meaning finished.
  if (now > complete) return TimeSpan::zero();
  return std::chrono::duration_cast<TimeSpan>(complete - now);
}

// Shows the time left and the share already done, and returns the gap so the caller can see when
// it reaches zero. Either widget may be null and is then left out.
TimeSpan Utility::TimeRelate::SetTimeUI(engine::Slider* slider, engine::Text* text, const std::string& completeMsg,
                                        DateTime completeTime, float totalTime, DateTime now) {
  const TimeSpan gap = TimeGap(completeTime, now);
  if (gap == TimeSpan::zero()) {
    if (text) text->text = completeMsg;
    if (slider) slider->SetValue(1);
    return gap;
  }
  if (text) text->text = FormatRelate::TimeSpanToString(gap);
  if (slider) {
    const double seconds = std::chrono::duration<double>(gap).count();
    // totalTime is in minutes, hence the 60. With a total of 10 and 150 s left, the slider gets 1
    // - 150 / 600 = 0.75.
    slider->SetValue(static_cast<float>(1.0 - seconds / (static_cast<double>(totalTime) * 60.0)));
  }
  return gap;
}

// ---- assets -----------------------------------------------------------------------------------

void Utility::AssetRelate::RegisterResource(const std::string& name, engine::GameObject* asset) {
  // Registering a name again replaces the earlier asset.
  Resources().Get()[name] = engine::Ref<engine::GameObject>(asset);
}

engine::GameObject* Utility::AssetRelate::ResourcesLoadCheckNull(const std::string& name) {
  auto& resources = Resources().Get();
  auto found = resources.find(name);
  // An unknown name and an entry whose reference no longer yields an object end the same way: an
  // error in the log and a null result.
  engine::GameObject* asset = found == resources.end() ? nullptr : found->second.Get();
  if (!asset) engine::Debug::LogError("Resources.Load [ " + name + " ] is Null !!");
  return asset;
}

void Utility::AssetRelate::RegisterSprite(const std::string& name, const std::string& sprite) {
  textResources.Get().sprites[name] = sprite;
}

void Utility::AssetRelate::RegisterText(const std::string& name, const std::string& text) {
  textResources.Get().texts[name] = text;
}

std::optional<std::string> Utility::AssetRelate::ResourcesLoadSprite(const std::string& name) {
  // The prefix is added here but not by RegisterSprite, so a sprite loaded as "coin" must be
  // registered as "Sprites/coin".
  const std::string* sprite = Lookup(textResources.Get().sprites, "Sprites/" + name);
  if (!sprite) return std::nullopt;
  return *sprite;
}

// Writes a registered text to the log line by line. Blank lines inside it are logged too, but a
// final line break adds no extra one: "a\r\nb\n" logs "a" and "b".
void Utility::AssetRelate::LoadFile(const std::string& path) {
  const std::string* text = Lookup(textResources.Get().texts, path);
  if (!text) return;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(start, end - start);
    // The split is at '\n' alone, so the '\r' of a Windows line ending is still attached.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    engine::Debug::Log(line);
    start = end + 1;
  }
}

// ---- objects ----------------------------------------------------------------------------------

void Utility::GameObjectRelate::ClearChildren(engine::Transform* transform) {
  if (!transform) return;
  // Runs from the last child down because each detached child shrinks the list; going upwards
  // would skip every second one.
  for (int i = transform->childCount() - 1; i >= 0; --i) {
    engine::Transform* child = transform->GetChild(i);
    child->SetParent(nullptr, false);
    engine::Object::DestroyImmediate(child->gameObject());
  }
}

engine::GameObject* Utility::GameObjectRelate::InstantiateGameObject(engine::GameObject* parent,
                                                                     const std::string& name) {
  engine::GameObject* created = engine::GameObject::Create(name);
  if (parent) {
    created->transform()->SetParent(parent->transform(), false);
    ResetChild(created);
    // The layer is set on the new object alone; SetLayerRecursively covers a whole subtree.
    created->SetLayer(parent->layer());
  }
  return created;
}

engine::GameObject* Utility::GameObjectRelate::InstantiateGameObject(engine::GameObject* parent,
                                                                     const engine::GameObject* prefab) {
  // Without a prefab nothing is created. Without a parent the copy keeps the placement Instantiate
  // gave it, as ResetChild runs only for a parented one.
  if (!prefab) return nullptr;
  engine::GameObject* created = engine::Object::Instantiate(prefab);
  if (created && parent) {
    created->transform()->SetParent(parent->transform(), false);
    ResetChild(created);
    created->SetLayer(parent->layer());
  }
  return created;
}

// Searches depth first and counts the starting transform itself, so a match deep under the first
// child wins over the second child.
engine::Transform* Utility::GameObjectRelate::SearchChild(engine::Transform* transform, std::string_view name) {
  if (!transform) return nullptr;
  if (transform->gameObject()->name() == name) return transform;
  for (int i = 0; i < transform->childCount(); ++i)
    if (engine::Transform* found = SearchChild(transform->GetChild(i), name)) return found;
  return nullptr;
}

// Looks at direct children only, not at the transform itself or at deeper levels. An empty name is
// part of every name and so returns all children.
std::vector<engine::Transform*> Utility::GameObjectRelate::SearchChildsPartName(engine::Transform* transform,
                                                                                std::string_view name) {
  std::vector<engine::Transform*> found;
  if (!transform) return found;
  for (int i = 0; i < transform->childCount(); ++i) {
    engine::Transform* child = transform->GetChild(i);
    if (child->gameObject()->name().find(name) != std::string::npos) found.push_back(child);
  }
  return found;
}

// Two null pointers do not count as the same object.
bool Utility::GameObjectRelate::CompareGameObject(const engine::GameObject* a, const engine::GameObject* b) {
  return a && b && a->GetInstanceID() == b->GetInstanceID();
}

void Utility::GameObjectRelate::SetObjectArrayActive(const std::vector<engine::GameObject*>& objects, bool active) {
  for (engine::GameObject* object : objects)
    if (object) object->SetActive(active);
}

void Utility::GameObjectRelate::SetObjectActiveToggle(engine::GameObject* object) {
  if (object) object->SetActive(!object->activeSelf());
}

engine::GameObject* Utility::GameObjectRelate::SetObjectArrayOneActive(const std::vector<engine::GameObject*>& objects,
                                                                       int32_t id, const SmallTabHandler& callback) {
  for (engine::GameObject* object : objects)
    if (object) object->SetActive(false);
  // The callback runs when everything is hidden and before the chosen object is shown, and it runs
  // even if id turns out to be out of range.
  if (callback) callback();
  // The negative test comes first because the cast would turn -1 into a huge index.
  if (id < 0 || static_cast<std::size_t>(id) >= objects.size() || !objects[static_cast<std::size_t>(id)]) return nullptr;
  objects[static_cast<std::size_t>(id)]->SetActive(true);
  return objects[static_cast<std::size_t>(id)];
}

void Utility::GameObjectRelate::SetLayerRecursively(engine::GameObject* object, int32_t layer) {
  if (!object) return;
  object->SetLayer(layer);
  engine::Transform* t = object->transform();
  for (int i = 0; i < t->childCount(); ++i) SetLayerRecursively(t->GetChild(i)->gameObject(), layer);
}

void Utility::GameObjectRelate::SortGameObjectArray(std::vector<engine::GameObject*>& objects) {
  // A stable sort keeps objects with the same name in the order they came in.
  std::stable_sort(objects.begin(), objects.end(), [](const engine::GameObject* a, const engine::GameObject* b) {
    if (!a || !b) return a != nullptr && b == nullptr;  // missing entries last
    return NameBefore(a->name(), b->name());
  });
}

void Utility::GameObjectRelate::SortHierarchyObjectChildByName(engine::Transform* parent) {
  if (!parent) return;
  std::vector<engine::GameObject*> children;
  // Every child is detached first, from the end so that the remaining indexes hold; the new order
  // then comes from attaching them again one by one.
  for (int i = parent->childCount() - 1; i >= 0; --i) {
    engine::Transform* child = parent->GetChild(i);
    children.push_back(child->gameObject());
    child->SetParent(nullptr, false);
  }
  SortGameObjectArray(children);
  for (engine::GameObject* child : children) child->transform()->SetParent(parent, false);
}

// Copies the declared fields of one component to another of exactly the same type; a base or
// derived type is refused with null. A type without a field table returns the target unchanged.
engine::Component* Utility::GameObjectRelate::GetCopyOf(engine::Component* target, const engine::Component* source) {
  if (!target || !source || &target->GetType() != &source->GetType()) return nullptr;
  const engine::TypeInfo& type = target->GetType();
  if (!type.fields) return target;
  // The tables address the most derived object; a base's fields come first.
  const std::size_t inherited = type.base && type.base->fields ? type.base->fields->fields().size() : 0;
  const auto& fields = type.fields->fields();
  // Casting to void by dynamic_cast gives the address of the whole object, which can differ from
  // that of its Component part.
  const void* from = dynamic_cast<const void*>(source);
  void* to = dynamic_cast<void*>(target);
  // Starting past the inherited entries leaves the base's fields as they are in the target: with 3
  // inherited of 8, only entries 3 to 7 are copied.
  for (std::size_t i = inherited; i < fields.size(); ++i) fields[i]->Copy(from, to);
  return target;
}

engine::Component* Utility::GameObjectRelate::AddComponent(engine::GameObject* object, const engine::Component* toAdd) {
  if (!object || !toAdd) return nullptr;
  engine::Component* added = object->AddComponent(toAdd->GetType().name);
  if (!added) return nullptr;
  GetCopyOf(added, toAdd);
  return added;
}

// ---- transforms -------------------------------------------------------------------------------

bool Utility::UGUIRelate::IsPointerOverUIObject() {
  // Only the first touch is looked at; with no finger down the answer is false, wherever a mouse
  // may be.
  if (engine::Input::touchCount() == 0) return false;
  return engine::EventSystem::IsPointerOverUI(engine::Input::GetTouch(0).position);
}

std::vector<engine::GameObject*> Utility::UGUIRelate::UIRaycast(engine::Canvas* canvas, engine::Vector2 screenPosition) {
  std::vector<engine::GameObject*> hits;
  const auto* raycaster = canvas ? canvas->GetComponent<engine::GraphicRaycaster>() : nullptr;
  if (!raycaster) return hits;
  std::vector<engine::RaycastResult> all;
  engine::EventSystem::RaycastAll(screenPosition, all);
  // RaycastAll is not limited to one canvas, so only hits reported by this canvas's own raycaster
  // are kept, in the order they came.
  for (const engine::RaycastResult& hit : all)
    if (hit.module == raycaster) hits.push_back(hit.gameObject);
  return hits;
}

engine::Vector2 Utility::TransformRelate::WorldToCanvas(engine::Canvas* canvas, engine::Vector3 world,
                                                        engine::Camera* camera) {
  if (!camera) camera = engine::Camera::main();
  const engine::RectTransform* rect = canvas ? canvas->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
  // Ruling out an empty camera view also keeps the divisions below from dividing by zero. The zero
  // result is the canvas centre as well, so it does not by itself signal failure.
  if (!camera || !rect || camera->pixelWidth() <= 0 || camera->pixelHeight() <= 0) return {0, 0};
  const engine::Vector3 screen = camera->WorldToScreenPoint(world);
  const float x = screen.x / static_cast<float>(camera->pixelWidth());
  const float y = screen.y / static_cast<float>(camera->pixelHeight());
  const float width = rect->rect().width;
  const float height = rect->rect().height;
  // Moves the origin from the corner to the centre. On an 800 wide canvas, a point three quarters
  // across the screen gives 0.75 * 800 - 400 = 200.
  return {x * width - width / 2, y * height - height / 2};
}

// An axis left empty keeps its value, which differs from passing 0.
engine::Vector3 Utility::TransformRelate::ChangeVector3(engine::Vector3 original, std::optional<float> x,
                                                         std::optional<float> y, std::optional<float> z) {
  return {x.value_or(original.x), y.value_or(original.y), z.value_or(original.z)};
}

engine::Vector3 Utility::TransformRelate::Vector3Abs(engine::Vector3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

engine::Vector3 Utility::TransformRelate::Vector3Division(engine::Vector3 v, float d) { return {v.x / d, v.y / d, v.z / d}; }

void Utility::TransformRelate::ResetTransform(engine::Transform* transform) {
  if (!transform) return;
  transform->SetLocalRotation(engine::Quaternion::identity);
  transform->SetLocalPosition(engine::Vector3{0, 0, 0});
  transform->SetLocalScale(engine::Vector3{1, 1, 1});
}

void Utility::TransformRelate::ResetRectTransform(engine::GameObject* object) {
  if (!object) return;
  // Position is reset only through the rectangle, so an object without one keeps its local
  // position, unlike in ResetTransform.
  if (auto* rect = object->GetComponent<engine::RectTransform>()) {
    rect->anchoredPosition = {0, 0};
    rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
  }
  object->transform()->SetLocalRotation(engine::Quaternion::identity);
  object->transform()->SetLocalScale(engine::Vector3{1, 1, 1});
}

engine::Quaternion Utility::TransformRelate::LookAt2D(engine::Vector2 start, engine::Vector2 target,
                                                     FacingDirection facing) {
  // atan2 gives radians, and 57.29578 is 180 / pi. The number behind facing is the angle the
  // picture already points at, so a target straight up (90) with a facing of 90 needs no turn.
  const float angle = std::atan2(target.y - start.y, target.x - start.x) * 57.29578f;
  return engine::Quaternion::Euler(0, 0, angle - static_cast<float>(static_cast<int32_t>(facing)));
}

engine::Vector3 Utility::TransformRelate::LookAt2DAngle(engine::Vector2 start, engine::Vector2 target,
                                                         FacingDirection facing) {
  return LookAt2D(start, target, facing).eulerAngles();
}

// ---- parsing ----------------------------------------------------------------------------------

bool Utility::TypeRelate::StringToBool(std::string_view text) {
  if (text == "T") return true;
  if (text == "F") return false;
  engine::Debug::LogError("Unable to convert value:[" + std::string(text) + "]");
  return false;
}

std::optional<engine::Vector2> Utility::TypeRelate::StringToVector2(std::string_view text) {
  auto values = Floats(text, 2);
  if (!values) return std::nullopt;
  return engine::Vector2{(*values)[0], (*values)[1]};
}

std::optional<engine::Vector3> Utility::TypeRelate::StringToVector3(std::string_view text) {
  auto values = Floats(text, 3);
  if (!values) return std::nullopt;
  return engine::Vector3{(*values)[0], (*values)[1], (*values)[2]};
}

// ---- other groups -----------------------------------------------------------------------------

std::string Utility::SecureRelate::MD5Type(std::string_view text, bool isShort, bool isToUpper) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  const char* hex = isToUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  const unsigned int first = isShort ? 4 : 0;
  const unsigned int last = isShort ? 12 : length;
  for (unsigned int i = first; i < last && i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

std::string Utility::SystemRelate::LogServer(std::string_view value) {
  return "<color=fuchsia>" + std::string(value) + "</color>";
}
std::string Utility::SystemRelate::LogSystem(std::string_view value) {
  return "<color=lime>" + std::string(value) + "</color>";
}
std::string Utility::SystemRelate::LogColor(std::string_view value) {
  return "<color=orange>" + std::string(value) + "</color>";
}

bool Utility::OtherRelate::IsUrl(const std::string& text) {
  // The matcher recurses per character: a text longer than any address is none.
  if (text.size() > 2048) return false;
  static const std::regex pattern(R"(^https?://([\w-]+\.)+[\w-]+(/[\w\- ./?%&=]*)?$)");
  return std::regex_match(text, pattern);
}

bool Utility::PlayerPrefab::GetBool(const std::string& key, bool defaultValue) {
  const std::string text = engine::PlayerPrefs::GetString(key, defaultValue ? "True" : "False");
  return text == "True" || text == "true" || text == "TRUE";
}

void Utility::PlayerPrefab::SetBool(const std::string& key, bool value) {
  engine::PlayerPrefs::SetString(key, value ? "True" : "False");
}
