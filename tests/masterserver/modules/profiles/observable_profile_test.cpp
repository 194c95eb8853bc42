// Profile properties and profiles: the byte tables of the full and update forms, the text
// forms, which operations count as changes, and how a profile reads forms that do not fit it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "masterserver/modules/testing/wire_ints.h"
#include "masterserver/modules/profiles/observable_dictionaries.h"
#include "masterserver/modules/profiles/observable_profile.h"
#include "masterserver/modules/profiles/observable_scalars.h"

namespace Vessik::MasterServer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fixes the full, update and text forms of the observable properties and of the profiles that hold
// them. Small helpers assemble the expected bytes field by field, and a table of cases is written
// out and read back through each kind of property. Further tests count how often an operation
// marks a property as changed, and the profile tests follow such a change into the update form,
// the events and the set of unsaved properties. A full form holds the present content, while a
// dictionary's update form holds the operations queued since the last clearing.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
Bytes I32(std::int32_t v) {
  return Testing::Int32Bytes(v);
}
Bytes I16(std::int16_t v) { return Testing::Int16Bytes(v); }
// Text inside a dictionary: a 16-bit length, then the characters. The length counts bytes, so a
// character that takes two bytes in UTF-8 adds two.
Bytes Str(const std::string& s) { return Cat({I16(static_cast<std::int16_t>(s.size())), Bytes(s.begin(), s.end())}); }
// Text without a length, for a string property's own form, whose end is given by the block it is
// in.
Bytes Raw(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ---- one property of each kind: its three forms after a few changes

struct KindCase {
  std::string name;
  std::function<std::shared_ptr<IObservableProperty>()> make;  // built and changed
  std::function<std::shared_ptr<IObservableProperty>()> blank;  // same kind, untouched
  Bytes full;
  // For the scalar kinds this equals the full form; for dictionaries it is the queue of
  // operations.
  Bytes updates;
  std::string text;
};

// A dictionary's update form is a count followed by operations: byte 0 with key and value for a
// set, byte 1 with the key alone for a remove. Content passed to the constructor is not queued, so
// the last case has a filled full form but an update form with count 0.
std::vector<KindCase> KindCases() {
  return {
      {"int", [] { return std::make_shared<ObservableInt>(0, -1); }, [] { return std::make_shared<ObservableInt>(0, 0); },
       I32(-1), I32(-1), "-1"},
      {"float_from_int_default_plus_one",
       [] {
         // 2 plus 1 is 3, which as a big-endian single-precision number is 40 40 00 00.
         auto p = std::make_shared<ObservableFloat>(1, 2);
         p->Add(1);
         return p;
       },
       [] { return std::make_shared<ObservableFloat>(1, 0); }, Bytes{0x40, 0x40, 0x00, 0x00},
       Bytes{0x40, 0x40, 0x00, 0x00}, "3"},
      {"empty_string", [] { return std::make_shared<ObservableString>(2, ""); },
       [] { return std::make_shared<ObservableString>(2, "x"); }, Bytes{}, Bytes{}, ""},
      {"string_is_bare_utf8", [] { return std::make_shared<ObservableString>(2, "h\xc3\xa9"); },
       [] { return std::make_shared<ObservableString>(2, ""); }, Raw("h\xc3\xa9"), Raw("h\xc3\xa9"), "h\xc3\xa9"},
      {"text_dictionary",
       [] {
         auto p = std::make_shared<ObservableDictionary>(3);
         p->SetValue("a", std::string("b"));
         return p;
       },
       [] { return std::make_shared<ObservableDictionary>(3); }, Cat({I32(1), Str("a"), Str("b")}),
       Cat({I32(1), {0}, Str("a"), Str("b")}), R"({"a":"b"})"},
      {"int_dictionary_set_then_remove",
       [] {
         // The set and the remove do not cancel out. The full form is empty afterwards, but both
         // operations stay in the queue in the order they were made.
         auto p = std::make_shared<ObservableDictionaryInt>(4);
         p->SetValue(5, 9);
         p->Remove(5);
         return p;
       },
       [] { return std::make_shared<ObservableDictionaryInt>(4); }, I32(0),
       Cat({I32(2), {0}, I32(5), I32(9), {1}, I32(5)}), "{}"},
      {"text_to_int_dictionary",
       [] {
         // The key starts with 1 from the constructor, and only the later change to 7 appears in
         // the update form.
         auto p = std::make_shared<ObservableDictStringInt>(5, std::map<std::string, std::int32_t>{{"k", 1}});
         p->SetValue("k", 7);
         return p;
       },
       [] { return std::make_shared<ObservableDictStringInt>(5); }, Cat({I32(1), Str("k"), I32(7)}),
       Cat({I32(1), {0}, Str("k"), I32(7)}), R"({"k":7})"},
      {"text_to_float_dictionary",
       [] {
         auto p = std::make_shared<ObservableDictStringFloat>(6);
         p->SetValue("k", 0.5F);
         return p;
       },
       [] { return std::make_shared<ObservableDictStringFloat>(6); }, Cat({I32(1), Str("k"), {0x3F, 0, 0, 0}}),
       Cat({I32(1), {0}, Str("k"), {0x3F, 0, 0, 0}}), R"({"k":0.5})"},
      {"int_keys_as_decimal_text",
       [] {
         auto p = std::make_shared<ObservableDictionaryInt>(7, std::map<std::int32_t, std::int32_t>{{-3, 4}});
         return p;
       },
       [] { return std::make_shared<ObservableDictionaryInt>(7); }, Cat({I32(1), I32(-3), I32(4)}), I32(0),
       R"({"-3":4})"},
  };
}

TEST(ObservableKindsTest, FullUpdateAndTextFormsMatchTheTables) {
  for (const KindCase& c : KindCases()) {
    SCOPED_TRACE(c.name);
    const auto property = c.make();
    EXPECT_EQ(property->ToBytes(), c.full);
    EXPECT_EQ(property->GetUpdates(), c.updates);
    EXPECT_EQ(property->SerializeToString(), c.text);

    // Every form reads back into a fresh property of the kind.
    const auto fromBytes = c.blank();
    // Where the blank property starts with other content, such as x before the empty string is
    // read, this also shows that reading replaces the old value.
    fromBytes->FromBytes(c.full);
    EXPECT_EQ(fromBytes->ToBytes(), c.full);
    const auto fromText = c.blank();
    fromText->DeserializeFromString(c.text);
    EXPECT_EQ(fromText->SerializeToString(), c.text);
  }
}

TEST(ObservableKindsTest, ClearUpdatesEmptiesADictionarysQueueOnly) {
  ObservableDictStringInt dictionary(1);
  dictionary.SetValue("a", 1);
  dictionary.ClearUpdates();
  EXPECT_EQ(dictionary.GetUpdates(), I32(0));
  // Only the queue is emptied; the stored value stays. A key that is not there reads as 0 in this
  // kind of dictionary.
  EXPECT_EQ(dictionary.GetValue("a"), 1);
  EXPECT_EQ(dictionary.GetValue("missing"), 0);
}

TEST(ObservableKindsTest, ReadingAFullOrTextFormMergesIntoADictionary) {
  ObservableDictionary dictionary(1, {{"keep", "1"}, {"over", "old"}});
  ObservableDictionary other(1, {{"over", "new"}, {"added", "2"}});
  // Reading adds and overwrites but does not remove: keep is not in the other dictionary and
  // survives, over takes the new value, and added is new.
  dictionary.FromBytes(other.ToBytes());
  EXPECT_EQ(dictionary.UnderlyingDictionary(),
            (std::map<std::string, std::string>{{"keep", "1"}, {"over", "new"}, {"added", "2"}}));
  dictionary.DeserializeFromString(R"({"keep":"3"})");
  EXPECT_EQ(dictionary.GetValue("keep"), "3");
  EXPECT_EQ(dictionary.GetValue("added"), "2");
  // For text values a missing key gives no value at all, which keeps it apart from an empty text.
  EXPECT_EQ(dictionary.GetValue("gone"), std::nullopt);
}

TEST(ObservableKindsTest, AnAbsentTextValueRemovesTheKey) {
  ObservableDictionary dictionary(1, {{"a", "1"}});
  dictionary.SetValue("a", std::nullopt);
  EXPECT_EQ(dictionary.GetValue("a"), std::nullopt);
  // The queued operation is a remove, not a set with an empty value. It is the only entry, since
  // the constructor's content was never queued.
  EXPECT_EQ(dictionary.GetUpdates(), Cat({I32(1), {1}, Str("a")}));
}

TEST(ObservableKindsTest, AnAppliedDictionaryUpdateIsPassedOnByTheCopyThatAppliedIt) {
  // The master relays a game server's change to the client through its own update form.
  ObservableDictStringInt source(1);
  source.SetValue("a", 1);
  // The source never held b, yet the remove is queued and reaches the relay, which does hold it.
  // Dropping removes of missing keys would leave b behind there.
  source.Remove("b");
  ObservableDictStringInt relay(1, {{"b", 5}});
  relay.ApplyUpdates(source.GetUpdates());
  EXPECT_EQ(relay.UnderlyingDictionary(), (std::map<std::string, std::int32_t>{{"a", 1}}));
  // Applying an update queues the same operations again in the same order, so the relay can send
  // them on unchanged.
  EXPECT_EQ(relay.GetUpdates(), source.GetUpdates());
}

TEST(ObservableKindsTest, BlocksOfTheWrongShapeAreRefused) {
  // The dictionary blocks are wrong in opposite ways: one announces an entry that does not follow,
  // the other announces none and then has a byte left over. Scalars accept only their exact
  // length, so both shorter and longer blocks fail.
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"int short", [] { ObservableInt(0, 0).FromBytes(Bytes{1, 2}); }},
      {"int long", [] { ObservableInt(0, 0).FromBytes(Bytes{0, 0, 0, 1, 2}); }},
      {"float short", [] { ObservableFloat(0, 0).ApplyUpdates(Bytes{1}); }},
      {"dictionary entry missing", [] { ObservableDictStringInt(0).FromBytes(I32(1)); }},
      {"dictionary bytes left over", [] { ObservableDictStringInt(0).ApplyUpdates(Cat({I32(0), {7}})); }},
      {"dictionary text not an object", [] { ObservableDictStringInt(0).DeserializeFromString("[1]"); }},
      {"dictionary text of another value type", [] { ObservableDictStringInt(0).DeserializeFromString(R"({"a":"x"})"); }},
      {"int dictionary key not a number", [] { ObservableDictionaryInt(0).DeserializeFromString(R"({"a":1})"); }},
      {"int text", [] { ObservableInt(0, 0).DeserializeFromString("12a"); }},
  };
  for (const auto& [name, read] : cases) {
    SCOPED_TRACE(name);
    // Only the refusal is required here; the type of the exception is left open.
    EXPECT_ANY_THROW(read());
  }
}

