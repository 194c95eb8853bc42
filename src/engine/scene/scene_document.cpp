/*
 * Converts between JSON text and the objects of a scene. Parse checks the text and stores it as a
 * tree of plans, without creating objects, so a refused document has no effect on a world.
 * Instantiate walks those plans to create objects and components, reads the component fields once
 * the ids of all of them are mapped, and activates the roots last. Write goes the other way in two
 * walks over the scene: the first finds which objects are referenced and numbers them, the second
 * produces the JSON with those numbers.
 */
#include "engine/scene/scene_document.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Deeper trees than this are refused rather than risking the stack on a hostile file.
constexpr int kMaxDepth = 256;

// One component to add. fields points into the JSON kept in Impl::root, so a plan must not outlive
// that tree; null means the entry had no fields and the component keeps its own defaults. An id of
// 0 means none was given.
struct ComponentPlan {
  const TypeInfo* type = nullptr;
  const Json* fields = nullptr;
  int64_t id = 0;
};

// One object with its whole subtree. The initial values are the format's defaults: the parser's
// readers leave their target alone when a key is missing, so what stands here is what an omitted
// key yields.
struct NodePlan {
  std::string name = "GameObject";
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  bool isStatic = false;
  Vector3 position{0, 0, 0};
  Quaternion rotation = Quaternion::identity;
  Vector3 scale{1, 1, 1};
  int64_t id = 0;
  int64_t transformId = 0;
  std::vector<ComponentPlan> components;
  std::vector<NodePlan> children;
};

// Extends a place name for error messages: "objects[0]" with "children" and 1 gives
// "objects[0].children[1]", while an empty where gives just "objects[1]" for "objects" and 1.
std::string Index(const std::string& where, const char* key, std::size_t i) {
  return where + (where.empty() ? "" : ".") + key + "[" + std::to_string(i) + "]";
}

// Transform is refused although it is a component, because an object already has one and its pose
// comes from the node's own keys. A type without a create function cannot be instantiated by name.
bool Addable(const TypeInfo* type) {
  return type && type->IsSubclassOf(TypeOf<Component>()) && type != &TypeOf<Transform>() && type->create;
}

// Checks the document and turns it into plans; stops at the first problem.
class Parser {
 public:
  Parser(const std::string& source, std::unordered_set<int64_t>& ids, std::unordered_set<int64_t>& skippedIds)
      : source_(source), ids_(ids), skippedIds_(skippedIds) {}

  std::string error;

  // A document without "objects" is valid and yields no plans. After a failure out may be partly
  // filled, so the caller has to discard it.
  bool Document(const Json& root, std::vector<NodePlan>& out) {
    if (!root.is_object()) return Fail("", "the document must be a JSON object");
    auto it = root.find("objects");
    if (it == root.end()) return true;
    if (!it->is_array()) return Fail("objects", "must be an array");
    out.resize(it->size());
    for (std::size_t i = 0; i < it->size(); ++i) {
      // Kept for the depth error, which names only the top-level object; the full path at that
      // point would have hundreds of parts.
      root_ = Index("", "objects", i);
      if (!Node((*it)[i], root_, 0, out[i])) return false;
    }
    return true;
  }

 private:
  bool Fail(const std::string& where, const std::string& what) {
    error = where.empty() ? what : where + ": " + what;
    return false;
  }
  static std::string At(const std::string& where, const char* key) { return where + "." + key; }

  // Reads one object and then its children recursively. Top-level objects have depth 0, so depths
  // 0 to 255 pass and the check stops the recursion before depth 256 is read. The same limit
  // bounds the recursion of Fill, which follows the plans built here.
  bool Node(const Json& j, const std::string& where, int depth, NodePlan& out) {
    if (depth >= kMaxDepth)
      return Fail(root_, "children are nested more than " + std::to_string(kMaxDepth) + " levels deep");
    if (!j.is_object()) return Fail(where, "must be a JSON object");
    if (!String(j, where, "name", out.name) || !String(j, where, "tag", out.tag)) return false;
    if (!Bool(j, where, "active", out.active) || !Bool(j, where, "isStatic", out.isStatic)) return false;
    if (auto it = j.find("layer"); it != j.end()) {
      // Only integers count, so 8.0 is refused. An unsigned value too large for int64_t turns
      // negative in the conversion and fails the lower bound.
      if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 31)
        return Fail(At(where, "layer"), "must be an integer from 0 to 31");
      out.layer = it->get<int>();
    }
    if (!Id(j, where, "id", out.id) || !Id(j, where, "transformId", out.transformId)) return false;

