// JSON scene files: objects with their flags and poses, components with fields, nested
// children, references inside the file, malformed documents, and writing a scene back.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/scene_document.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "scene_test_support.h"

namespace scenetest {
namespace {

using engine::GameObject;
using engine::LoadSceneMode;
using engine::LogSeverity;
using engine::Scene;
using engine::SceneDocument;
using engine::SceneManager;
using engine::SceneRegistry;
using engine::Vector3;

// Compares member by member with a small tolerance, since rotations given as angles or quaternions
// do not come back exactly. Angles are compared as plain numbers, so 0 and 360 would count as
// different.
void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Refs point forwards and backwards across the two roots and into children.
constexpr const char* kLevel = R"({
  "objects": [
    {
      "name": "Hero", "id": 1, "tag": "Player", "layer": 8, "isStatic": true,
      "localPosition": {"x": 1, "y": 2, "z": 3},
      "localEulerAngles": {"y": 90},
      "localScale": {"x": 2, "y": 2, "z": 2},
      "components": [
        {"type": "SceneTest.Health", "id": 10, "fields": {
          "maxHealth": 55.5, "label": "hero", "levels": [1, 2, 3], "offset": {"x": 0.5, "z": -1},
          "buddy": 3, "anchor": 21, "ally": 11, "unknownKey": true}},
        {"type": "SceneTest.Tracer"}
      ],
      "children": [
        {"name": "Arm", "transformId": 20, "localRotation": {"x": 0, "y": 0, "z": 0.7071068, "w": 0.7071068},
         "children": [{"name": "Hand", "components": [{"type": "SceneTest.Tracer"}]}]},
        {"name": "Hidden", "active": false, "components": [{"type": "SceneTest.Tracer"}]}
      ]
    },
    {
      "name": "Sidekick", "id": 3, "transformId": 21,
      "components": [
        {"type": "SceneTest.Health", "id": 11, "fields": {"label": "sidekick", "buddy": 1, "anchor": 20, "ally": 10,
                                                          "enabled": false}}
      ]
    }
  ]
})";

TEST_F(SceneFixture, AFileSceneIsBuiltWholeBeforeItsObjectsAwake) {
  const auto file = d.dataPath() / "Scenes" / "Level.scene";
  WriteFile(file, kLevel);
  // The scene gets its name from the file name without the extension, so Level.scene is loaded as
  // "Level".
  ASSERT_TRUE(SceneRegistry::RegisterFile(file));
  SceneManager::LoadScene("Level");
  d.Step();
  EXPECT_EQ(d.capture().Count(LogSeverity::Error), 0u);
  // Pre-order per root; the disabled Health is awakened but not enabled; Hidden sleeps.
  EXPECT_EQ(Trace(), (Lines{"Awake Hero", "OnEnable Hero", "Awake Hero", "OnEnable Hero", "Awake Hand", "OnEnable Hand",
                            "Awake Sidekick"}));

  const Scene level = SceneManager::GetActiveScene();
  EXPECT_EQ(level.name(), "Level");
  EXPECT_EQ(level.path(), file.generic_string());
  // The roots come in the order of the file, which the indexes below depend on.
  std::vector<GameObject*> roots;
  level.GetRootGameObjects(roots);
  ASSERT_EQ(roots.size(), 2u);
  GameObject* hero = roots[0];
  GameObject* sidekick = roots[1];
  EXPECT_EQ(hero->name(), "Hero");
  EXPECT_EQ(hero->tag(), "Player");
  EXPECT_EQ(hero->layer(), 8);
  EXPECT_TRUE(hero->isStatic);
  ExpectNear(hero->transform()->localPosition(), {1, 2, 3});
  // The file gives only y; the members left out count as 0.
  ExpectNear(hero->transform()->localEulerAngles(), {0, 90, 0});
  ExpectNear(hero->transform()->localScale(), {2, 2, 2});

  engine::Transform* arm = hero->transform()->Find("Arm");
  ASSERT_NE(arm, nullptr);
  // A quaternion with z and w both 0.7071068, the sine and cosine of 45 degrees, is a turn of 90
  // degrees about z.
  ExpectNear(arm->localEulerAngles(), {0, 0, 90});
  EXPECT_NE(hero->transform()->Find("Arm/Hand"), nullptr);
  // Find reaches inactive children too; otherwise this would dereference null.
  GameObject* hidden = hero->transform()->Find("Hidden")->gameObject();
  EXPECT_FALSE(hidden->activeSelf());
  EXPECT_EQ(hero->transform()->GetChild(0), arm) << "children keep the file's order";

  Health* heroHealth = hero->GetComponent<Health>();
  Health* sideHealth = sidekick->GetComponent<Health>();
  ASSERT_TRUE(heroHealth && sideHealth);
  EXPECT_EQ(heroHealth->maxHealth, 55.5f);
  EXPECT_EQ(heroHealth->label, "hero");
  EXPECT_EQ(heroHealth->levels, (std::vector<int>{1, 2, 3}));
  ExpectNear(heroHealth->offset, {0.5f, 0, -1});
  // Objects, transforms and components share one set of ids, and the type of the field must match
  // what the id stands for: buddy 3 is the Sidekick object, anchor 21 its transform, ally 11 its
  // Health.
  EXPECT_EQ(heroHealth->buddy.Get(), sidekick);
  EXPECT_EQ(heroHealth->anchor.Get(), sidekick->transform());
  EXPECT_EQ(heroHealth->ally.Get(), sideHealth);
  // The id 20 belongs to a child of the other root, and that root comes earlier in the file.
  EXPECT_EQ(sideHealth->anchor.Get(), arm);
  EXPECT_EQ(sideHealth->maxHealth, 100.0f) << "absent fields keep their defaults";
  EXPECT_FALSE(sideHealth->enabled());
  // Hero awakes before Sidekick, yet already sees the other's label. That works only if all
  // objects and fields are filled in before the first Awake.
  EXPECT_EQ(heroHealth->seenInAwake, "Sidekick Sidekick sidekick") << "refs and fields are set before Awake";
  EXPECT_EQ(sideHealth->seenInAwake, "Hero Arm hero");

  // Emptied so that the next check sees the second frame alone.
  Trace().clear();
  d.Step();
  // Start comes one frame after Awake. The disabled Health and the components under the inactive
  // Hidden do not get one.
  EXPECT_EQ(Trace(), (Lines{"Start Hero", "Start Hand"}));
}