// ---- which operations are changes

TEST(ObservableKindsTest, EachOperationMarksThePropertyAsTheTableSays) {
  // Counts the change notices raised while act runs. It subscribes just before and unsubscribes
  // right after, so one check cannot count the marks of another, and the handler never outlives
  // the local counter it refers to.
  auto count = [](IObservableProperty& property, const std::function<void()>& act) {
    int marks = 0;
    const auto token = property.OnDirty().Subscribe([&](IObservableProperty&) { ++marks; });
    act();
    property.OnDirty().Unsubscribe(token);
    return marks;
  };
  ObservableInt integer(0, 3);
  EXPECT_EQ(count(integer, [&] { integer.Set(3); }), 1) << "a Set with the value held still marks";
  EXPECT_EQ(count(integer, [&] { integer.FromBytes(I32(8)); }), 0);
  // The value is already 8 from the line before, so it is applying the update that marks, not a
  // difference in value.
  EXPECT_EQ(count(integer, [&] { integer.ApplyUpdates(I32(8)); }), 1);
  EXPECT_EQ(count(integer, [&] { integer.DeserializeFromString("4"); }), 0);
  EXPECT_EQ(count(integer, [&] { EXPECT_FALSE(integer.TryTake(5)); }), 0);
  ObservableFloat number(1, 0);
  // Unlike the integer, a float marks when it reads its full form, and applying an update marks it
  // twice. The bytes 3F 80 00 00 are 1.0.
  EXPECT_EQ(count(number, [&] { number.FromBytes(Bytes{0x3F, 0x80, 0, 0}); }), 1);
  EXPECT_EQ(count(number, [&] { number.ApplyUpdates(Bytes{0x3F, 0x80, 0, 0}); }), 2);
  ObservableString text(2, "");
  EXPECT_EQ(count(text, [&] { text.FromBytes(Raw("a")); }), 1);
  EXPECT_EQ(count(text, [&] { text.ApplyUpdates(Raw("b")); }), 1);
  ObservableDictStringInt dictionary(3);
  EXPECT_EQ(count(dictionary, [&] { dictionary.Remove("missing"); }), 1);
  EXPECT_EQ(dictionary.GetUpdates(), Cat({I32(1), {1}, Str("missing")})) << "a remove is queued even when missing";
  // Two operations in one update raise a single mark, so listeners hear once per update and not
  // once per entry.
  EXPECT_EQ(count(dictionary, [&] { dictionary.ApplyUpdates(Cat({I32(2), {0}, Str("a"), I32(1), {1}, Str("a")})); }),
            1);
  EXPECT_EQ(count(dictionary, [&] { dictionary.FromBytes(Cat({I32(1), Str("a"), I32(1)})); }), 0);
}