    if (!Floats(j, where, "localPosition", {"x", "y", "z"}, {&out.position.x, &out.position.y, &out.position.z}) ||
        !Floats(j, where, "localScale", {"x", "y", "z"}, {&out.scale.x, &out.scale.y, &out.scale.z}))
      return false;
    const bool hasQuaternion = j.contains("localRotation");
    const bool hasEuler = j.contains("localEulerAngles");
    if (hasQuaternion && hasEuler)
      return Fail(where, "give either localRotation or localEulerAngles, not both");
    if (hasQuaternion) {
      Quaternion& q = out.rotation;
      // Missing members keep the identity's values: {"y": 1} reads as (0, 1, 0, 1) with squared
      // length 2, and is normalized below to a 90 degree turn about y.
      if (!Floats(j, where, "localRotation", {"x", "y", "z", "w"}, {&q.x, &q.y, &q.z, &q.w})) return false;
      const float lengthSquared = Quaternion::Dot(q, q);
      if (lengthSquared < 1e-12f) return Fail(At(where, "localRotation"), "must not be zero");
      // Written rotations read back bit for bit; hand-written ones may be rough.
      if (std::abs(lengthSquared - 1.0f) > 1e-5f) q = q.normalized();
    } else if (hasEuler) {
      Vector3 e{0, 0, 0};
      if (!Floats(j, where, "localEulerAngles", {"x", "y", "z"}, {&e.x, &e.y, &e.z})) return false;
      out.rotation = Quaternion::Euler(e);
    }

    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) return Fail(At(where, "components"), "must be an array");
      for (std::size_t i = 0; i < it->size(); ++i)
        if (!Component((*it)[i], Index(where, "components", i), out.components)) return false;
    }
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) return Fail(At(where, "children"), "must be an array");
      out.children.resize(it->size());
      for (std::size_t i = 0; i < it->size(); ++i)
        if (!Node((*it)[i], Index(where, "children", i), depth + 1, out.children[i])) return false;
    }
    return true;
  }

  // An unusable type is logged and skipped but still returns true, so the rest of the document is
  // read. A malformed entry returns false and refuses the whole document.
  bool Component(const Json& j, const std::string& where, std::vector<ComponentPlan>& out) {
    if (!j.is_object()) return Fail(where, "must be a JSON object");
    auto type = j.find("type");
    if (type == j.end() || !type->is_string()) return Fail(At(where, "type"), "must be the name of a component type");
    ComponentPlan plan;
    // The id is claimed before the type is looked up, so the id of a skipped component still
    // counts as used and cannot appear a second time.
    if (!Id(j, where, "id", plan.id)) return false;
    if (auto fields = j.find("fields"); fields != j.end()) {
      if (!fields->is_object()) return Fail(At(where, "fields"), "must be a JSON object");
      plan.fields = &*fields;
    }
    const std::string& name = type->get_ref<const std::string&>();
    plan.type = TypeRegistry::Find(name);
    if (!Addable(plan.type)) {
      Debug::LogError("Scene file " + source_ + ": " + where + ": \"" + name +
                      "\" is not a component type that can be added (skipped)");
      // Remembered for ReadContext::Resolve, which stays quiet about references to these ids.
      if (plan.id != 0) skippedIds_.insert(plan.id);
      return true;
    }
    out.push_back(plan);
    return true;
  }

  // A missing key succeeds and leaves out unchanged; a key that is present must have the right
  // kind, so an explicit null is an error. Bool, Id and Floats treat a missing key the same way.
  bool String(const Json& j, const std::string& where, const char* key, std::string& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_string()) return Fail(At(where, key), "must be a string");
    out = it->get<std::string>();
    return true;
  }

  bool Bool(const Json& j, const std::string& where, const char* key, bool& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_boolean()) return Fail(At(where, key), "must be true or false");
    out = it->get<bool>();
    return true;
  }

  bool Id(const Json& j, const std::string& where, const char* key, int64_t& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    constexpr uint64_t kLargest = std::numeric_limits<int64_t>::max();
    // The library stores large positive integers as unsigned. 9223372036854775808 would wrap to a
    // negative id when read as int64_t, so it is refused here; negative ids as such are accepted.
    const bool fits = it->is_number_integer() && !(it->is_number_unsigned() && it->get<uint64_t>() > kLargest);
    if (!fits || it->get<int64_t>() == 0) return Fail(At(where, key), "must be a non-zero integer");
    out = it->get<int64_t>();
    // Objects, Transforms and components share one set, so an object whose id and transformId are
    // both 5 is refused too.
    if (!ids_.insert(out).second)
      return Fail(At(where, key), "the id " + std::to_string(out) + " is used twice");
    return true;
  }

  // names and targets run in parallel and must have the same length.
  bool Floats(const Json& j, const std::string& where, const char* key, std::initializer_list<const char*> names,
              std::initializer_list<float*> targets) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_object()) return Fail(At(where, key), "must be a JSON object");
    auto target = targets.begin();
    for (const char* name : names) {
      // Advanced before the test for a missing member, so that names and targets stay in step:
      // with {"z": 3} the first two targets are passed over and the 3 lands in the third.
      float* out = *target++;
      auto member = it->find(name);
      if (member == it->end()) continue;
      if (!member->is_number()) return Fail(At(where, key) + "." + name, "must be a number");
      *out = member->get<float>();
    }
    return true;
  }

  const std::string& source_;
  std::string root_;  // the top-level object being read
  std::unordered_set<int64_t>& ids_;
  std::unordered_set<int64_t>& skippedIds_;
};

