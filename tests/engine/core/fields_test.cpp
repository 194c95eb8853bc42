// Type registry and JSON of declared fields.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/type_registry.h"
#include "engine/testing/driver.h"
#include "test_components.h"

namespace coretest {
namespace {

using engine::FromJson;
using engine::FromJsonOverwrite;
using engine::ToJson;
using engine::TypeRegistry;

// The gap before 7 shows that the enumerator's number is written, not its position.
enum class Mode { Off = 0, On = 1, Auto = 7 };

// The defaults 1 and "x" are what FromJson must put in for absent fields. The comparison operator
// lets whole lists of Inner be checked at once.
struct Inner {
  int a = 1;
  std::string b = "x";
  // Ties each JSON key to a member. The order of the calls is the order in the written text.
  static void DeclareFields(engine::Fields<Inner>& f) { f.Field("a", &Inner::a).Field("b", &Inner::b); }
  friend bool operator==(const Inner&, const Inner&) = default;
};

// Holds one field for each kind of value that the JSON code is tested with. The defaults are
// chosen to reveal lossy conversions and are themselves the expected output of the first test.
struct Everything {
  bool flag = true;
  int8_t small = -3;
  // Above 2147483647, so it would not survive being handled as a signed 32-bit number.
  uint32_t big = 4000000000u;
  int64_t wide = -9000000000;
  Mode mode = Mode::Auto;
  float ratio = 0.1f;
  double precise = 0.25;
  std::string text = "héllo \"q\"";
  engine::Vector2 v2{1, 2};
  engine::Vector3 v3{1, 2, 3};
  engine::Quaternion q{0, 0, 0, 1};
  engine::Color color{1, 0.5f, 0, 1};
  std::vector<float> list{1.5f, 2};
  std::vector<Inner> inners{{2, "y"}};
  Inner inner;
  // Left out of DeclareFields on purpose: it must not appear in the JSON.
  int undeclared = 0;

