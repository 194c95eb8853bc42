/*
 * Supplies the JSON catalogues that tests install as the market database before they show a page.
 * Each string is complete in itself, with one list of goods and one of currency packs, and goods
 * name their contents by item id, so those ids must exist in the item database. Ids such as
 * "rifle" occur in more than one catalogue, which works because a test installs one at a time. The
 * order of entries is part of the data: the goods page falls back on it when level and diamond
 * price are equal, so moving an entry can change an expected result.
 */
#pragma once
// The catalogue the page tests sell from (items of data/itemdatabase).

namespace markettest {

// The weapons are written out of display order to test the sorting by level, then diamond price,
// then position here. RIFLE stands first but needs level 2, so it follows the level 1 entries;
// LOCKED costs only 5 diamonds yet comes last because of level 10. SMG and SHOTGUN tie at level 1
// and 80 diamonds, so their order here decides. FEMALE and MALE each show for one group of
// characters, and HIDDEN for nobody. Among the event goods, EMPTY has no transaction items on
// purpose, and PASS contains item 601 although its ownership follows the battle pass.
inline constexpr const char* kPageCatalogue = R"({
  "marketItems": [
    {"id": "rifle", "nameKey": "RIFLE", "category": "PrimaryWeapon", "unlockLevel": 2,
     "transactionItems": [{"item": 200}], "saleInfo": {"diamondNeeded": 120, "coinNeeded": 3000},
     "displayInfo": {"sprite": {"bundleName": "market", "assetName": "Market_Rifle"}}},
    {"id": "smg", "nameKey": "SMG", "category": "PrimaryWeapon", "unlockLevel": 1,
     "transactionItems": [{"item": 202}], "saleInfo": {"diamondNeeded": 80, "coinNeeded": 0}},
    {"id": "shotgun", "nameKey": "SHOTGUN", "category": "PrimaryWeapon", "unlockLevel": 1,
     "transactionItems": [{"item": 203}], "saleInfo": {"diamondNeeded": 80, "coinNeeded": 1000}},
    {"id": "female", "nameKey": "FEMALE", "category": "PrimaryWeapon", "unlockLevel": 1, "targetCustomer": "FemaleOnly",
     "transactionItems": [{"item": 204}], "saleInfo": {"diamondNeeded": 10}},
    {"id": "male", "nameKey": "MALE", "category": "PrimaryWeapon", "unlockLevel": 1, "targetCustomer": "MaleOnly",
     "transactionItems": [{"item": 205}], "saleInfo": {"diamondNeeded": 90}},
    {"id": "locked", "nameKey": "LOCKED", "category": "PrimaryWeapon", "unlockLevel": 10,
     "transactionItems": [{"item": 210}], "saleInfo": {"diamondNeeded": 5}},
    {"id": "hidden", "nameKey": "HIDDEN", "category": "PrimaryWeapon", "available": false,
     "transactionItems": [{"item": 211}], "saleInfo": {"diamondNeeded": 1}},
    {"id": "needs", "nameKey": "NEEDS", "category": "PrimaryWeapon", "unlockLevel": 1, "requiredItems": [121, 130],
     "transactionItems": [{"item": 201}], "saleInfo": {"diamondNeeded": 200, "coinNeeded": 500}},
    {"id": "helmet", "nameKey": "HELMET", "category": "Helmet", "unlockLevel": 1,
     "transactionItems": [{"item": 410}], "saleInfo": {"diamondNeeded": 30, "coinNeeded": 300}},
    {"id": "empty", "nameKey": "EMPTY", "category": "Event", "saleInfo": {"diamondNeeded": 5}},
    {"id": "medal", "nameKey": "MEDALGOOD", "category": "Event", "unlockLevel": 1,
     "transactionItems": [{"item": 430}], "saleInfo": {"medalNeeded": 40}},
    {"id": "pass", "nameKey": "PASS", "category": "Event", "unlockLevel": 1, "battlePassToPurchase": 2,
     "avoidDoubleBattlePassPurchase": true, "transactionItems": [{"item": 601}], "saleInfo": {"diamondNeeded": 500}}
  ],
  "marketCurrencyItems": [
    {"id": "diamonds", "nameKey": "DIAMONDS", "currencyAmount": {"diamondAmount": 550},
     "saleInfo": {"saleFor": "Coin", "amount": 550}, "specialSaleInfo": {"hasBonus": true, "bonus": {"diamondAmount": 50}},
     "displayInfo": {"sprite": {"bundleName": "market", "assetName": "Pack_Diamonds"},
                     "largeSprite": {"bundleName": "market", "assetName": "PackBg_Diamonds"}}},
    {"id": "coins", "nameKey": "COINS", "currencyAmount": {"coinAmount": 5000}, "saleInfo": {"saleFor": "Diamond", "amount": 50}},
    {"id": "stamina", "nameKey": "STAMINA", "currencyAmount": {"staminaAmount": 25}, "saleInfo": {"saleFor": "Diamond", "amount": 10}},
    {"id": "steel", "nameKey": "STEEL", "currencyAmount": {"steelAmount": 12}, "saleInfo": {"saleFor": "Coin", "amount": 100}},
    {"id": "mixed", "nameKey": "MIXED", "currencyAmount": {"coinAmount": 300, "diamondAmount": 3}, "saleInfo": {"saleFor": "Coin", "amount": 20}},
    {"id": "medalpack", "nameKey": "MEDALPACK", "currencyAmount": {"copperAmount": 9}, "saleInfo": {"saleFor": "Medal", "amount": 4}},
    {"id": "offline", "nameKey": "OFFLINE", "available": false, "currencyAmount": {"coinAmount": 1}, "saleInfo": {"saleFor": "Coin", "amount": 1}}
  ]
})";

