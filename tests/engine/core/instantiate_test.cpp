// Instantiate: deep copies with fields copied, internal refs remapped, copies awakened.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/testing/driver.h"
#include "test_components.h"

namespace coretest {
namespace {

using engine::GameObject;
using engine::Object;
using engine::Quaternion;
using engine::Ref;
using engine::Transform;
using engine::Vector3;

// Clones a small object tree and checks what the clone shares with its source. A fixture builds
// Root with one Child and puts a Linker on Root whose references point both into the tree and out
// of it; the tests then clone the tree whole, through one component, or with a given pose.
// Waypoint and Linker name their copied members in DeclareFields, and the tests compare those
// members, the remapped references and the order of hooks. Hook lines collect in the shared
// Trace() list, which has to be emptied before the call under test, or lines from earlier steps
// would be compared too.
struct Waypoint {
  std::string label;
  Ref<Transform> target;
  static void DeclareFields(engine::Fields<Waypoint>& f) { f.Field("label", &Waypoint::label).Field("target", &Waypoint::target); }
};

class Linker : public Recorder {
  KORVANE_TYPE(Linker, Recorder, "Test.Linker")

 public:
  int health = 100;
  std::vector<int> tags;
  Ref<GameObject> inside;       // points into the copied tree
  Ref<GameObject> outside;      // points elsewhere
  Ref<Armor> armor;             // a component inside the tree
  std::vector<Waypoint> route;  // nested records holding refs
  int notDeclared = 5;

  // Tells a Linker's trace lines from a plain Recorder's: on Root its Awake reads "Awake
  // Root.link", while the Recorder on Child gives "Awake Child".
  std::string Suffix() const override { return ".link"; }
  static void DeclareFields(engine::Fields<Linker>& f) {
    // notDeclared is absent from this chain, so a clone shows its initializer 5 and not the 77 set
    // on the source.
    f.Field("health", &Linker::health)
        .Field("tags", &Linker::tags)
        .Field("inside", &Linker::inside)
        .Field("outside", &Linker::outside)
        .Field("armor", &Linker::armor)
        .Field("route", &Linker::route);
  }
};

class InstantiateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Trace().clear();
    // Stays outside Root's tree, so references to it must come through a clone unchanged.
    elsewhere = GameObject::Create("Elsewhere");
    root = GameObject::Create("Root");
    root->SetTag("Enemy");
    root->SetLayer(8);
    root->transform()->SetPositionAndRotation({1, 2, 3}, Quaternion::Euler(0, 90, 0));
    root->transform()->SetLocalScale({2, 2, 2});
    child = GameObject::Create("Child", root->transform());
    child->transform()->SetLocalPosition({0, 0, 1});
    armor = child->AddComponent<Armor>();
    armor->value = 9;
    link = root->AddComponent<Linker>();
    // The stored values differ from the initializers (42 against 100 here), so a copied field can
    // be told from a freshly constructed one.
    link->health = 42;
    link->tags = {1, 2};
    link->inside = child;
    link->outside = elsewhere;
    link->armor = armor;
    link->route = {{"a", child->transform()}, {"b", elsewhere->transform()}};
    link->notDeclared = 77;
    // AddComponent has already run OnEnable by now, so this affects the source late; a clone
    // starts out disabled and gets Awake without OnEnable.
    link->SetEnabled(false);
    child->AddComponent<Recorder>();
    Trace().clear();
  }
  engine::testing::Driver d;
  GameObject *elsewhere, *root, *child;
  Armor* armor;
  Linker* link;
};

TEST_F(InstantiateTest, CopiesTheTreeFieldsAndRemapsInternalRefs) {
  GameObject* copy = Object::Instantiate(root);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, root);
  EXPECT_EQ(copy->name(), "Root");
  EXPECT_EQ(copy->tag(), "Enemy");
  EXPECT_EQ(copy->layer(), 8);
  // Has to hold before GetChild(0) is used, hence ASSERT and not EXPECT.
  ASSERT_EQ(copy->transform()->childCount(), 1);
  GameObject* copiedChild = copy->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(copiedChild->name(), "Child");

  auto* l = copy->GetComponent<Linker>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->health, 42);
  EXPECT_EQ(l->tags, (std::vector<int>{1, 2}));
  EXPECT_EQ(l->notDeclared, 5) << "only declared fields are copied";
  EXPECT_FALSE(l->enabled()) << "the enabled flag is a declared field";
  EXPECT_EQ(l->inside.Get(), copiedChild);
  EXPECT_EQ(l->outside.Get(), elsewhere);
  // The reference must lead to the Armor on the cloned Child. The value 9 alone would not show
  // this, since the source Armor holds 9 as well.
  EXPECT_EQ(l->armor.Get(), copiedChild->GetComponent<Armor>());
  EXPECT_EQ(l->armor->value, 9);
  ASSERT_EQ(l->route.size(), 2u);
  EXPECT_EQ(l->route[0].target.Get(), copiedChild->transform());
  EXPECT_EQ(l->route[1].target.Get(), elsewhere->transform());
  EXPECT_EQ(link->inside.Get(), child) << "the original is untouched";

  // Awake (and OnEnable where enabled) ran, pre-order, before Instantiate returned.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"Awake Root.link", "Awake Child", "OnEnable Child"}));
}