TEST(ObservableKindsTest, TryTakeSucceedsOnlyWhenEnoughRemains) {
  struct TakeCase {
    std::int32_t value;
    std::int32_t take;
    bool taken;
    std::int32_t left;
  };
  // Taking exactly what is there succeeds and leaves 0, while taking more fails and changes
  // nothing. A negative amount counts as covered and adds: 5 minus -2 leaves 7.
  for (const TakeCase& c : std::vector<TakeCase>{{3, 3, true, 0}, {3, 4, false, 3}, {0, 0, true, 0}, {5, -2, true, 7}}) {
    ObservableInt integer(0, c.value);
    EXPECT_EQ(integer.TryTake(c.take), c.taken) << c.value << " - " << c.take;
    EXPECT_EQ(integer.Value(), c.left);
    ObservableFloat number(0, c.value);
    EXPECT_EQ(number.TryTake(c.take), c.taken) << c.value << " - " << c.take;
    EXPECT_EQ(number.Value(), static_cast<float>(c.left));
  }
}

// ---- profiles

class ProfileTest : public ::testing::Test {
 protected:
  // The order of these calls is the order of the full form. The codes in use are 0, 2 and 3, so
  // the tests can use others, such as 7, 9 or 77, as unknown.
  ProfileTest() {
    profile.Add(integer);
    profile.Add(text);
    profile.Add(dictionary);
  }
  // The properties are shared with the profile, so a test can change one directly and watch the
  // effect through the profile.
  std::shared_ptr<ObservableInt> integer = std::make_shared<ObservableInt>(0, 5);
  std::shared_ptr<ObservableString> text = std::make_shared<ObservableString>(2, "hi");
  std::shared_ptr<ObservableDictionaryInt> dictionary =
      std::make_shared<ObservableDictionaryInt>(3, std::map<std::int32_t, std::int32_t>{{5, 9}});
  ObservableProfile profile;
};

