// The registry of items by identifier, and the shared value box.

#include "foundation/identifiable_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/testing/driver.h"
#include "foundation/reference_value.h"

namespace {

// The manager under test stores pointers, so lookups are compared by address. The items are locals
// of the test and have to outlive the manager's use of them.
struct Item {
  std::string label;
};

TEST(IdentifiableManagerTest, FirstRegistrationKeepsItsIdentifierUntilUnregistered) {
  Item a{"a"}, b{"b"}, c{"c"};
  Korvane::IdentifiableManager<Item*> manager;
  EXPECT_TRUE(manager.identifables.empty());

  // Each step runs on the state the previous ones left.
  struct Step {
    const char* action;  // "register", "unregister" or "get"
    std::string identifier;
    Item* item;          // registered, or expected from "get"
  };
  // With one manager for the whole table, the order of the rows matters. "fader" goes to a,
  // refuses b while taken, is freed, and then accepts b. The "other" row shows that an unregister
  // call leaves unrelated entries alone.
  const std::vector<Step> steps = {
      {"get", "fader", nullptr},  // unknown
      {"register", "fader", &a},
      {"register", "fader", &b},  // taken: ignored, no error
      {"get", "fader", &a},
      {"register", "other", &c},
      {"unregister", "missing", nullptr},  // unknown: nothing happens
      {"get", "other", &c},
      {"unregister", "fader", nullptr},
      {"get", "fader", nullptr},
      {"register", "fader", &b},  // free again
      {"get", "fader", &b},
      {"get", "", nullptr},
  };
  // The index goes into the failure message because the same action and identifier occur in
  // several steps.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    const std::string what = "step " + std::to_string(i) + ": " + s.action + " " + s.identifier;
    if (std::string(s.action) == "register") manager.Register(s.identifier, s.item);
    else if (std::string(s.action) == "unregister") manager.Unregister(s.identifier);
    else EXPECT_EQ(manager.GetIdentifable(s.identifier), s.item) << what;
  }
  // The entries left are "other" and the re-registered "fader". The refused registration and the
  // failed lookups must not have added any.
  EXPECT_EQ(manager.identifables.size(), 2u);
}

TEST(IdentifiableManagerTest, RefItemsReadNullOnceTheirObjectIsGone) {
  engine::testing::Driver d;
  Korvane::IdentifiableManager<engine::Ref<engine::GameObject>> manager;
  engine::GameObject* go = engine::GameObject::Create("Fader");
  manager.Register("fader", go);
  EXPECT_EQ(manager.GetIdentifable("fader").Get(), go);
  // Nothing calls Unregister here, so the null result below comes from the handle and not from a
  // removed entry.
  engine::Object::DestroyImmediate(go);
  EXPECT_EQ(manager.GetIdentifable("fader"), nullptr) << "still registered, but the handle is dead";
  EXPECT_EQ(manager.GetIdentifable("unknown"), nullptr);
}

TEST(ReferenceValueTest, HoldersShareOneValue) {
  // The write goes through the second pointer and the read through the first, so 7 instead of 3
  // shows that both reach one box.
  auto shared = std::make_shared<Korvane::ReferenceValue<int>>(3);
  auto other = shared;
  other->value = 7;
  const int read = *shared;
  EXPECT_EQ(read, 7);
  EXPECT_EQ(static_cast<std::string>(Korvane::ReferenceValue<std::string>("text")), "text");
}

}  // namespace
