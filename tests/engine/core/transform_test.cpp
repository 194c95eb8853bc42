// Transform poses, hierarchy and sibling order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/testing/driver.h"

namespace coretest {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

// Compares each component on its own. The default tolerance leaves room for float error from
// rotations and is too small to hide a wrong axis or a missed scale in these tests.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public ::testing::Test {
 protected:
  // Without a parent the object becomes a root of the active scene. The world owns it, so the
  // tests never delete what they make.
  Transform* Make(const char* name, Transform* parent = nullptr) { return GameObject::Create(name, parent)->transform(); }
  engine::testing::Driver d;
};

TEST_F(TransformTest, WorldPoseComposesParentAndChild) {
  Transform* p = Make("P");
  p->SetLocalPosition({1, 2, 3});
  p->SetLocalRotation(Quaternion::Euler(0, 90, 0));  // +Z turns to +X
  p->SetLocalScale({2, 2, 2});
  Transform* c = Make("C", p);
  c->SetLocalPosition({0, 0, 1});
  // The child's offset (0,0,1) is scaled to (0,0,2), turned by the yaw to (2,0,0) and then moved
  // by (1,2,3), which gives (3,2,3).
  ExpectNear(c->position(), {3, 2, 3});
  ExpectNear(c->forward(), {1, 0, 0});
  ExpectNear(c->lossyScale(), {2, 2, 2});

  p->SetPosition({0, 0, 0});  // moving the parent moves the cached child pose
  // The child's pose was read just before, so a cached value that the parent's move did not
  // invalidate would still show (3,2,3).
  ExpectNear(c->position(), {2, 0, 0});
  c->SetPosition({0, 5, 0});
  // A world position is converted back into the parent's space: the yaw leaves the Y axis alone
  // and the scale of 2 halves 5 to 2.5.
  ExpectNear(c->localPosition(), {0, 2.5f, 0});
  c->SetRotation(Quaternion::identity);
  // To face the world's axes under a parent turned by 90 degrees, the child needs a yaw of -90,
  // which is reported as 270.
  ExpectNear(c->localEulerAngles(), {0, 270, 0});
}

TEST_F(TransformTest, PointDirectionAndVectorRoundTrips) {
  Transform* t = Make("T");
  // Rotation about all three axes together with an uneven scale: an inverse that applied its steps
  // in the wrong order would not bring the samples back.
  t->SetPositionAndRotation({5, -1, 2}, Quaternion::Euler(30, 45, 10));
  t->SetLocalScale({1, 2, 3});
  const std::vector<Vector3> samples = {{0, 0, 0}, {1, 0, 0}, {0, -3, 7}, {2.5f, 1, -4}};
  for (Vector3 v : samples) {
    ExpectNear(t->InverseTransformPoint(t->TransformPoint(v)), v);
    ExpectNear(t->InverseTransformDirection(t->TransformDirection(v)), v);
    ExpectNear(t->InverseTransformVector(t->TransformVector(v)), v);
    EXPECT_NEAR(t->TransformDirection(v).magnitude(), v.magnitude(), 1e-4f) << "directions ignore scale";
  }
  ExpectNear(t->TransformPoint({0, 0, 0}), {5, -1, 2});
  // The matrices and the point methods must describe the same mapping, in both directions.
  ExpectNear(t->localToWorldMatrix().MultiplyPoint3x4({1, 1, 1}), t->TransformPoint({1, 1, 1}));
  ExpectNear(t->worldToLocalMatrix().MultiplyPoint3x4(t->TransformPoint({1, 1, 1})), {1, 1, 1});
}

TEST_F(TransformTest, SetParentKeepsOrResetsTheWorldPose) {
  struct Case {
    bool worldPositionStays;
    // Compared only when the local pose is kept. In the other case the expected value comes from
    // InverseTransformPoint, so the table leaves it at zero.
    Vector3 localPosition;
    Vector3 position;
  };
  // For the second case, a yaw of 90 degrees turns (x,y,z) into (z,y,-x), so (1,1,1) becomes
  // (1,1,-1); adding the parent's (3,2,1) gives (4,3,0).
  const std::vector<Case> cases = {
      {true, {}, {1, 1, 1}},         // world pose kept
      {false, {1, 1, 1}, {4, 3, 0}},  // local pose kept: (1,1,1) turned by the parent's yaw
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.worldPositionStays);
    Transform* parent = Make("Parent");
    parent->SetPosition({3, 2, 1});
    parent->SetRotation(Quaternion::Euler(0, 90, 0));
    Transform* child = Make("Child");
    child->SetPosition({1, 1, 1});
    child->SetParent(parent, c.worldPositionStays);
    EXPECT_EQ(child->parent(), parent);
    ExpectNear(child->position(), c.position);
    if (c.worldPositionStays) {
      // The child was created unrotated, so keeping its world pose also means that it does not
      // take on the parent's yaw.
      ExpectNear(child->forward(), {0, 0, 1});
      ExpectNear(child->localPosition(), parent->InverseTransformPoint({1, 1, 1}));
    } else {
      ExpectNear(child->localPosition(), c.localPosition);
      ExpectNear(child->forward(), {1, 0, 0});
    }
    // Called without the second argument, SetParent keeps the world pose, so the child stays put
    // in both cases when it becomes a root.
    child->SetParent(nullptr);
    ExpectNear(child->position(), c.position);
    EXPECT_EQ(child->root(), child);
  }
}

