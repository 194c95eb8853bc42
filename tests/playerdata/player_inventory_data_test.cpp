// The equipped-loadout message byte for byte, and how its reader treats identifiers the
// content does not hold and bodies that do not hold the whole form.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "content/items/databases.h"
#include "engine/core/world.h"
#include "engine/testing/driver.h"
#include "playerdata/player_inventory_data.h"
#include "playerdata/test_items.h"

namespace Korvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds one record of each kind a loadout slot takes, with the same order of setup as its members
// need: world, scope, then records. Tests compare pointers, which works because reading an
// identifier gives back the database's own record.
class LoadoutForm : public ::testing::Test {
 protected:
  engine::testing::TestWorld test;
  engine::World::Scope scope{test.world()};
  Testing::TestItems items;

  const GenericWeaponItem* rifle = items.Add<GenericWeaponItem>(200);
  const GenericWeaponItem* pistol = items.Add<GenericWeaponItem>(210);
  const WeaponScopeItem* scope100 = items.Add<WeaponScopeItem>(100);
  const WeaponRailItem* rail110 = items.Add<WeaponRailItem>(110);
  const MeleeWeaponItem* knife = items.Add<MeleeWeaponItem>(300);
  const GrenadeItem* frag = items.Add<GrenadeItem>(310);
  const VestItem* vest = items.Add<VestItem>(400);
  const HelmetItem* helmet = items.Add<HelmetItem>(410);
  const BagItem* bag = items.Add<BagItem>(420);
  const SkinItem* skin = items.Add<SkinItem>(430);
  const FullSkinItem* fullSkin = items.Add<FullSkinItem>(440);

  void SetUp() override { ItemDatabase::SetInstance(&items.database); }
  void TearDown() override { ItemDatabase::SetInstance(nullptr); }

  PlayerInventoryData Sample() const {
    PlayerInventoryData data;
    data.primaryWeapon.weapon = rifle;
    // The empty middle entry is there to show that writing skips it.
    data.primaryWeapon.weaponAttachments = {scope100, nullptr, rail110};
    data.primaryWeapon.itemLevel = 3;
    data.secondaryWeapon.weapon = pistol;
    // Level 241 is the smallest value that needs two bytes in packed form; 240 still fits in one.
    data.secondaryWeapon.itemLevel = 241;
    data.meleeWeapon = knife;
    data.grenade = frag;
    data.helmet = {helmet, 1};
    // Level 2288 is the smallest value that needs three bytes, since two bytes reach 240 + 256 · 7
    // + 255 = 2287.
    data.vest = {vest, 2288};
    data.bag = {bag, 0};
    data.skin = {skin, 0};
    data.fullSkin = {fullSkin, 4};
    return data;
  }

  static Bytes Write(const PlayerInventoryData& data) {
    engine::NetworkWriter writer;
    data.Serialize(writer);
    return writer.ToArray();
  }

  // Reads `bytes`; returns whether the reader held the whole form.
  static bool Read(const Bytes& bytes, PlayerInventoryData& into) {
    engine::NetworkReader reader(bytes);
    into.Deserialize(reader);
    // Deserialize's failure shows up in the reader's state, so it is asked for after the whole
    // form has been read.
    return !reader.Failed();
  }
};

// Each weapon is its identifier, an attachment count, the attachment identifiers and the level;
// melee and grenade are an identifier alone, and the rest an identifier and a level. A first byte
// of 0xF1 means 240 plus the next byte, so 0xF1 0xAA is 240 + 170 = 410. A first byte of 0xF9
// means 2288 plus the next two bytes. The order of the slots is part of the form.
const Bytes kSampleBytes = {
    0xC8, 0x02, 0x64, 0x6E, 0x03,  // rifle 200, two set attachments 100 and 110, level 3
    0xD2, 0x00, 0xF1, 0x01,        // pistol 210, no attachments, level 241
    0xF1, 0x3C,                    // melee 300
    0xF1, 0x46,                    // grenade 310
    0xF1, 0xAA, 0x01,              // helmet 410 at 1
    0xF1, 0xA0, 0xF9, 0x00, 0x00,  // vest 400 at 2288
    0xF1, 0xB4, 0x00,              // bag 420 at 0
    0xF1, 0xBE, 0x00,              // skin 430 at 0
    0xF1, 0xC8, 0x04,              // full skin 440 at 4
};

TEST_F(LoadoutForm, GoldenBytesSkipEmptyAttachmentEntries) { EXPECT_EQ(Write(Sample()), kSampleBytes); }