  static void DeclareFields(engine::Fields<Everything>& f) {
    f.Field("flag", &Everything::flag)
        .Field("small", &Everything::small)
        .Field("big", &Everything::big)
        .Field("wide", &Everything::wide)
        .Field("mode", &Everything::mode)
        .Field("ratio", &Everything::ratio)
        .Field("precise", &Everything::precise)
        .Field("text", &Everything::text)
        .Field("v2", &Everything::v2)
        .Field("v3", &Everything::v3)
        .Field("q", &Everything::q)
        .Field("color", &Everything::color)
        .Field("list", &Everything::list)
        .Field("inners", &Everything::inners)
        .Field("inner", &Everything::inner);
  }
};

TEST(FieldsTest, WritesDeclaredFieldsInDeclarationOrder) {
  // The exact text fixes several choices: 0.1f is written as 0.1 and not with the extra digits of
  // its double value, whole floats keep ".0", the enum is a number, and é stays as it is while
  // quotes are escaped.
  EXPECT_EQ(ToJson(Everything{}),
            R"({"flag":true,"small":-3,"big":4000000000,"wide":-9000000000,"mode":7,"ratio":0.1,"precise":0.25,)"
            R"("text":"héllo \"q\"","v2":{"x":1.0,"y":2.0},"v3":{"x":1.0,"y":2.0,"z":3.0},)"
            R"("q":{"x":0.0,"y":0.0,"z":0.0,"w":1.0},"color":{"r":1.0,"g":0.5,"b":0.0,"a":1.0},)"
            R"("list":[1.5,2.0],"inners":[{"a":2,"b":"y"}],"inner":{"a":1,"b":"x"}})");
}

// The target starts with the defaults, so the changed values prove that the fields were read. The
// two lists also prove replacement: the empty one must clear the default 1.5 and 2, and the two
// new records must not be added to the default one.
TEST(FieldsTest, RoundTripsEveryFieldType) {
  Everything e;
  e.flag = false;
  e.small = 100;
  e.big = 7;
  e.mode = Mode::On;
  e.ratio = 1.0f / 3;
  e.text = "line\nbreak";
  e.v3 = {-1, 0.25f, 1e-7f};
  e.list = {};
  e.inners = {{5, "five"}, {6, "six"}};
  e.inner.a = -1;
  Everything back;
  ASSERT_TRUE(FromJson(ToJson(e), back));
  EXPECT_EQ(back.flag, false);
  EXPECT_EQ(back.small, 100);
  EXPECT_EQ(back.big, 7u);
  EXPECT_EQ(back.mode, Mode::On);
  EXPECT_EQ(back.ratio, e.ratio) << "floats survive exactly";
  EXPECT_EQ(back.text, e.text);
  EXPECT_EQ(back.v3.z, 1e-7f);
  EXPECT_TRUE(back.list.empty());
  EXPECT_EQ(back.inners, e.inners);
  EXPECT_EQ(back.inner.a, -1);
}

// Fixes what reading does with partial or wrong input. A single bad value is skipped and the call
// still succeeds; text that isn't a JSON object fails the call and leaves the target as it was.
TEST(FieldsTest, ReadingRules) {
  struct Case {
    const char* name;
    const char* text;
    bool overwrite;
    bool ok;
    int a;
    std::string b;
  };
  // The target starts as {a: 10, b: "kept"}.
  const std::vector<Case> cases = {
      {"FromJson fills absent fields with defaults", R"({"a":5})", false, true, 5, "x"},
      {"FromJsonOverwrite keeps absent fields", R"({"a":5})", true, true, 5, "kept"},
      {"unknown keys are ignored", R"({"zzz":1,"b":"new"})", true, true, 10, "new"},
      {"a value of the wrong kind is ignored", R"({"a":"five","b":"new"})", true, true, 10, "new"},
      {"out of range integers are ignored", R"({"a":99999999999})", true, true, 10, "kept"},
      {"bad text", R"({"a":5)", true, false, 10, "kept"},
      {"not an object", R"([1,2])", false, false, 10, "kept"},
      {"empty text", "", false, false, 10, "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Inner target{10, "kept"};
    const bool ok = c.overwrite ? FromJsonOverwrite(c.text, target) : FromJson(c.text, target);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(target.a, c.a);
    EXPECT_EQ(target.b, c.b);
  }
}

// Registered records: base fields first, private fields through the macro's friendship.
class SaveBase {
  // The second argument names the base type; void marks the top of a hierarchy.
  KORVANE_TYPE(SaveBase, void, "Test.SaveBase")

 public:
  // Needed because the registry test deletes a derived object through a SaveBase pointer, and
  // because dynamic_cast requires a virtual function.
  virtual ~SaveBase() = default;
  int version = 1;
  static void DeclareFields(engine::Fields<SaveBase>& f) { f.Field("version", &SaveBase::version); }
};

// Arguments after the type's name in KORVANE_TYPE are attributes kept with the type; the string
// lets a test tell which one it got back.
struct MarkerAttribute : engine::Attribute {
  explicit MarkerAttribute(std::string v) : value(std::move(v)) {}
  std::string value;
};

class SaveData : public SaveBase {
  KORVANE_TYPE(SaveData, SaveBase, "Test.SaveData", MarkerAttribute("data"))

 public:
  int coins() const { return coins_; }

 private:
  int coins_ = 3;
  // Names just the class's own field. The base's version is written ahead of it without being
  // repeated here.
  static void DeclareFields(engine::Fields<SaveData>& f) { f.Field("coins", &SaveData::coins_); }
};

// Adds no fields and no attribute. Its JSON must still hold version and coins once each, so the
// inherited declaration must not be applied a second time.
class SaveDataV2 : public SaveData {
  KORVANE_TYPE(SaveDataV2, SaveData, "Test.SaveDataV2")
};

// Writing and reading through a SaveBase reference still reach coins, since the fields are chosen
// by the object's real type and not by that of the reference.
TEST(FieldsTest, RegisteredTypesUseTheirDynamicTypesFields) {
  SaveData data;
  const SaveBase& asBase = data;
  EXPECT_EQ(ToJson(asBase), R"({"version":1,"coins":3})");
  SaveBase& mutableBase = data;
  ASSERT_TRUE(FromJsonOverwrite(R"({"coins":8,"version":2})", mutableBase));
  EXPECT_EQ(data.coins(), 8);
  EXPECT_EQ(data.version, 2);
  EXPECT_EQ(ToJson(SaveDataV2{}), R"({"version":1,"coins":3})");
}

TEST(RegistryTest, TypesByNameWithBasesFactoriesAndAttributes) {
  const engine::TypeInfo* data = TypeRegistry::Find("Test.SaveData");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data, &engine::TypeOf<SaveData>());
  EXPECT_EQ(data->base, &engine::TypeOf<SaveBase>());
  EXPECT_TRUE(data->IsSubclassOf(engine::TypeOf<SaveBase>()));
  // IsSubclassOf is strict, so a type is not a subclass of itself, while IsA accepts the type too.
  EXPECT_FALSE(data->IsSubclassOf(*data));
  EXPECT_TRUE(data->IsA(*data));
  EXPECT_FALSE(engine::TypeOf<SaveBase>().IsSubclassOf(*data));
  EXPECT_EQ(TypeRegistry::Find("Test.Nope"), nullptr);
  // Types can also be looked up by their C++ type_info, giving the same entry as TypeOf.
  EXPECT_EQ(TypeRegistry::Find(typeid(SaveDataV2)), &engine::TypeOf<SaveDataV2>());

  const auto* v2 = &engine::TypeOf<SaveDataV2>();
  ASSERT_NE(v2->GetAttribute<MarkerAttribute>(), nullptr) << "attributes are inherited";
  EXPECT_EQ(v2->GetAttribute<MarkerAttribute>()->value, "data");
  // Passing false limits the search to the class itself, which has no marker of its own.
  EXPECT_EQ(v2->GetAttribute<MarkerAttribute>(false), nullptr);

  // Create makes an object by registered name and returns it as the type asked for. It gives null
  // when the named type doesn't derive from that one, as the next two checks show.
  std::unique_ptr<SaveBase> made = TypeRegistry::Create<SaveBase>("Test.SaveDataV2");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<SaveDataV2*>(made.get()), nullptr);
  EXPECT_EQ(TypeRegistry::Create<SaveData>("Test.SaveBase"), nullptr) << "not a SaveData";
  EXPECT_EQ(TypeRegistry::Create<engine::Component>("Test.SaveData"), nullptr);

