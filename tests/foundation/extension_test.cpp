// Null tests over engine objects, handles and plain pointers, and component look-ups by
// interface.

#include "foundation/extension.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/testing/driver.h"

namespace {

using engine::GameObject;
using engine::Object;
using engine::Ref;
using Korvane::Extension;

// Not an engine type, so code given an ITarget* has to find the engine object behind it at run
// time. The virtual destructor makes the type polymorphic, which dynamic_cast needs.
struct ITarget {
  virtual ~ITarget() = default;
  virtual int Id() const = 0;
};
// No component here implements it, so a look-up for it on a live component is the "no match" case.
struct IOther {
  virtual ~IOther() = default;
};

// The interface is the second base, so an ITarget* to a Target need not hold the same address as
// the Target*. Null tests and look-ups have to convert the pointer properly, not reinterpret it.
class Target : public engine::Behaviour, public ITarget {
  KORVANE_TYPE(Target, engine::Behaviour, "Test.Extension.Target")

 public:
  int id = 0;
  int Id() const override { return id; }
};

// Implements no interface, so a look-up that starts here can succeed only by searching the other
// components of the same object.
class Plain : public engine::Behaviour {
  KORVANE_TYPE(Plain, engine::Behaviour, "Test.Extension.Plain")
};

// Has no virtual functions, so dynamic_cast cannot be applied to it; for such a type only the
// pointer itself can be tested.
struct Record {
  int value = 0;
};
// Polymorphic but not an engine object. A failed cast to the engine base must not be taken for a
// destroyed object.
struct Shape {
  virtual ~Shape() = default;
};

Target* AddTarget(GameObject* go, int id) {
  Target* t = go->AddComponent<Target>();
  t->id = id;
  return t;
}

// Reads through every pointer, so the list must hold live targets and no nulls.
std::vector<int> Ids(const std::vector<ITarget*>& list) {
  std::vector<int> ids;
  for (const ITarget* t : list) ids.push_back(t->Id());
  return ids;
}

// ---- IsNull ----------------------------------------------------------------------------

TEST(ExtensionIsNullTest, KnowsDestroyedEngineObjectsBehindAnyPointer) {
  engine::testing::Driver d;
  GameObject* go = GameObject::Create("Live");
  Target* live = AddTarget(go, 1);
  Target* gone = AddTarget(GameObject::Create("Gone"), 2);
  // Taken while the component is alive, as is its game object on the next line, so later only the
  // null test has to deal with the destroyed state.
  ITarget* goneAsInterface = gone;
  GameObject* goneObject = gone->gameObject();
  Object::DestroyImmediate(goneObject);  // memory stays until the end of the frame
  Ref<Target> pendingRef = AddTarget(GameObject::Create("Pending"), 3);
  // Unlike DestroyImmediate, this only marks the object for the end of the frame. The cases below
  // must run before any step, both for this object and because they read the memory of the
  // destroyed ones.
  Object::Destroy(pendingRef);
  Target* pending = pendingRef.Get();

  auto record = std::make_shared<Record>();
  Record plainRecord;
  Shape shape;

  struct Case {
    std::string name;
    std::function<bool()> isNull;
    bool expected;
  };
  // Each case wraps its call in a lambda because the argument's static type picks how the null
  // test works, and a table of values would lose that type. The lambdas refer to the locals above
  // and run only in the loop below.
  const std::vector<Case> cases = {
      {"nullptr", [] { return Extension::IsNull(nullptr); }, true},
      {"null GameObject*", [] { return Extension::IsNull(static_cast<GameObject*>(nullptr)); }, true},
      {"null interface pointer", [] { return Extension::IsNull(static_cast<ITarget*>(nullptr)); }, true},
      {"live GameObject", [&] { return Extension::IsNull(go); }, false},
      {"live component", [&] { return Extension::IsNull(live); }, false},
      {"live component as interface", [&] { return Extension::IsNull(static_cast<ITarget*>(live)); }, false},
      {"live component as const Object*", [&] { return Extension::IsNull(static_cast<const Object*>(live)); }, false},
      {"destroyed GameObject", [&] { return Extension::IsNull(goneObject); }, true},
      {"component of a destroyed object", [&] { return Extension::IsNull(gone); }, true},
      {"destroyed component as interface", [&] { return Extension::IsNull(goneAsInterface); }, true},
      {"pending Destroy, still this frame", [&] { return Extension::IsNull(pending); }, false},
      {"empty Ref", [] { return Extension::IsNull(Ref<Target>()); }, true},
      {"live Ref", [&] { return Extension::IsNull(Ref<Target>(live)); }, false},
      {"Ref to a destroyed object", [&] { return Extension::IsNull(Ref<GameObject>(goneObject)); }, true},
      {"null plain pointer", [] { return Extension::IsNull(static_cast<Record*>(nullptr)); }, true},
      {"plain pointer", [&] { return Extension::IsNull(&plainRecord); }, false},
      {"polymorphic non-engine pointer", [&] { return Extension::IsNull(&shape); }, false},
      {"empty shared_ptr", [] { return Extension::IsNull(std::shared_ptr<Record>()); }, true},
      {"shared_ptr", [&] { return Extension::IsNull(record); }, false},
      {"shared_ptr to a polymorphic type", [] { return Extension::IsNull(std::make_shared<Shape>()); }, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.isNull(), c.expected) << c.name;
}

TEST(ExtensionIsNullTest, ARefReadsNullOnceADeferredDestroyHasRun) {
  engine::testing::Driver d;
  Ref<Target> target = AddTarget(GameObject::Create("T"), 1);
  Object::Destroy(target);
  EXPECT_FALSE(Extension::IsNull(target));
  // The step completes the frame and carries out the destroy, and the same handle changes its
  // answer without being touched.
  d.Step();
  EXPECT_TRUE(Extension::IsNull(target));
}

// ---- GetInterface / GetInterfaces ------------------------------------------------------

struct InterfaceLookupTest : ::testing::Test {
  // Members are initialised in the order written: the engine first, then the holder, then its
  // components. The ids follow that order, so moving a line changes what "first" means in the
  // tests.
  engine::testing::Driver d;
  GameObject* go = GameObject::Create("Holder");
  Plain* plain = go->AddComponent<Plain>();
  Target* first = AddTarget(go, 1);
  Target* second = AddTarget(go, 2);
  GameObject* child = GameObject::Create("Child", go->transform());
  Target* inChild = AddTarget(child, 3);
};

TEST_F(InterfaceLookupTest, GetInterfaceFindsTheFirstInAddedOrder) {
  // The starting component is not an ITarget itself. It only says which object to search, and the
  // first of the two matches wins.
  EXPECT_EQ(Extension::GetInterface<ITarget>(plain), static_cast<ITarget*>(first));
  // The search stays on the child's object and does not climb to the parent, where targets 1 and 2
  // are.
  EXPECT_EQ(Extension::GetInterface<ITarget>(inChild), static_cast<ITarget*>(inChild));
  EXPECT_EQ(Extension::GetInterface<IOther>(plain), nullptr);
  // A null start and a search without a match both give nullptr here, so the caller cannot tell
  // them apart. The list versions can, because they return an optional.
  EXPECT_EQ(Extension::GetInterface<ITarget>(nullptr), nullptr);
}

TEST_F(InterfaceLookupTest, GetInterfacesListsTheOwnObjectOnlyAndTellsEmptyFromNull) {
  auto found = Extension::GetInterfaces<ITarget>(plain);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(Ids(*found), (std::vector<int>{1, 2})) << "added order, children not included";

  auto none = Extension::GetInterfaces<IOther>(plain);
  ASSERT_TRUE(none.has_value()) << "no match is an empty list, not null";
  EXPECT_TRUE(none->empty());

  EXPECT_FALSE(Extension::GetInterfaces<ITarget>(nullptr).has_value());
}

TEST_F(InterfaceLookupTest, ADestroyedComponentFindsNothing) {
  // The holder and its two targets are still alive, so a search that skipped the null test on its
  // start would find them. The pointer can still be passed on because its memory is kept until the
  // frame ends.
  Object::DestroyImmediate(plain);
  EXPECT_EQ(Extension::GetInterface<ITarget>(plain), nullptr);
  EXPECT_FALSE(Extension::GetInterfaces<ITarget>(plain).has_value());
  EXPECT_FALSE(Extension::GetInterfacesInChildren<ITarget>(plain, true).has_value());
}

TEST_F(InterfaceLookupTest, GetInterfacesInChildrenGoesPreOrderAndSkipsInactiveUnlessAsked) {
  // Holder: 1, 2; Child: 3 { Grandchild: 4 }; Inactive (off): 5 { Below: 6 }; Last: 7
  AddTarget(GameObject::Create("Grandchild", child->transform()), 4);
  GameObject* inactive = GameObject::Create("Inactive", go->transform());
  AddTarget(inactive, 5);
  AddTarget(GameObject::Create("Below", inactive->transform()), 6);
  // Switches off the whole branch: "Below" was not switched off itself but is skipped as well,
  // because its parent is inactive.
  inactive->SetActive(false);
  // Added after the inactive branch, so id 7 shows that the search goes on past a skipped child.
  AddTarget(GameObject::Create("Last", go->transform()), 7);

  struct Case {
    const char* name;
    engine::Component* from;
    bool includeInactive;
    std::vector<int> expected;
  };
  // An object's own components come before those below it, and a child's branch is finished before
  // the next child: 3 and 4 come before 5. The starting object is tested too, so starting from the
  // inactive one gives an empty list unless inactive objects are asked for.
  const std::vector<Case> cases = {
      {"active only", plain, false, {1, 2, 3, 4, 7}},
      {"with inactive", plain, true, {1, 2, 3, 4, 5, 6, 7}},
      {"from a child", inChild, false, {3, 4}},
      {"from an inactive object", inactive->GetComponent<Target>(), false, {}},
      {"from an inactive object, asked", inactive->GetComponent<Target>(), true, {5, 6}},
  };
  for (const Case& c : cases) {
    auto found = Extension::GetInterfacesInChildren<ITarget>(c.from, c.includeInactive);
    // Even the case with no matches must have a value; only a null or destroyed start gives none.
    ASSERT_TRUE(found.has_value()) << c.name;
    EXPECT_EQ(Ids(*found), c.expected) << c.name;
  }
  EXPECT_FALSE(Extension::GetInterfacesInChildren<ITarget>(nullptr, true).has_value());
}

}  // namespace
