// How the first users build on the core: a component singleton registered in Awake with its
// instance in world-local state, and hooks that rearrange the world while it tears down.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/world_local.h"
#include "engine/testing/driver.h"
#include "test_components.h"

namespace coretest {
namespace {

using engine::GameObject;
using engine::Object;

class Manager : public engine::Behaviour {
  KORVANE_TYPE(Manager, engine::Behaviour, "Test.Manager")

 public:
  static inline engine::WorldLocal<Manager*> instance;

 protected:
  void Awake() override {
    Manager*& slot = instance.Get();
    if (slot && engine::Ref<Manager>(slot)) {
      Object::Destroy(this);  // a duplicate loses only its component
      return;
    }
    slot = this;
  }
  void OnDestroy() override {
    if (instance.Get() == this) instance.Get() = nullptr;
  }
};

TEST(UsageTest, ComponentSingletonRegistersInAwake) {
  engine::testing::Driver d;
  GameObject* first = GameObject::Create("First");
  Manager* m1 = first->AddComponent<Manager>();
  GameObject* second = GameObject::Create("Second");
  engine::Ref<Manager> m2 = second->AddComponent<Manager>();
  EXPECT_EQ(Manager::instance.Get(), m1);
  EXPECT_TRUE(m2) << "the duplicate lives until the end of the frame";
  d.Step();
  EXPECT_EQ(m2, nullptr);
  EXPECT_NE(GameObject::Find("Second"), nullptr) << "its object stays";
  Object::Destroy(first);
  d.Step();
  EXPECT_EQ(Manager::instance.Get(), nullptr);
  Manager* m3 = second->AddComponent<Manager>();
  EXPECT_EQ(Manager::instance.Get(), m3) << "a later component registers";
  {
    engine::testing::Driver other;  // another world has its own slot
    EXPECT_EQ(Manager::instance.Get(), nullptr);
  }
  EXPECT_EQ(Manager::instance.Get(), m3);
}

// Destroys a sibling from OnDisable and spawns an object from OnDestroy.
class Rearranger : public Recorder {
  KORVANE_TYPE(Rearranger, Recorder, "Test.Rearranger")

 protected:
  void OnDisable() override {
    Recorder::OnDisable();
    if (auto* sibling = GetComponent<RecorderB>()) Object::DestroyImmediate(sibling);
  }
  void OnDestroy() override {
    Recorder::OnDestroy();
    GameObject::Create("Orphan", transform())->AddComponent<Recorder>();
    GameObject::Create("Survivor")->AddComponent<Recorder>();
  }
};

TEST(UsageTest, HooksMayRearrangeTheWorldWhileItIsDestroyed) {
  Trace().clear();
  {
    engine::testing::Driver d;
    GameObject* go = GameObject::Create("G");
    go->AddComponent<Rearranger>();
    go->AddComponent<RecorderB>();
    go->AddComponent<Recorder>();
    d.Step();
    Trace().clear();
    Object::DestroyImmediate(go);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"OnDisable G", "OnDisable G.B", "OnDestroy G.B", "OnDisable G",
                                                 "OnDestroy G", "Awake Survivor", "OnEnable Survivor", "OnDestroy G"}));
    EXPECT_EQ(GameObject::Find("Orphan"), nullptr) << "created under a dying object: dies unawakened";
    EXPECT_NE(GameObject::Find("Survivor"), nullptr);
    Trace().clear();
    d.Step();
  }
  // The world's teardown destroys the survivor too.
  EXPECT_EQ(Trace().back(), "OnDestroy Survivor");
}

}  // namespace
}  // namespace coretest