  bool found = false;
  for (const engine::TypeInfo* t : TypeRegistry::All()) found |= t == v2;
  EXPECT_TRUE(found);
}

// Hooks overridden privately, in a final class, still count.
class PrivateHooks final : public engine::Behaviour {
  KORVANE_TYPE(PrivateHooks, engine::Behaviour, "Test.PrivateHooks")

 private:
  void LateUpdate() override {}
  void OnDestroy() override {}
};

// A class's hook mask has a bit for each hook that it or a base overrides.
TEST(RegistryTest, HookMasksAndExecutionOrderComeFromTheClass) {
  EXPECT_EQ(engine::TypeOf<PrivateHooks>().hooks, engine::kHookLateUpdate | engine::kHookOnDestroy);
  using namespace engine;
  EXPECT_EQ(TypeOf<Counter>().hooks, kHookUpdate | kHookFixedUpdate);
  EXPECT_EQ(TypeOf<Plain>().hooks, 0u);
  EXPECT_EQ(TypeOf<RecorderB>().hooks, TypeOf<Recorder>().hooks) << "overrides in a base count";
  // The nine lowest bits are set, so a hook added to or taken from Recorder changes this value.
  EXPECT_EQ(TypeOf<Recorder>().hooks, 0x1FFu);
  EXPECT_EQ(TypeOf<LateRecorder>().executionOrder, 10000000);
  EXPECT_EQ(TypeOf<Recorder>().executionOrder, 0);
  EXPECT_EQ(TypeOf<Transform>().base, &TypeOf<Component>());
  EXPECT_TRUE(TypeOf<Armor>().IsSubclassOf(TypeOf<Object>()));
}

