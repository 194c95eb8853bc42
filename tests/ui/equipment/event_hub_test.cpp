// The equipment screens' hub: raises in subscription order, nothing without subscribers, and
// handlers compared by receiver and method.

#include "equipment_test_support.h"

namespace equipmenttest {
namespace {

// A Listener records each call it gets as text, so a test can check both which handlers ran and in
// what order. Subscriptions are made on the static events of EquipmentEventManager, while the
// raises go through a hub object made for each test. Because the events are static, a subscription
// lasts until it is removed or cleared, whatever happens to the hub.
struct Listener {
  std::vector<std::string> heard;
  void Weapon(const WeaponItem* item) { heard.push_back("weapon:" + item->itemNameKey); }
  void Description() { heard.push_back("description"); }
  void Helmet(const HelmetItem*) { heard.push_back("helmet"); }
};

class Hub : public ::testing::Test {
 protected:
  Hub() { hub = engine::GameObject::Create("Hub")->AddComponent<EquipmentEventManager>(); }
  // The events would otherwise keep pointers to this fixture's listener after it is gone. The
  // helmet event is not cleared here, so a test that subscribes to it has to remove its handler
  // itself.
  ~Hub() override {
    EquipmentEventManager::OnWeaponScrollItem().Clear();
    EquipmentEventManager::OnRefreshEquipmentDescription().Clear();
  }
  Items items;
  engine::testing::Driver d;
  EquipmentEventManager* hub = nullptr;
  Listener listener;
};

TEST_F(Hub, AWeaponTapWithoutWeaponListenersRaisesNothing) {
  const WeaponItem* gun = items.Add<GenericWeaponItem>(1, "Gun");
  EquipmentEventManager::OnRefreshEquipmentDescription().Add(&listener, &Listener::Description);
  hub->WeaponItemReposene(gun);
  EXPECT_TRUE(listener.heard.empty()) << "not even the description refresh";
  EquipmentEventManager::OnWeaponScrollItem().Add(&listener, &Listener::Weapon);
  // The description refresh is raised before the weapon event, although the weapon listener is
  // what lets either through.
  hub->WeaponItemReposene(gun);
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"description", "weapon:Gun"}));
}

TEST_F(Hub, RemovingAHandlerNeverAddedChangesNothing) {
  Listener other;
  EquipmentEventManager::OnWeaponScrollItem().Add(&listener, &Listener::Weapon);
  // The method is the same but the receiver differs, so the listener's entry stays. The next line
  // removes from an event with no entries, which is also harmless.
  EquipmentEventManager::OnWeaponScrollItem().Remove(&other, &Listener::Weapon);
  EquipmentEventManager::OnHelmetScrollItem().Remove(&listener, &Listener::Helmet);
  EXPECT_EQ(EquipmentEventManager::OnWeaponScrollItem().count(), 1u);
  hub->HelmetItemReposene(nullptr);  // no subscriber: nothing
  EXPECT_TRUE(listener.heard.empty());
}

TEST_F(Hub, ASubscriberShownTwiceIsCalledTwice) {
  const WeaponItem* gun = items.Add<GenericWeaponItem>(1, "Gun");
  EquipmentEventManager::OnWeaponScrollItem().Add(&listener, &Listener::Weapon);
  // Subscriptions are not merged: the same receiver and method added twice makes two entries, and
  // each needs its own removal.
  EquipmentEventManager::OnWeaponScrollItem().Add(&listener, &Listener::Weapon);
  hub->WeaponItemReposene(gun);
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"weapon:Gun", "weapon:Gun"}));
  EquipmentEventManager::OnWeaponScrollItem().Remove(&listener, &Listener::Weapon);
  EXPECT_EQ(EquipmentEventManager::OnWeaponScrollItem().count(), 1u) << "one removal drops one";
}

TEST_F(Hub, TheEventsOutliveTheHub) {
  EquipmentEventManager::OnHelmetScrollItem().Add(&listener, &Listener::Helmet);
  // Destroying the hub clears the instance pointer, but the helmet subscription is still counted
  // afterwards.
  engine::Object::DestroyImmediate(hub->gameObject());
  EXPECT_EQ(EquipmentEventManager::instance(), nullptr);
  EXPECT_EQ(EquipmentEventManager::OnHelmetScrollItem().count(), 1u);
  EquipmentEventManager::OnHelmetScrollItem().Remove(&listener, &Listener::Helmet);
}

}  // namespace
}  // namespace equipmenttest