TEST_F(ProfileTest, FullFormListsEveryPropertyInTheOrderAdded) {
  // After the count, each property is written as a 16-bit code, a 32-bit length and its own full
  // form. The dictionary's length is 12: four bytes each for its count, one key and one value.
  EXPECT_EQ(profile.ToBytes(), Cat({I32(3),                                          //
                                    I16(0), I32(4), I32(5),                          //
                                    I16(2), I32(2), Raw("hi"),                       //
                                    I16(3), I32(12), I32(1), I32(5), I32(9)}));
  EXPECT_EQ(profile.PropertyCount(), 3);
}

TEST_F(ProfileTest, UpdateFormCarriesTheChangedPropertiesInTheOrderOfTheirFirstChange) {
  dictionary->Remove(5);
  integer->Add(2);
  dictionary->SetValue(1, 2);
  // The dictionary changed first and again last, yet it is listed once, in its first place. Its
  // length of 18 is 4 for the count, 5 for the remove (kind byte and key) and 9 for the set (kind
  // byte, key and value). The integer follows with 5 plus 2, so 7.
  EXPECT_EQ(profile.GetUpdates(), Cat({I32(2),                                                       //
                                       I16(3), I32(18), I32(2), {1}, I32(5), {0}, I32(1), I32(2),  //
                                       I16(0), I32(4), I32(7)}));
  EXPECT_TRUE(profile.HasDirtyProperties());

  profile.ClearUpdates();
  EXPECT_EQ(profile.GetUpdates(), I32(0));
  EXPECT_FALSE(profile.HasDirtyProperties());
  // The dictionary and the integer remain listed as unsaved: sending changes out and saving them
  // are tracked separately.
  EXPECT_EQ(profile.UnsavedProperties.size(), 2U) << "broadcasting does not count as saving";
}

TEST_F(ProfileTest, EveryChangeRaisesModifiedThenPropertyUpdated) {
  std::vector<std::string> heard;
  profile.Modified().Subscribe([&](ObservableProfile&) { heard.push_back("modified"); });
  profile.PropertyUpdated().Subscribe([&](std::int16_t code, IObservableProperty&) {
    heard.push_back("updated " + std::to_string(code));
  });
  text->Set("yo");
  EXPECT_EQ(heard, (std::vector<std::string>{"modified", "updated 2"}));
}