TEST(RegistryTest, AddComponentByName) {
  engine::testing::Driver d;
  engine::GameObject* go = engine::GameObject::Create("A");
  engine::Component* c = go->AddComponent("Test.Armor");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(go->GetComponent<Armor>(), c);
  EXPECT_EQ(&c->GetType(), &engine::TypeOf<Armor>());
  // None of these names can be added. "Test.Nope" isn't registered, and "Test.SaveData" is
  // registered but isn't a component. Each attempt returns null and logs one error, hence the
  // count of 4 below.
  for (const char* bad : {"Test.Nope", "Transform", "Test.SaveData", "Behaviour"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(go->AddComponent(bad), nullptr);
  }
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Error, "AddComponent"), 4u);
  // Base fields come first here too: enabled is written before Armor's own value.
  EXPECT_EQ(ToJson(*go->GetComponent<Armor>()), R"({"enabled":true,"value":1})");
  EXPECT_EQ(ToJson(*go->transform()),
            R"({"localPosition":{"x":0.0,"y":0.0,"z":0.0},"localRotation":{"x":0.0,"y":0.0,"z":0.0,"w":1.0},)"
            R"("localScale":{"x":1.0,"y":1.0,"z":1.0}})");
}

// Refs in documents go through a context that numbers the document's objects.
class NumberingContext : public engine::SerializeContext {
 public:
  // The objects of the document. An object's id is its index plus one, so reordering the list
  // changes the ids.
  std::vector<engine::Object*> objects;
  int64_t IdOf(const engine::Object* o) override {
    for (std::size_t i = 0; i < objects.size(); ++i)
      if (objects[i] == o) return static_cast<int64_t>(i + 1);
    // Zero stands for no object, which is why the ids start at 1.
    return 0;
  }
  engine::Object* Resolve(int64_t id) override {
    // The reverse of IdOf. The range check comes first, so 0, negative ids and ids past the end
    // give null instead of reading outside the list.
    return id >= 1 && id <= static_cast<int64_t>(objects.size()) ? objects[id - 1] : nullptr;
  }
};

struct Links {
  engine::Ref<engine::GameObject> a, b;
  static void DeclareFields(engine::Fields<Links>& f) { f.Field("a", &Links::a).Field("b", &Links::b); }
};

// Writes references as ids and reads them back, with a context and without one.
TEST(FieldsTest, RefsAreWrittenAsDocumentIds) {
  engine::testing::Driver d;
  NumberingContext context;
  engine::GameObject* x = engine::GameObject::Create("X");
  engine::GameObject* y = engine::GameObject::Create("Y");
  context.objects = {x};
  Links links{x, y};
  EXPECT_EQ(ToJson(links, false, &context), R"({"a":1,"b":0})") << "objects outside the document are none";
  EXPECT_EQ(ToJson(links), R"({"a":0,"b":0})") << "no context: no ids";
  Links back;
  // The document now holds y alone, so id 1, which meant x above, resolves to y: an id has meaning
  // only within its document. Id 2 is past the end and gives an empty reference, yet the read
  // succeeds.
  context.objects = {y};
  ASSERT_TRUE(FromJson(R"({"a":1,"b":2})", back, &context));
  EXPECT_EQ(back.a.Get(), y);
  EXPECT_EQ(back.b, nullptr);
}

}  // namespace
}  // namespace coretest