// Ids of the document being instantiated.
class ReadContext final : public SerializeContext {
 public:
  ReadContext(const std::string& source, const std::unordered_set<int64_t>& skipped)
      : source_(source), skipped_(skipped) {}
  // Filled by Fill. It must be complete before any field is read, because a field may refer to an
  // object that comes later in the document.
  std::unordered_map<int64_t, Object*> objects;

  int64_t IdOf(const Object*) override { return 0; }
  Object* Resolve(int64_t id) override {
    // The set of reported ids limits the log to one line per unknown id, however many fields refer
    // to it.
    if (auto it = objects.find(id); it != objects.end()) return it->second;
    // A reference to a skipped component was explained when the component was skipped.
    if (!skipped_.count(id) && reported_.insert(id).second)
      Debug::LogError("Scene file " + source_ + ": nothing has the id " + std::to_string(id) +
                      " (the reference stays empty)");
    return nullptr;
  }

 private:
  const std::string& source_;
  const std::unordered_set<int64_t>& skipped_;
  std::unordered_set<int64_t> reported_;
};

using Filled = std::vector<std::pair<Component*, const ComponentPlan*>>;

// Applies a plan to an object that already exists, then creates and fills its children. Fields are
// not read here; each new component is queued in filled together with its plan. The queue holds
// the plans' addresses, so the plan vectors must not change until it has been worked off.
void Fill(GameObject* go, const NodePlan& node, ReadContext& context, Filled& filled) {
  go->SetTag(node.tag);
  go->SetLayer(node.layer);
  go->isStatic = node.isStatic;
  Transform* t = go->transform();
  t->SetLocalPositionAndRotation(node.position, node.rotation);
  t->SetLocalScale(node.scale);
  if (node.id != 0) context.objects[node.id] = go;
  if (node.transformId != 0) context.objects[node.transformId] = t;
  for (const ComponentPlan& plan : node.components) {
    Component* c = go->AddComponent(plan.type->name);
    // Without a component its id stays out of the map, so Resolve reports references to it.
    if (!c) continue;
    if (plan.id != 0) context.objects[plan.id] = c;
    filled.emplace_back(c, &plan);
  }
  for (const NodePlan& child : node.children) {
    GameObject* copy = GameObject::Create(child.name, t);
    if (!child.active) copy->SetActive(false);
    Fill(copy, child, context, filled);
  }
}