TEST_F(LoadoutForm, ReadsBackEverySlot) {
  PlayerInventoryData read;
  ASSERT_TRUE(Read(kSampleBytes, read));
  EXPECT_EQ(read.primaryWeapon.weapon, rifle);
  // Two entries come back where the sample had three, because the empty one was never written.
  EXPECT_EQ(read.primaryWeapon.weaponAttachments, (std::vector<const WeaponAttachmentItem*>{scope100, rail110}));
  EXPECT_EQ(read.primaryWeapon.itemLevel, 3u);
  EXPECT_EQ(read.secondaryWeapon.weapon, pistol);
  EXPECT_EQ(read.secondaryWeapon.itemLevel, 241u);
  EXPECT_EQ(read.meleeWeapon, knife);
  EXPECT_EQ(read.grenade, frag);
  EXPECT_EQ(read.helmet.item, helmet);
  EXPECT_EQ(read.helmet.itemLevel, 1u);
  EXPECT_EQ(read.vest.itemLevel, 2288u);
  EXPECT_EQ(read.fullSkin.item, fullSkin);
  EXPECT_EQ(read.fullSkin.itemLevel, 4u);
  EXPECT_FALSE(read.HasEmptySlot());
  // Writing what was read gives the same bytes, which also covers the slots not compared above.
  EXPECT_EQ(Write(read), kSampleBytes);
}

TEST_F(LoadoutForm, UnknownOrWrongKindIdentifiersReadAsEmptySlots) {
  Bytes bytes = kSampleBytes;
  // Three attachments, the second unknown: three entries, the second empty.
  bytes.erase(bytes.begin() + 1, bytes.begin() + 4);
  // Four bytes replace three, so everything after them moves up by one and the helmet goes from
  // offset 13 to 14. The unknown identifier is 0x63, or 99.
  bytes.insert(bytes.begin() + 1, {0x03, 0x64, 0x63, 0x6E});
  // A helmet identifier that names a vest.
  const auto helmetAt = bytes.begin() + 14;
  // Guards the hand-counted offset: if the sample's layout changes, the test stops here and does
  // not patch the wrong byte.
  ASSERT_EQ(*helmetAt, 0xF1);
  *(helmetAt + 1) = 0xA0;
  PlayerInventoryData read;
  // An identifier that resolves to nothing does not fail the reader; only the slot is left empty.
  ASSERT_TRUE(Read(bytes, read));
  EXPECT_EQ(read.primaryWeapon.weaponAttachments,
            (std::vector<const WeaponAttachmentItem*>{scope100, nullptr, rail110}));
  EXPECT_EQ(read.helmet.item, nullptr);
  // The level after a rejected identifier is still read, which keeps the following slots aligned.
  EXPECT_EQ(read.helmet.itemLevel, 1u);
  EXPECT_TRUE(read.HasEmptySlot());
  // Written again: count 2, and the empty helmet as identifier 0.
  Bytes again = kSampleBytes;
  // Identifier 0 takes one byte where 410 took two, so one byte is erased. The level 1 stays
  // behind the empty helmet.
  again[13] = 0x00;
  again.erase(again.begin() + 14);
  EXPECT_EQ(Write(read), again);
}

TEST_F(LoadoutForm, BodiesThatDoNotHoldTheWholeFormFailTheReader) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes truncated = kSampleBytes;
  // Only the full skin's level is cut off, so every earlier slot is complete and the read must
  // still fail.
  truncated.pop_back();
  const std::vector<Case> cases = {
      {"empty", {}},
      {"truncated by one byte", truncated},
      // A count no body holds (what a negative int32 count becomes as a packed uint32).
      {"attachment count of 2^32-1", {0xC8, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"more attachments than a weapon carries", [] {
         // The count is 33 and 40 one-byte identifiers follow, so the attachments it claims are
         // all present in the body.
         Bytes b = {0xC8, 0x21};
         b.insert(b.end(), 40, 0x64);
         return b;
       }()},
      {"a packed value with a first byte over 251", {0xFC, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    PlayerInventoryData read;
    EXPECT_FALSE(Read(c.bytes, read)) << c.name;
  }
}

// Type 0 is the primary weapon. An out-of-range type such as 7 falls back to the secondary and
// raises no error.
TEST_F(LoadoutForm, AnyWeaponTypeButPrimaryGivesTheSecondaryWeapon) {
  PlayerInventoryData data = Sample();
  EXPECT_EQ(data.GetWeaponWithAttachments(0).weapon, rifle);
  EXPECT_EQ(data.GetWeaponWithAttachments(1).weapon, pistol);
  EXPECT_EQ(data.GetWeaponWithAttachments(7).weapon, pistol);
}

}  // namespace
}  // namespace Korvane