TEST_F(SceneFixture, EachInstantiationOfADocumentPointsIntoItsOwnCopy) {
  SceneDocument document;
  ASSERT_TRUE(document.Parse(kLevel, "inline"));
  // One parsed document is used twice, both times into the active scene. Roots 0 and 1 are the
  // first copy, 2 and 3 the second; ids resolved across copies would make roots[2] point at
  // roots[1].
  document.Instantiate();
  document.Instantiate();
  std::vector<GameObject*> roots;
  SceneManager::GetActiveScene().GetRootGameObjects(roots);
  ASSERT_EQ(roots.size(), 4u);
  EXPECT_EQ(roots[0]->GetComponent<Health>()->buddy.Get(), roots[1]);
  EXPECT_EQ(roots[2]->GetComponent<Health>()->buddy.Get(), roots[3]);
  // The same check for a ref that points backwards, and to a component instead of an object.
  EXPECT_EQ(roots[3]->GetComponent<Health>()->ally.Get(), roots[2]->GetComponent<Health>());
}

TEST_F(SceneFixture, UnknownComponentTypesAndIdsAreLoggedAndSkipped) {
  const auto file = d.dataPath() / "Odd.scene";
  // Five errors are expected: one for each of the four component types that cannot be added, and
  // one for the id 99. Transform and GameObject are known names but are not accepted as components
  // in a file.
  WriteFile(file, R"({"objects": [{"name": "X", "components": [
      {"type": "Nope.Missing", "id": 5}, {"type": "Transform"}, {"type": "GameObject"},
      {"type": "SceneTest.Uncreatable"},
      {"type": "SceneTest.Health", "fields": {"ally": 5, "buddy": 99, "label": "kept"}}]}]})");
  SceneRegistry::RegisterFile(file);
  SceneManager::LoadScene("Odd");
  d.Step();
  // The quotes are part of the text searched for, so that a type name occurring inside a longer
  // word does not count.
  for (const char* type : {"\"Nope.Missing\"", "\"Transform\"", "\"GameObject\"", "\"SceneTest.Uncreatable\""})
    EXPECT_EQ(d.capture().Count(LogSeverity::Error, type), 1u) << type;
  // Paths count from zero, and skipped entries keep their place: the fourth component is
  // components[3].
  EXPECT_EQ(d.capture().Count(LogSeverity::Error, "objects[0].components[3]"), 1u);
  EXPECT_EQ(d.capture().Count(LogSeverity::Error, "nothing has the id 99"), 1u);
  // The id 5 was given to the skipped "Nope.Missing", so the file does define it. The ref becomes
  // null without a message, while 99 is defined nowhere and is reported.
  EXPECT_EQ(d.capture().Count(LogSeverity::Error), 5u) << "a ref to a skipped component is not reported again";
  EXPECT_EQ(d.capture().Count(LogSeverity::Error, file.generic_string()), 5u);

  GameObject* x = GameObject::Find("X");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->componentCount(), 2) << "the Transform and the Health";
  Health* health = x->GetComponent<Health>();
  // Refs that cannot be resolved cost neither the component nor its other fields.
  EXPECT_EQ(health->label, "kept");
  EXPECT_EQ(health->ally, nullptr);
  EXPECT_EQ(health->buddy, nullptr);
}