// Ids for the objects of one scene that its Refs point at.
class WriteContext final : public SerializeContext {
 public:
  explicit WriteContext(Scene scene) : scene_(scene) {}
  bool frozen = false;  // ids are all known: only look them up

  // Hands out ids on first request, counting from 1: the first target gets 1, the next new one 2,
  // and asking for the first again returns 1. Null and objects outside the scene give 0, which a
  // Ref field reads as empty.
  int64_t IdOf(const Object* object) override {
    if (!object) return 0;
    if (auto it = ids_.find(object); it != ids_.end()) return it->second;
    // Once frozen, no new id may appear: its target might already have been written without one,
    // and the reference would then point at nothing in the file.
    if (frozen || !Inside(object)) return 0;
    const int64_t id = static_cast<int64_t>(ids_.size()) + 1;
    ids_.emplace(object, id);
    return id;
  }
  Object* Resolve(int64_t) override { return nullptr; }
  int64_t Find(const Object* object) const {
    auto it = ids_.find(object);
    return it == ids_.end() ? 0 : it->second;
  }

 private:
  // Accepts game objects and components, judged by the scene of the owning object. Any other kind
  // of Object leaves go null and counts as outside.
  bool Inside(const Object* object) const {
    const GameObject* go = dynamic_cast<const GameObject*>(object);
    if (!go)
      if (auto* c = dynamic_cast<const engine::Component*>(object)) go = c->gameObject();
    return go && go->scene() == scene_;
  }
  Scene scene_;
  std::unordered_map<const Object*, int64_t> ids_;
};

// Writes the fields of a node's components, starting at 1 because slot 0 is the Transform, which
// WriteNode stores as the pose. Component i therefore belongs to array entry i - 1. With a null
// out the JSON is thrown away and only the IdOf calls made on the way matter.
void WriteComponents(const GameObject* go, Json* out, WriteContext& context) {
  for (int i = 1; i < go->componentCount(); ++i) {
    const Component* c = go->GetComponentAt(i);
    Json scratch;
    Json& fields = out ? (*out)[i - 1]["fields"] : scratch;
    // The cast to void yields the address of the complete object, which can differ from the
    // Component pointer under multiple inheritance.
    c->GetType().fields->Write(dynamic_cast<const void*>(c), fields, &context);
  }
}

// Has to cover every root before the first WriteNode: if the last object refers to the first, the
// first one's id must be known when it is written.
void CollectIds(const GameObject* go, WriteContext& context) {
  WriteComponents(go, nullptr, context);
  const Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) CollectIds(t->GetChild(i)->gameObject(), context);
}

Json WriteNode(const GameObject* go, WriteContext& context) {
  Json node = Json::object();
  const Transform* t = go->transform();
  node["name"] = go->name();
  // Find never assigns, so an object that nothing refers to is written without an id.
  if (int64_t id = context.Find(go)) node["id"] = id;
  if (int64_t id = context.Find(t)) node["transformId"] = id;
  node["tag"] = go->tag();
  node["layer"] = go->layer();
  node["active"] = go->activeSelf();
  node["isStatic"] = go->isStatic;
  FieldCodec<Vector3>::Write(t->localPosition(), node["localPosition"], nullptr);
  FieldCodec<Quaternion>::Write(t->localRotation(), node["localRotation"], nullptr);
  FieldCodec<Vector3>::Write(t->localScale(), node["localScale"], nullptr);
  if (go->componentCount() > 1) {
    Json& components = node["components"] = Json::array();
    for (int i = 1; i < go->componentCount(); ++i) {
      const Component* c = go->GetComponentAt(i);
      Json entry = Json::object();
      entry["type"] = c->GetType().name;
      if (int64_t id = context.Find(c)) entry["id"] = id;
      components.push_back(std::move(entry));
    }
    // The entries must already be in the array, one per component and in the same order, since
    // WriteComponents addresses them by index.
    WriteComponents(go, &components, context);
  }
  if (t->childCount() > 0) {
    Json& children = node["children"] = Json::array();
    for (int i = 0; i < t->childCount(); ++i) children.push_back(WriteNode(t->GetChild(i)->gameObject(), context));
  }
  return node;
}

}  // namespace

