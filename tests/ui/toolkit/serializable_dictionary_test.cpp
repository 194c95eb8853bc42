// The serializable dictionary against a reference map, its growth, its stored state and its
// errors.

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/serializable_dictionary.h"

namespace serializabledictionarytest {
namespace {

using Map = SerializableDictionary<int32_t, std::string>;

// Compares in both directions: looking up each reference key finds lost entries, and walking the
// enumerator finds entries the reference does not have. A failed ASSERT only leaves this function,
// so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well. The where text tells which step
// failed.
void ExpectSame(const Map& map, const std::map<int32_t, std::string>& reference, const std::string& where) {
  ASSERT_EQ(map.Count(), static_cast<int32_t>(reference.size())) << where;
  for (const auto& [key, value] : reference) {
    ASSERT_TRUE(map.ContainsKey(key)) << where << " key " << key;
    ASSERT_EQ(map[key], value) << where << " key " << key;
  }
  std::map<int32_t, std::string> seen;
  for (auto e = map.GetEnumerator(); e.MoveNext();) seen.emplace(e.Current()->first, e.Current()->second);
  ASSERT_EQ(seen, reference) << where;
}

// Random adds, replacements and removals over a small key range (so keys collide in buckets
// and freed slots are reused), checked against std::map; every 50 steps the map is stored and
// restored and the copy goes on in its place, chains and free list as they were.
TEST(SerializableDictionary, FollowsAReferenceMapThroughChangesStoresAndRestores) {
  // A fixed seed gives the same sequence on every run, so a failing step number can be reproduced.
  std::mt19937 random(20261228);
  Map map;
  std::map<int32_t, std::string> reference;
  for (int step = 0; step < 4000; ++step) {
    // Keys run from -20 to 76, so negative keys go through the bucket calculation too. The cast
    // comes before the subtraction because random() is unsigned and would wrap below zero.
    const int32_t key = static_cast<int32_t>(random() % 97) - 20;
    const std::string value = "v" + std::to_string(random() % 1000);
    // Half of the steps remove, a quarter add and a quarter set, which keeps freeing slots for
    // later adds to take.
    switch (random() % 4) {
      case 0:
        // Adding a key that is present must throw and change nothing. The reference is left alone,
        // so the Get below would show an overwritten value.
        if (reference.count(key)) {
          EXPECT_THROW(map.Add(key, value), std::invalid_argument);
        } else {
          map.Add(key, value);
          reference[key] = value;
        }
        break;
      case 1:
        map.Set(key, value);
        reference[key] = value;
        break;
      default:
        // The erase happens inside the check: Remove must return true exactly when the reference
        // held the key, and both lose it in the same step.
        ASSERT_EQ(map.Remove(key), reference.erase(key) == 1) << "step " << step;
        break;
    }
    // reference[key] is read only when the key is present, because operator[] on std::map would
    // otherwise insert it.
    ASSERT_EQ(map.Get(key, "none"), reference.count(key) ? reference[key] : "none");
    if (step % 50 == 49) {
      ASSERT_NO_FATAL_FAILURE(ExpectSame(map, reference, "before storing at step " + std::to_string(step)));
      const std::string stored = engine::ToJson(map);
      Map restored;
      ASSERT_TRUE(engine::FromJson(stored, restored));
      // Equal contents would not be enough. The buckets, links and free list decide which slot the
      // next add takes, so they must come back unchanged.
      EXPECT_EQ(restored._Buckets, map._Buckets);
      EXPECT_EQ(restored._Next, map._Next);
      EXPECT_EQ(restored._FreeList, map._FreeList);
      EXPECT_EQ(restored._FreeCount, map._FreeCount);
      ASSERT_NO_FATAL_FAILURE(ExpectSame(restored, reference, "restored at step " + std::to_string(step)));
      map = restored;
    }
  }
}

TEST(SerializableDictionary, GrowsThroughThePrimesAndReusesFreedSlots) {
  Map map;
  EXPECT_EQ(map.capacity(), 3);
  std::vector<int32_t> capacities;
  for (int32_t key = 0; key < 8; ++key) {
    map.Add(key, std::to_string(key));
    capacities.push_back(map.capacity());
  }
  // The three slots are used up before the fourth add grows the map to 7, and the eighth add takes
  // it to 17. These are the first primes at or above twice the old size: 6 gives 7 and 14 gives
  // 17.
  EXPECT_EQ(capacities, (std::vector<int32_t>{3, 3, 3, 7, 7, 7, 7, 17}));

  Map small;
  small.Add(1, "a");
  small.Add(2, "b");
  small.Add(3, "c");
  EXPECT_TRUE(small.Remove(1));
  // Keys come out in slot order, not in order of insertion. That is why key 4, added last into
  // slot 0, is listed first below.
  EXPECT_EQ(small.Keys(), (std::vector<int32_t>{2, 3}));
  small.Add(4, "d");  // into the freed slot 0: no growth
  EXPECT_EQ(small.capacity(), 3);
  EXPECT_EQ(small.Keys(), (std::vector<int32_t>{4, 2, 3}));
  EXPECT_EQ(small._FreeCount, 0);

  EXPECT_EQ(PrimeHelper::GetPrime(7200000), 7200007);  // beyond the table: the next fitting prime
  EXPECT_THROW(PrimeHelper::GetPrime(-1), std::invalid_argument);
}

TEST(SerializableDictionary, AnEnumeratorFailsAfterAnyChangeAndClearCountsOnlyWhenItClears) {
  Map map;
  map.Add(1, "a");
  map.Add(2, "b");
  struct Case {
    const char* change;
    std::function<void(Map&)> apply;
  };
  // Every kind of change is covered, including one that leaves the count as it was: setting a key
  // that is already there.
  const std::vector<Case> cases{{"add", [](Map& m) { m.Add(3, "c"); }},
                                {"replace by index", [](Map& m) { m.Set(1, "z"); }},
                                {"remove", [](Map& m) { m.Remove(2); }},
                                {"clear", [](Map& m) { m.Clear(); }}};
  for (const Case& c : cases) {
    // Each change is applied to a copy, so map itself keeps the version of its two adds for the
    // last check of the test.
    Map copy = map;
    auto e = copy.GetEnumerator();
    // The walk is already under way with an entry left, so the failure below comes from the change
    // and not from reaching the end.
    ASSERT_TRUE(e.MoveNext());
    c.apply(copy);
    try {
      e.MoveNext();
      ADD_FAILURE() << c.change << ": the enumerator went on";
    } catch (const std::logic_error& error) {
      // rfind with position 0 tests only the start of the message; the version numbers after it
      // are left open.
      EXPECT_EQ(std::string(error.what()).rfind("Enumerator version ", 0), 0u) << c.change;
    }
  }
  Map empty;
  const int32_t version = empty._Version;
  empty.Clear();
  // Clearing an empty map changes nothing, so it must not count as a change.
  EXPECT_EQ(empty._Version, version);
  map.Clear();
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map._Version, 3);  // two adds and one clear
}

TEST(SerializableDictionary, BadArgumentsFailNamingWhatIsWrong) {
  try {
    Map bad(-1);
    ADD_FAILURE();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "capacity");
  }
  Map map;
  map.Add(5, "five");
  try {
    map.Add(5, "again");
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Key already exists: 5");
  }
  // The refused add has left the first value in place.
  EXPECT_EQ(map[5], "five");
  try {
    (void)map[42];
    ADD_FAILURE();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "42");
  }
  // Pointer keys, because a null key cannot be expressed with integers. Adding, looking up and
  // removing each have to refuse it.
  SerializableDictionary<const char*, int> byPointer;
  EXPECT_THROW(byPointer.Add(nullptr, 1), std::invalid_argument);
  EXPECT_THROW((void)byPointer.ContainsKey(nullptr), std::invalid_argument);
  EXPECT_THROW(byPointer.Remove(nullptr), std::invalid_argument);
  using IntMap = SerializableDictionary<int32_t, int>;
  // The cast selects the constructor that takes a pointer to another map.
  EXPECT_THROW(IntMap(static_cast<const IntMap*>(nullptr)), std::invalid_argument);

  std::vector<Map::Pair> target(1);
  map.Add(6, "six");
  // Two entries do not fit into one place, which is a bad argument, while a start index of 2 lies
  // outside the one-element target and is a range error. With three places and a start of 1, the
  // entries land in 1 and 2.
  EXPECT_THROW(map.CopyTo(&target, 0), std::invalid_argument);
  EXPECT_THROW(map.CopyTo(&target, 2), std::out_of_range);
  target.resize(3);
  map.CopyTo(&target, 1);
  EXPECT_EQ(target[1], (Map::Pair{5, "five"}));
  EXPECT_EQ(target[2], (Map::Pair{6, "six"}));

  // A stored state whose links leave its arrays is refused, never read past its ends.
  Map broken;
  // Reading the state in succeeds; the damage is found on lookup. Key 3 falls into bucket 0 of 3,
  // whose link 5 points beyond the three slots.
  ASSERT_TRUE(engine::FromJson(
      R"({"_Buckets":[5,-1,-1],"_HashCodes":[1,1,1],"_Next":[-1,-1,-1],"_Count":1,"_Version":1,"_FreeList":-1,)"
      R"("_FreeCount":0,"_Keys":[1,0,0],"_Values":["a","",""]})",
      broken));
  EXPECT_THROW((void)broken.ContainsKey(3), std::runtime_error);
}

}  // namespace
}  // namespace serializabledictionarytest