TEST_F(TransformTest, ParentingIntoOwnSubtreeIsRefused) {
  Transform* a = Make("A");
  Transform* b = Make("B", a);
  // B is already under A, so this would close a loop in which neither has a root. The call changes
  // nothing and logs an error, as does parenting A to itself below: two errors in all.
  a->SetParent(b);
  EXPECT_EQ(a->parent(), nullptr);
  a->SetParent(a);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Error, "SetParent"), 2u);
  EXPECT_TRUE(b->IsChildOf(a));
  // A transform counts as a child of itself.
  EXPECT_TRUE(b->IsChildOf(b));
  EXPECT_FALSE(a->IsChildOf(b));
}

TEST_F(TransformTest, SiblingOrderFindAndWalks) {
  Transform* root = Make("Root");
  Transform* a = Make("A", root);
  Transform* b = Make("B", root);
  Transform* c = Make("C", root);
  // The inner call runs first, so this builds B/Arm/Hand. With the lines below, C gets an
  // Arm/Hand/Finger of its own: the same names, but one level deeper.
  Make("Hand", Make("Arm", b));
  Transform* second = Make("Arm", c);
  Make("Finger", Make("Hand", second));

  EXPECT_EQ(root->childCount(), 3);
  // An index past the end returns null and is not an error for the caller.
  EXPECT_EQ(root->GetChild(3), nullptr);
  // The order goes from A B C to C A B. Index 99 is then clamped to the end, giving C B A, and
  // index 1 brings back C A B, in which B is already last.
  c->SetAsFirstSibling();
  EXPECT_EQ(root->GetChild(0), c);
  EXPECT_EQ(a->GetSiblingIndex(), 1);
  a->SetSiblingIndex(99);
  EXPECT_EQ(root->GetChild(2), a);
  a->SetSiblingIndex(1);
  b->SetAsLastSibling();
  EXPECT_EQ(root->GetChild(2), b);

  EXPECT_EQ(root->Find("C/Arm/Hand/Finger")->name(), "Finger");
  // "Arm/Hand/Finger" exists only under the second Arm; both Arms are tried.
  EXPECT_EQ(c->Find("Arm/Hand/Finger")->name(), "Finger");
  EXPECT_EQ(root->Find("B/Arm/Hand")->parent()->parent(), b);
  // Each part of a path must be a direct child of the one before. This Arm has a Hand but no
  // Finger, and deeper levels are not searched.
  EXPECT_EQ(root->Find("B/Arm/Finger"), nullptr);
  EXPECT_EQ(root->Find(""), root);
  b->gameObject()->SetActive(false);
  EXPECT_NE(root->Find("B/Arm"), nullptr) << "inactive children are found";

  std::vector<std::string> names;
  // Returning false lets the walk go on to the next transform.
  root->VisitDescendants([&](Transform* t) {
    names.push_back(t->name());
    return false;
  });
  // Parents come before their children and siblings in index order. B's subtree is listed although
  // B was deactivated above.
  EXPECT_EQ(names, (std::vector<std::string>{"C", "Arm", "Hand", "Finger", "A", "B", "Arm", "Hand"}));

  // Roots are siblings within their scene.
  Transform* other = Make("Other");
  // Root was created first and has index 0, so the new root gets index 1 although the two share no
  // parent.
  EXPECT_EQ(other->GetSiblingIndex(), 1);
  other->SetAsFirstSibling();
  std::vector<GameObject*> roots;
  other->gameObject()->scene().GetRootGameObjects(roots);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0], other->gameObject());
}