struct SceneDocument::Impl {
  // Impl sits behind a pointer, so moving a SceneDocument leaves this tree in place and the plans'
  // pointers into it stay valid.
  Json root;  // owns the JSON that the component plans point into
  std::string source;
  std::vector<NodePlan> roots;
  std::unordered_set<int64_t> skippedIds;
};

// These members are defined here because unique_ptr needs the complete Impl to destroy it, and the
// header only declares it.
SceneDocument::SceneDocument() = default;
SceneDocument::~SceneDocument() = default;
SceneDocument::SceneDocument(SceneDocument&&) noexcept = default;
SceneDocument& SceneDocument::operator=(SceneDocument&&) noexcept = default;

// Tells whether a document is held, not whether it has objects: a parsed {} is not empty.
bool SceneDocument::empty() const { return !impl_; }

bool SceneDocument::Parse(std::string_view text, std::string source) {
  // The previous document goes first, and the new one is stored only after every check has passed,
  // so a failure leaves the document empty.
  impl_.reset();
  auto impl = std::make_unique<Impl>();
  impl->source = std::move(source);
  try {
    impl->root = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    std::string what = e.what();
    if (auto end = what.find("] "); what.rfind("[json.exception", 0) == 0 && end != std::string::npos)
      what.erase(0, end + 2);
    Debug::LogError("Scene file " + impl->source + ": not valid JSON: " + what);
    return false;
  }
  std::unordered_set<int64_t> ids;
  Parser parser(impl->source, ids, impl->skippedIds);
  if (!parser.Document(impl->root, impl->roots)) {
    Debug::LogError("Scene file " + impl->source + ": " + parser.error);
    return false;
  }
  impl_ = std::move(impl);
  return true;
}

void SceneDocument::Instantiate(Scene scene) const {
  if (!impl_) return;
  World& world = World::Current();
  if (!scene.IsValid()) scene = world.activeScene();

  // A new context for each call, so that references in a second copy lead to that copy's own
  // objects.
  ReadContext context(impl_->source, impl_->skippedIds);
  Filled filled;
  std::vector<std::pair<Ref<GameObject>, bool>> roots;
  roots.reserve(impl_->roots.size());
  for (const NodePlan& node : impl_->roots) {
    // Held inactive until the whole document is in place.
    GameObject* go = GameObject::Create(node.name, scene);
    go->SetActive(false);
    Fill(go, node, context, filled);
    roots.emplace_back(go, node.active);
  }
  for (const auto& [component, plan] : filled)
    if (plan->fields) plan->type->fields->Read(dynamic_cast<void*>(component), *plan->fields, &context);
  // A hook of an earlier root may have destroyed a later one.
  for (const auto& [root, active] : roots)
    if (active && root) root->SetActive(true);
}

std::string SceneDocument::Write(Scene scene, bool pretty) {
  Json root = Json::object();
  Json& objects = root["objects"] = Json::array();
  std::vector<GameObject*> roots;
  scene.GetRootGameObjects(roots);
  WriteContext context(scene);
  for (const GameObject* go : roots) CollectIds(go, context);
  // From here on ids are only looked up, so what WriteNode stores agrees with what CollectIds
  // found.
  context.frozen = true;
  for (const GameObject* go : roots) objects.push_back(WriteNode(go, context));
  // An indent of -1 puts everything on one line. With the replace handler, invalid UTF-8 in a name
  // or field becomes a replacement character instead of making dump throw.
  return root.dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace engine