// Builds the text from the inside out, wrapping the innermost object in one more parent each
// round. Nested(1) gives {"objects": [{"children": [{"name": "Deep"}]}]}.
std::string Nested(int depth) {
  std::string text = R"({"name": "Deep"})";
  for (int i = 0; i < depth; ++i) text = R"({"children": [)" + text + "]}";
  return R"({"objects": [)" + text + "]}";
}

TEST_F(SceneFixture, AMalformedFileIsRefusedWholeAndChangesNothing) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // part of the one error line
  };
  // A valid object with a component comes first, to show that nothing is half created.
  const std::string partial = R"({"name": "Partial", "id": 1, "components": [{"type": "SceneTest.Health"}]}, )";
  // Puts the bad object second, behind the valid one, which is why the expected paths start with
  // objects[1].
  auto after = [&](const std::string& bad) { return R"({"objects": [)" + partial + bad + "]}"; };
  // Each case breaks one rule. Those that spoil the document itself bring their whole text, the
  // others go through after(). In "an id used twice" the 1 is already taken by the object Partial,
  // so a component may not repeat the id of an object. Layer 32 is the first value past the range,
  // and 300 levels exceed the limit of 256.
  const std::vector<Case> cases = {
      {"not JSON", R"({"objects": [)", "not valid JSON"},
      {"not an object", "[1, 2]", "the document must be a JSON object"},
      {"objects not an array", R"({"objects": {}})", "objects: must be an array"},
      {"an object that is a number", after("5"), "objects[1]: must be a JSON object"},
      {"a name that is a number", after(R"({"name": 7})"), "objects[1].name: must be a string"},
      {"a tag that is null", after(R"({"tag": null})"), "objects[1].tag: must be a string"},
      {"layer 32", after(R"({"layer": 32})"), "objects[1].layer: must be an integer from 0 to 31"},
      {"a fractional layer", after(R"({"layer": 1.5})"), "objects[1].layer: must be an integer from 0 to 31"},
      {"active as text", after(R"({"active": "yes"})"), "objects[1].active: must be true or false"},
      {"a position member as text", after(R"({"localPosition": {"x": "1"}})"),
       "objects[1].localPosition.x: must be a number"},
      {"a scale that is a number", after(R"({"localScale": 3})"), "objects[1].localScale: must be a JSON object"},
      {"two rotations", after(R"({"localRotation": {"w": 1}, "localEulerAngles": {"y": 1}})"),
       "objects[1]: give either localRotation or localEulerAngles"},
      {"a zero rotation", after(R"({"localRotation": {"w": 0}})"), "objects[1].localRotation: must not be zero"},
      {"children deep down not an array", after(R"({"children": [{"children": {}}]})"),
       "objects[1].children[0].children: must be an array"},
      {"components not an array", after(R"({"components": "Health"})"), "objects[1].components: must be an array"},
      {"a component that is text", after(R"({"components": ["Health"]})"),
       "objects[1].components[0]: must be a JSON object"},
      {"a component without type", after(R"({"components": [{"fields": {}}]})"),
       "objects[1].components[0].type: must be the name of a component type"},
      {"fields that are a list", after(R"({"components": [{"type": "SceneTest.Health", "fields": []}]})"),
       "objects[1].components[0].fields: must be a JSON object"},
      {"an id used twice", after(R"({"components": [{"type": "SceneTest.Tracer", "id": 1}]})"),
       "objects[1].components[0].id: the id 1 is used twice"},
      {"id zero", after(R"({"id": 0})"), "objects[1].id: must be a non-zero integer"},
      {"an id as text", after(R"({"transformId": "7"})"), "objects[1].transformId: must be a non-zero integer"},
      {"nesting without end", Nested(300), "objects[0]: children are nested more than 256 levels deep"},
  };

  // A small scene built in code gives a known state that each failed load must leave as it is.
  SceneRegistry::Register("Start", [] { GameObject::Create("Before"); });
  SceneManager::LoadScene("Start");
  d.Step();
  const Scene start = SceneManager::GetActiveScene();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // The index gives every case its own file and so its own scene name: Bad0, Bad1 and so on.
    const auto file = d.dataPath() / "bad" / ("Bad" + std::to_string(i) + ".scene");
    WriteFile(file, c.text);
    // Registering succeeds even for broken text; the contents are judged when the scene is loaded.
    ASSERT_TRUE(SceneRegistry::RegisterFile(file));
    // Cleared for each case, because the check below counts every line in the log, whatever its
    // severity.
    d.ClearLogs();
    SceneManager::LoadScene(file.stem().string());
    d.Step();
    const auto lines = d.logs();
    // An ASSERT, since the lines after it index lines[0]. Exactly one line also means that a bad
    // file is not reported several times over.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, LogSeverity::Error);
    EXPECT_NE(lines[0].text.find(file.generic_string()), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find(c.error), std::string::npos) << lines[0].text;
    // The old scene is still the active one and the only one, and its object is still there.
    EXPECT_EQ(SceneManager::GetActiveScene(), start);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_NE(GameObject::Find("Before"), nullptr);
    // The valid first object carries a Health, so finding none, even among inactive objects, shows
    // that nothing of the file was created.
    EXPECT_EQ(GameObject::FindObjectOfType<Health>(/*includeInactive=*/true), nullptr);
  }

  // A file that went away after it was registered.
  const auto gone = d.dataPath() / "Gone.scene";
  // The file is valid when it is registered, so the later failure can only come from its removal.
  // It also shows that the text is read at load time and not kept from registration.
  WriteFile(gone, R"({"objects": []})");
  ASSERT_TRUE(SceneRegistry::RegisterFile(gone));
  std::filesystem::remove(gone);
  d.ClearLogs();
  SceneManager::LoadScene("Gone");
  d.Step();
  EXPECT_EQ(d.capture().Count(LogSeverity::Error, "cannot read the scene file"), 1u);
  EXPECT_EQ(SceneManager::GetActiveScene(), start);
}

