// Type look-ups by name: answers and remembered failures, module hints, late registrations
// emptying the remembered answers, and one cache per world.

#include "foundation/type_cache.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/type_registry.h"
#include "engine/testing/driver.h"

namespace {

using Utilities::TypeCache;

class Known {
  KORVANE_TYPE(Known, void, "Test.TypeCache.Known")

 public:
  virtual ~Known() = default;
};

// Registers only when a test first asks for its StaticType.
template <int N>
class Late {
  // N is not part of the registered name, so every instantiation would claim the same one; the
  // tests use only Late<1>.
  KORVANE_TYPE(Late, void, "Test.TypeCache.Late")
};

// Tests for the key, not its value, so a remembered failure, stored as nullptr, counts as cached.
bool Cached(const std::string& name) { return TypeCache::cachedTypes().contains(name); }

TEST(TypeCacheTest, AnswersAreLookedUpOnceAndFailuresAreRememberedUntilReset) {
  engine::testing::Driver d;
  EXPECT_EQ(TypeCache::GetType("Test.TypeCache.Known"), &engine::TypeOf<Known>());
  EXPECT_EQ(TypeCache::GetType("GameObject"), &engine::TypeOf<engine::GameObject>());
  EXPECT_TRUE(Cached("Test.TypeCache.Known"));

  EXPECT_EQ(TypeCache::GetType("Test.TypeCache.Nope"), nullptr);
  // Fatal when the entry is absent, since at() on the next line would throw.
  ASSERT_TRUE(Cached("Test.TypeCache.Nope"));
  EXPECT_EQ(TypeCache::cachedTypes().at("Test.TypeCache.Nope"), nullptr) << "the failure is stored";
  EXPECT_EQ(TypeCache::GetType("test.typecache.known"), nullptr) << "names compare exactly";

  EXPECT_EQ(TypeCache::GetType(""), nullptr);
  EXPECT_FALSE(Cached("")) << "an empty name is not remembered";

  // The map holds found types and null entries by now, and both kinds must go.
  TypeCache::Reset();
  EXPECT_TRUE(TypeCache::cachedTypes().empty());
}

TEST(TypeCacheTest, AModuleHintIsAskedFirstAndAWrongOneFallsBackToEveryModule) {
  engine::testing::Driver d;
  const auto& modules = TypeCache::assemblies();
  for (const char* m : {"engine", "Test", "Utilities"})
    EXPECT_NE(std::find(modules.begin(), modules.end(), m), modules.end()) << m;
  EXPECT_EQ(TypeCache::ModuleOf(engine::TypeOf<Known>()), "Test");
  EXPECT_EQ(TypeCache::ModuleOf(engine::TypeOf<engine::GameObject>()), "engine");

  // The right module, a real but wrong one, an unknown one and none at all must lead to the same
  // type.
  for (const char* hint : {"Test", "engine", "NoSuchModule", ""}) {
    // Without this, later rounds could be answered from the first round's entry and their hints
    // would go untested.
    TypeCache::Reset();
    EXPECT_EQ(TypeCache::GetType("Test.TypeCache.Known", hint), &engine::TypeOf<Known>()) << "hint " << hint;
  }
}

TEST(TypeCacheTest, ALateRegistrationEmptiesTheRememberedAnswers) {
  engine::testing::Driver d;
  // Stores a null for the name, so nothing in the process may have called Late<1>::StaticType()
  // before this.
  EXPECT_EQ(TypeCache::GetType("Test.TypeCache.Late"), nullptr);
  // Adds a found answer, so the empty map below shows that successes are dropped along with
  // failures.
  EXPECT_EQ(TypeCache::GetType("Test.TypeCache.Known"), &engine::TypeOf<Known>());
  const engine::TypeInfo& late = Late<1>::StaticType();  // registers now
  EXPECT_TRUE(TypeCache::cachedTypes().empty());
  // Had the null survived the registration, it would be returned here instead of the new type.
  EXPECT_EQ(TypeCache::GetType("Test.TypeCache.Late"), &late);
}

TEST(TypeCacheTest, EachWorldRemembersItsOwnAnswers) {
  engine::testing::Driver d;
  // Called only for the entry it leaves behind.
  TypeCache::GetType("Test.TypeCache.Nope");
  {
    // Its world is the current one until the scope ends; then the first world's answers must be
    // back.
    engine::testing::Driver other;
    EXPECT_FALSE(Cached("Test.TypeCache.Nope"));
  }
  EXPECT_TRUE(Cached("Test.TypeCache.Nope"));
}

}  // namespace