// The bundle page's catalogue: one bundle per rule of the buy flow, two limited ones whose
// windows the tests set through the registration time, and one that is not available.
inline constexpr const char* kBundleCatalogue = R"({
  "marketItems": [
    {"id": "strict", "nameKey": "STRICT", "category": "Bundle",
     "transactionItems": [{"item": 410, "strictlyAvoidDoubleItem": true}, {"item": 203}],
     "saleInfo": {"saleForDiamond": true, "diamondNeeded": 60}},
    {"id": "comp", "nameKey": "COMP", "category": "Bundle",
     "transactionItems": [{"item": 202, "enableCompensation": true, "compensationForCoin": {"coinAmount": 100}}, {"item": 200}],
     "saleInfo": {"coinNeeded": 500}},
    {"id": "plain", "nameKey": "PLAIN", "category": "Bundle", "transactionItems": [{"item": 203}, {"item": 430}],
     "currencyAmount": {"coinAmount": 1000, "arenaTicketAmount": 3},
     "saleInfo": {"saleForDiamond": true, "diamondNeeded": 30}, "displayInfo": {"backgroundType": "Bg1"}},
    {"id": "offline", "nameKey": "OFFLINE", "category": "Bundle", "available": false,
     "transactionItems": [{"item": 205}], "saleInfo": {"saleForDiamond": true, "diamondNeeded": 1}},
    {"id": "gone", "nameKey": "GONE", "category": "Bundle", "transactionItems": [{"item": 204}],
     "saleInfo": {"limitedTime": true, "limitTimeInHrs": 1, "saleForDiamond": true, "diamondNeeded": 5}},
    {"id": "soon", "nameKey": "SOON", "category": "Bundle", "transactionItems": [{"item": 210}],
     "saleInfo": {"limitedTime": true, "limitTimeInHrs": 3, "saleForDiamond": true, "diamondNeeded": 5}},
    {"id": "pass", "nameKey": "PASSBUNDLE", "category": "Bundle", "battlePassToPurchase": 2,
     "avoidDoubleBattlePassPurchase": true, "vipSubscriptionInHrs": 48, "saleInfo": {"saleForDiamond": true, "diamondNeeded": 500}},
    {"id": "rifle", "nameKey": "RIFLE", "category": "PrimaryWeapon", "transactionItems": [{"item": 200}],
     "saleInfo": {"diamondNeeded": 120}}
  ],
  "marketCurrencyItems": []
})";

// The market panel's catalogue: armour of three kinds, a gun, a skin, a melee weapon, event
// goods and the epic-pass bundle, most of them promoted to the front page.
inline constexpr const char* kPanelCatalogue = R"({
  "marketItems": [
    {"id": "h1", "nameKey": "HELMET1", "category": "Helmet", "transactionItems": [{"item": 410}],
     "saleInfo": {"diamondNeeded": 30, "coinNeeded": 300}, "specialSaleInfo": {"isRecommended": true}},
    {"id": "h2", "nameKey": "HELMET2", "category": "Helmet", "transactionItems": [{"item": 411}],
     "saleInfo": {"diamondNeeded": 40, "coinNeeded": 400}},
    {"id": "v", "nameKey": "VEST", "category": "Vest", "transactionItems": [{"item": 400}],
     "saleInfo": {"diamondNeeded": 50}, "specialSaleInfo": {"isRecommended": true}},
    {"id": "b", "nameKey": "BAG", "category": "Bags", "transactionItems": [{"item": 420}], "saleInfo": {"diamondNeeded": 60}},
    {"id": "rifle", "nameKey": "RIFLE", "category": "PrimaryWeapon", "transactionItems": [{"item": 200}],
     "saleInfo": {"diamondNeeded": 120}, "specialSaleInfo": {"isRecommended": true}},
    {"id": "skin", "nameKey": "SKIN", "category": "Skin", "transactionItems": [{"item": 430}],
     "saleInfo": {"diamondNeeded": 20}, "specialSaleInfo": {"isRecommended": true}},
    {"id": "melee", "nameKey": "MELEE", "category": "MeleeWeapon", "transactionItems": [{"item": 300}],
     "saleInfo": {"diamondNeeded": 20}, "specialSaleInfo": {"isRecommended": true}},
    {"id": "event", "nameKey": "EVENT", "category": "Event", "transactionItems": [{"item": 431}],
     "saleInfo": {"medalNeeded": 20}, "specialSaleInfo": {"isRecommended": true}},
    {"id": "epic", "nameKey": "Epic Pass", "category": "Bundle", "battlePassToPurchase": 2,
     "saleInfo": {"saleForDiamond": true, "diamondNeeded": 500}, "specialSaleInfo": {"isRecommended": true}}
  ],
  "marketCurrencyItems": [
    {"id": "coins", "nameKey": "COINS", "currencyAmount": {"coinAmount": 5000}, "saleInfo": {"saleFor": "Diamond", "amount": 50}}
  ]
})";

}  // namespace markettest
