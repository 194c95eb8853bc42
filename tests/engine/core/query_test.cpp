// Component queries and object lookups.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "test_components.h"

namespace coretest {
namespace {

using engine::GameObject;

// Runs component searches and object lookups against one fixed tree and compares the results,
// order included. SetUp builds the tree through Make, with B switched off so that B and B1 show
// whether a search skips inactive objects. Names turns a result list into strings of object name
// plus Suffix, so "Root" and "Root.B" tell apart the two recorders on the same object.
std::vector<std::string> Names(const std::vector<Recorder*>& list) {
  std::vector<std::string> out;
  for (Recorder* r : list) out.push_back(r->name() + r->Suffix());
  return out;
}

// Root(Recorder, RecorderB) > [A(Recorder) > [A1(Recorder)], B inactive (Recorder) > [B1(Recorder)], C(Recorder)]
class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = GameObject::Create("Root");
    root->AddComponent<Recorder>();
    root->AddComponent<RecorderB>();
    a = Make("A", root);
    a1 = Make("A1", a);
    b = Make("B", root);
    b1 = Make("B1", b);
    c = Make("C", root);
    // B1 keeps its own active flag but counts as inactive below B, so default searches leave out
    // both.
    b->SetActive(false);
  }
  // parent must not be null, since its transform is read. The new object carries exactly one
  // Recorder.
  static GameObject* Make(const char* name, GameObject* parent) {
    GameObject* go = GameObject::Create(name, parent->transform());
    go->AddComponent<Recorder>();
    return go;
  }
  engine::testing::Driver d;
  GameObject *root, *a, *a1, *b, *b1, *c;
};

TEST_F(QueryTest, ChildrenArePreOrderAndSkipInactiveUnlessAsked) {
  std::vector<Recorder*> out{nullptr, nullptr};  // cleared first
  root->GetComponentsInChildren(out, false);
  // A search for Recorder also returns RecorderB, listed after Recorder because it was added
  // later. A1 precedes C because A's subtree is finished first.
  EXPECT_EQ(Names(out), (std::vector<std::string>{"Root", "Root.B", "A", "A1", "C"}));
  root->GetComponentsInChildren(out, true);
  EXPECT_EQ(Names(out), (std::vector<std::string>{"Root", "Root.B", "A", "A1", "B", "B1", "C"}));
  b->GetComponentsInChildren(out, false);
  EXPECT_TRUE(out.empty()) << "an inactive object skips even itself";
  EXPECT_EQ(b->GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_EQ(b->GetComponentInChildren<Recorder>(true)->name(), "B");
  EXPECT_EQ(a->GetComponentInChildren<RecorderB>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<RecorderB>()->name(), "Root");
}

TEST_F(QueryTest, ParentsGoUpFromTheObjectItself) {
  std::vector<Recorder*> out;
  a1->GetComponentsInParent(out);
  EXPECT_EQ(Names(out), (std::vector<std::string>{"A1", "A", "Root", "Root.B"}));
  // Inactive objects are left out, but the climb goes on past them and still reaches Root.
  b1->GetComponentsInParent(out);
  EXPECT_EQ(Names(out), (std::vector<std::string>{"Root", "Root.B"})) << "inactive B1 and B are skipped";
  b1->GetComponentsInParent(out, true);
  EXPECT_EQ(Names(out), (std::vector<std::string>{"B1", "B", "Root", "Root.B"}));
  EXPECT_EQ(a1->GetComponentInParent<RecorderB>()->name(), "Root");
}

TEST_F(QueryTest, GetComponentFindsClassesAndInterfacesInAddedOrder) {
  auto* armor = c->AddComponent<Armor>();
  armor->value = 7;
  EXPECT_EQ(c->GetComponent<IDamageable>()->ArmorValue(), 7);
  EXPECT_EQ(c->GetComponent<Armor>(), armor) << "a class of two bases, told by its registered type";
  EXPECT_EQ(c->GetComponent<Recorder>(), c->GetComponent<engine::Behaviour>()) << "the first match in added order";
  EXPECT_EQ(c->GetComponent<engine::Transform>(), c->transform());
  EXPECT_EQ(c->GetComponent<RecorderB>(), nullptr);
  // Starts with a null entry, so an empty list afterwards shows that GetComponents clears its
  // output even when nothing matches. The Armor on C is not found either, as the search stays on
  // Root itself.
  std::vector<IDamageable*> list{nullptr};
  root->GetComponents(list);
  EXPECT_TRUE(list.empty());
  std::vector<engine::Behaviour*> behaviours;
  c->GetComponents(behaviours);
  // The two are the Recorder from Make and the Armor; the Transform on C is not among them.
  ASSERT_EQ(behaviours.size(), 2u);
  EXPECT_EQ(behaviours[1], armor);
  EXPECT_EQ(armor->GetComponent<Recorder>(), c->GetComponent<Recorder>()) << "components forward to their object";
  std::vector<Recorder*> viaComponent;
  armor->GetComponentsInParent(viaComponent);
  EXPECT_EQ(Names(viaComponent), (std::vector<std::string>{"C", "Root", "Root.B"}));
}

TEST_F(QueryTest, FindLooksAtActiveObjectsByNameOrPath) {
  EXPECT_EQ(GameObject::Find("A1"), a1);
  EXPECT_EQ(GameObject::Find("B1"), nullptr) << "inactive";
  EXPECT_EQ(GameObject::Find("Root/A/A1"), a1);
  // A leading slash is accepted and gives the same kind of path from a root.
  EXPECT_EQ(GameObject::Find("/Root/C"), c);
  EXPECT_EQ(GameObject::Find("A/A1"), nullptr) << "a path starts at a root";
  EXPECT_EQ(GameObject::Find("Root/B/B1"), nullptr);
  EXPECT_EQ(GameObject::Find("Nobody"), nullptr);
  EXPECT_EQ(GameObject::FindObjectOfType<RecorderB>(), root->GetComponent<RecorderB>());
  // This Armor on B1 sits under the inactive B, so it turns up only when inactive objects are
  // asked for.
  b1->AddComponent<Armor>();
  EXPECT_EQ(GameObject::FindObjectOfType<Armor>(), nullptr);
  EXPECT_NE(GameObject::FindObjectOfType<Armor>(true), nullptr);
}

TEST_F(QueryTest, TagsAndLayers) {
  EXPECT_EQ(a->tag(), "Untagged");
  a->SetTag("Player");
  EXPECT_TRUE(a->GetComponent<Recorder>()->CompareTag("Player"));
  // Tags compare with case, so "player" does not match "Player".
  EXPECT_FALSE(a->CompareTag("player"));
  a->SetLayer(31);
  // 32 is refused with one logged error, and the layer keeps its earlier value 31.
  a->SetLayer(32);
  EXPECT_EQ(a->layer(), 31);
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Error, "layer"), 1u);
}

}  // namespace
}  // namespace coretest