// A pool hands out its oldest idle child and a list is emptied from its first row: children
// leave from the front, the back and the middle, and the rest keep their order and indices.
TEST_F(TransformTest, ChildrenLeavingFromEitherEndKeepTheOthersInOrder) {
  Transform* pool = Make("Pool");
  Transform* list = Make("List");
  std::vector<Transform*> rows;
  for (int i = 0; i < 100; ++i) rows.push_back(Make(("Row" + std::to_string(i)).c_str(), pool));
  // Checks one order in three ways: by index, by each child's own index and by a walk. The rows
  // have no children, so the walk must equal the child list. A failed ASSERT leaves only the
  // lambda; the test itself goes on.
  auto expect = [](Transform* parent, const std::vector<Transform*>& order) {
    ASSERT_EQ(parent->childCount(), static_cast<int>(order.size()));
    for (std::size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(parent->GetChild(static_cast<int>(i)), order[i]);
      EXPECT_EQ(order[i]->GetSiblingIndex(), static_cast<int>(i));
    }
    std::vector<Transform*> walked;
    parent->VisitDescendants([&](Transform* t) {
      walked.push_back(t);
      return false;
    });
    EXPECT_EQ(walked, order);
  };
  // These two vectors are the model: each change to the hierarchy below is paired with the same
  // change here, and the order is then compared in full.
  std::vector<Transform*> left(rows), moved;
  for (int i = 0; i < 60; ++i) {  // the oldest first, past any batching of the freed front
    left.front()->SetParent(list);
    moved.push_back(left.front());
    left.erase(left.begin());
  }
  // Rows 60 to 99 remain in the pool, and the list holds 0 to 59 in the order in which they left.
  expect(pool, left);
  expect(list, moved);
  left.back()->SetParent(list);  // the newest
  moved.push_back(left.back());
  left.pop_back();
  // Row 99 has just gone, so index 10 of 60 to 98 is Row 70. It has to be read before the erase,
  // which puts Row 71 at that index.
  left[10]->SetParent(list);  // one from the middle
  moved.push_back(left[10]);
  left.erase(left.begin() + 10);
  // A child moved within the same parent: Row 60 goes to the back, and the 38 rows left in the
  // pool must close up in front of it.
  left.front()->SetAsLastSibling();
  left.push_back(left.front());
  left.erase(left.begin());
  expect(pool, left);
  expect(list, moved);
  // SetParent appends, so the 62 returning rows follow the 38 that stayed, and the pool has 100
  // again.
  for (Transform* t : moved) t->SetParent(pool);  // back in the order they left
  left.insert(left.end(), moved.begin(), moved.end());
  expect(pool, left);
  EXPECT_EQ(list->childCount(), 0);
  // A parent that was filled and emptied must start again at index 0.
  Make("Fresh", list);
  EXPECT_EQ(list->GetChild(0)->name(), "Fresh");
}

TEST_F(TransformTest, LookAtRotateAndTranslate) {
  Transform* t = Make("T");
  t->SetPosition({1, 0, 1});
  // The direction is the target minus the position: (0,0,4) here and (3,0,0) for the next call.
  t->LookAt(Vector3{1, 0, 5});
  ExpectNear(t->forward(), {0, 0, 1});
  t->LookAt(Vector3{4, 0, 1});
  ExpectNear(t->forward(), {1, 0, 0});
  const Quaternion before = t->rotation();
  t->LookAt(Vector3{1, 0, 1});  // its own position: nothing happens
  EXPECT_TRUE(t->rotation() == before);

  t->SetRotation(Quaternion::identity);
  t->Rotate({0, 90, 0});
  ExpectNear(t->forward(), {1, 0, 0});
  // Without a space argument the offset is in local axes: forward is +X after the turn, so (1,0,1)
  // becomes (3,0,1). The next call moves along world Z to (3,0,3).
  t->Translate({0, 0, 2});  // along its own forward
  ExpectNear(t->position(), {3, 0, 1});
  t->Translate({0, 0, 2}, engine::Space::World);
  ExpectNear(t->position(), {3, 0, 3});
  t->Rotate({0, 1, 0}, -90, engine::Space::World);
  ExpectNear(t->forward(), {0, 0, 1});

  Transform* p = Make("P");
  p->SetRotation(Quaternion::Euler(0, 90, 0));
  Transform* c = Make("C", p);
  c->Rotate({90, 0, 0}, engine::Space::Self);  // pitch about its own right axis
  // Pitching by 90 degrees about its own right axis points the child straight down, and the
  // parent's yaw does not alter that. About the world's X axis the forward, which is +X, would not
  // have moved.
  ExpectNear(c->forward(), {0, -1, 0});
}

}  // namespace
}  // namespace coretest