// Holder sits at x = 10, so Root's pose (1, 2, 3) read as local gives a world x of 10 + 1 = 11,
// while keeping the world pose leaves x at 1. An explicit pose is taken as world space even under
// a parent: (5, 5, 5) stays (5, 5, 5).
TEST_F(InstantiateTest, PoseOverloads) {
  struct Case {
    const char* name;
    bool withParent;
    bool withPose;
    bool worldStays;
    Vector3 position;
  };
  GameObject* holder = GameObject::Create("Holder");
  holder->transform()->SetPosition({10, 0, 0});
  const std::vector<Case> cases = {
      {"root keeps the world pose", false, false, false, {1, 2, 3}},
      {"under a parent, local pose", true, false, false, {11, 2, 3}},
      {"under a parent, world pose kept", true, false, true, {1, 2, 3}},
      {"explicit pose", false, true, false, {5, 5, 5}},
      {"explicit pose under a parent", true, true, false, {5, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transform* parent = c.withParent ? holder->transform() : nullptr;
    // worldStays counts only for a parent without a pose; the other calls do not read it.
    GameObject* copy = c.withPose ? (parent ? Object::Instantiate(root, parent, Vector3{5, 5, 5}, Quaternion::identity)
                                            : Object::Instantiate(root, Vector3{5, 5, 5}, Quaternion::identity))
                                  : (parent ? Object::Instantiate(root, parent, c.worldStays) : Object::Instantiate(root));
    EXPECT_EQ(copy->transform()->parent(), parent);
    const Vector3 p = copy->transform()->position();
    EXPECT_NEAR(p.x, c.position.x, 1e-4f);
    EXPECT_NEAR(p.y, c.position.y, 1e-4f);
    EXPECT_NEAR(p.z, c.position.z, 1e-4f);
    EXPECT_NEAR(copy->transform()->lossyScale().x, 2, 1e-4f);
  }
}

TEST_F(InstantiateTest, CopyingAComponentReturnsItsCounterpartAndInactiveCopiesSleep) {
  // Child keeps its own active flag and is inactive only through Root, which is why its clone,
  // made without a parent, is active.
  root->SetActive(false);
  Trace().clear();
  Armor* copiedArmor = Object::Instantiate(armor);  // copies the whole Child object
  ASSERT_NE(copiedArmor, nullptr);
  EXPECT_NE(copiedArmor, armor);
  EXPECT_EQ(copiedArmor->value, 9);
  EXPECT_EQ(copiedArmor->gameObject()->transform()->parent(), nullptr);
  EXPECT_TRUE(copiedArmor->gameObject()->activeInHierarchy()) << "Child itself was active; only its parent was not";

  GameObject* sleeping = Object::Instantiate(root);
  EXPECT_FALSE(sleeping->activeSelf());
  // Drops the lines of the Armor clone, which was active and so woke at once.
  Trace().clear();
  // The cloned Linker is still disabled, so activation gives it Awake but no OnEnable.
  sleeping->SetActive(true);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"Awake Root.link", "Awake Child", "OnEnable Child"}));
}

TEST_F(InstantiateTest, CopiesStartOnTheNextStartPointAndUpdateAfterTheOriginals) {
  link->SetEnabled(true);
  // Uses up the Start of the originals, so the Start lines after the next step belong to the
  // clones alone.
  d.Step(0.0);
  Trace().clear();
  Object::Instantiate(root);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"Awake Root.link", "OnEnable Root.link", "Awake Child", "OnEnable Child"}));
  Trace().clear();
  d.Step(0.0);
  // Clones keep their source's names, so each Update and LateUpdate pair shows twice and each
  // Start once. A step of zero seconds brings no FixedUpdate.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"Start Root.link", "Start Child", "Update Root.link", "Update Child",
                                               "Update Root.link", "Update Child", "LateUpdate Root.link",
                                               "LateUpdate Child", "LateUpdate Root.link", "LateUpdate Child"}));
}

}  // namespace
}  // namespace coretest