TEST_F(SceneFixture, AWrittenSceneLoadsBackTheSame) {
  GameObject* outside = GameObject::Create("Outside");
  // Takes the object out of the scene that is loaded next. It survives that load and can serve as
  // the target of a ref that leaves the scene.
  engine::Object::DontDestroyOnLoad(outside);
  // The pointer is captured by value, because the function runs later, when the scene is loaded.
  SceneRegistry::Register("Original", [outside] {
    GameObject* root = GameObject::Create("Root");
    root->SetTag("Boss");
    root->SetLayer(5);
    root->isStatic = true;
    // 0.1f has no exact binary form, so the written number must carry enough digits to read back
    // as the same float.
    root->transform()->SetLocalPosition({0.1f, -2, 3.5f});
    root->transform()->SetLocalEulerAngles({10, 20, 30});
    root->transform()->SetLocalScale({1, 0.5f, 1});
    GameObject* child = GameObject::Create("Child", root->transform());
    GameObject* off = GameObject::Create("Off", child->transform());
    off->SetActive(false);
    // Made before the root's Health, so that `ally` has something to point to. In the hierarchy it
    // lies deeper, so the ref runs from parent to child.
    Health* second = child->AddComponent<Health>();
    second->label = "second";
    second->SetEnabled(false);
    Health* first = root->AddComponent<Health>();
    first->levels = {4, 5};
    // The three refs cover the three kinds of target: an object, the transform of an inactive
    // grandchild, and a disabled component.
    first->buddy = child;
    first->anchor = off->transform();
    first->ally = second;
    second->buddy = outside;  // not part of the scene
    root->AddComponent<Tracer>();
    GameObject::Create("Second root");
  });
  SceneManager::LoadScene("Original");
  d.Step();
  const std::string written = SceneDocument::Write(SceneManager::GetActiveScene());

  const auto file = d.dataPath() / "Copy.scene";
  WriteFile(file, written);
  ASSERT_TRUE(SceneRegistry::RegisterFile(file));
  // Additive keeps the original loaded beside the copy. A ref that wrongly led back to the
  // original would then still be valid, and only the identity checks below would catch it.
  SceneManager::LoadScene("Copy", LoadSceneMode::Additive);
  d.Step();
  const Scene copy = SceneManager::GetSceneByName("Copy");
  ASSERT_TRUE(copy.IsValid());
  // Comparing the texts covers names, poses, flags, fields and order in one go. It also requires
  // ids that come out the same for a second set of objects.
  EXPECT_EQ(SceneDocument::Write(copy), written);
  EXPECT_EQ(d.capture().Count(LogSeverity::Error), 0u);

  std::vector<GameObject*> roots;
  copy.GetRootGameObjects(roots);
  ASSERT_EQ(roots.size(), 2u);
  Health* first = roots[0]->GetComponent<Health>();
  // Child is the root's only child, and Off is the only child of Child, so index 0 finds each of
  // them.
  GameObject* child = roots[0]->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(first->buddy.Get(), child) << "refs point into the copy";
  EXPECT_EQ(first->anchor.Get(), child->transform()->GetChild(0));
  EXPECT_EQ(first->ally.Get(), child->GetComponent<Health>());
  EXPECT_EQ(child->GetComponent<Health>()->buddy, nullptr) << "a ref out of the scene is written as none";
  // A tag left out of both texts would still make them equal, so its presence is checked
  // separately.
  EXPECT_NE(written.find("\"Boss\""), std::string::npos);
}

}  // namespace
}  // namespace scenetest