TEST_F(ProfileTest, FullFormStopsAtTheFirstCodeTheProfileLacks) {
  // Code 7 is unknown and ends the reading. The entry before it has been applied and stays, and
  // the entry for code 2 after it is never reached, so the text keeps hi.
  const Bytes form = Cat({I32(3), I16(0), I32(4), I32(1), I16(7), I32(4), I32(2), I16(2), I32(1), Raw("z")});
  profile.FromBytes(form);
  EXPECT_EQ(integer->Value(), 1);
  EXPECT_EQ(text->Value(), "hi");
}

TEST_F(ProfileTest, UpdateFormAppliesTheFirstEntryOfACodeAndSkipsUnknownCodes) {
  // Code 9 is stepped over by its stated length of 1, so an unknown code does not end an update
  // form as it ends a full one. The second entry for code 0 is ignored, which leaves 11 and not
  // 12.
  const Bytes form = Cat({I32(3), I16(0), I32(4), I32(11), I16(9), I32(1), {0}, I16(0), I32(4), I32(12)});
  profile.ApplyUpdates(form);
  EXPECT_EQ(integer->Value(), 11);
}

TEST_F(ProfileTest, AnUpdateFormThatRunsShortAppliesNothing) {
  // The second entry announces nine bytes, but only two follow.
  const Bytes form = Cat({I32(2), I16(0), I32(4), I32(11), I16(2), I32(9), Raw("ab")});
  EXPECT_THROW(profile.ApplyUpdates(form), std::out_of_range);
  // The first entry was complete and would have set 11. The value is still 5, so the entries must
  // all be read before one of them is applied.
  EXPECT_EQ(integer->Value(), 5);
  EXPECT_FALSE(profile.HasDirtyProperties());
}

TEST_F(ProfileTest, TextFormMapsDecimalCodesToPropertyTexts) {
  EXPECT_EQ(profile.ToStringsDictionary(),
            (std::map<std::string, std::string>{{"0", "5"}, {"2", "hi"}, {"3", R"({"5":9})"}}));
  // Keys that are not numbers and numbers without a property are passed over without an error.
  profile.FromStrings({{"0", "8"}, {"x", "ignored"}, {"77", "ignored"}, {"2", "yo"}});
  EXPECT_EQ(integer->Value(), 8);
  EXPECT_EQ(text->Value(), "yo");
  EXPECT_FALSE(profile.HasDirtyProperties()) << "reading the text form is no change";
}

TEST_F(ProfileTest, TwoPropertiesWithOneCodeAreRefused) {
  // Code 2 already belongs to the text property. A different kind does not make the code free
  // again, and the refused property leaves the profile as it was.
  EXPECT_THROW(profile.Add(std::make_shared<ObservableFloat>(2, 0)), std::invalid_argument);
  EXPECT_EQ(profile.PropertyCount(), 3);
  EXPECT_EQ(profile.GetProperty<ObservableString>(2), text.get());
  // Asking for a code with the wrong type gives null, just as a code that is not there would, so
  // callers have to check the result.
  EXPECT_EQ(profile.GetProperty<ObservableInt>(2), nullptr);
}

TEST(ServerProfileTest, ChangesReachModifiedInServerUntilDisposed) {
  ObservableServerProfile profile("ann");
  auto integer = std::make_shared<ObservableInt>(0, 0);
  profile.Add(integer);
  int modified = 0;
  int disposed = 0;
  profile.ModifiedInServer().Subscribe([&](ObservableServerProfile&) { ++modified; });
  profile.Disposed().Subscribe([&](ObservableServerProfile&) { ++disposed; });
  integer->Set(1);
  EXPECT_EQ(modified, 1);

  // Disposing raises its event once and drops both the unsaved properties and the pending updates.
  profile.Dispose();
  EXPECT_EQ(disposed, 1);
  EXPECT_TRUE(profile.UnsavedProperties.empty());
  EXPECT_EQ(profile.GetUpdates(), I32(0));
  // The property outlives the disposed profile and can still change, but the change no longer
  // reaches ModifiedInServer. The second Dispose does nothing, so both counters stay at 1.
  integer->Set(2);
  profile.Dispose();
  EXPECT_EQ(modified, 1);
  EXPECT_EQ(disposed, 1);
}

}  // namespace
}  // namespace Vessik::MasterServer
