#pragma once
// The prototype upgrade screen's mock data: what an upgrade asks for and what the player
// holds. Plain records set in the scene; nothing reads them from a server.

#include <cstdint>
#include <string>

#include "engine/core/fields.h"

struct UpgradeEquipment {
  std::string equipName;
  std::string materialName;
  std::string materialSpr;  // a sprite name
  int32_t requireMaterialValue = 0;
  int32_t requireMoney = 0;
  std::string upgradeDescription;

  static void DeclareFields(engine::Fields<UpgradeEquipment>& f) {
    f.Field("equipName", &UpgradeEquipment::equipName)
        .Field("materialName", &UpgradeEquipment::materialName)
        .Field("materialSpr", &UpgradeEquipment::materialSpr)
        .Field("requireMaterialValue", &UpgradeEquipment::requireMaterialValue)
        .Field("requireMoney", &UpgradeEquipment::requireMoney)
        .Field("upgradeDescription", &UpgradeEquipment::upgradeDescription);
  }
};

struct UserUpgradeHold {
  int32_t bankAccount = 0;
  int32_t hasMaterial = 0;

  static void DeclareFields(engine::Fields<UserUpgradeHold>& f) {
    f.Field("bankAccount", &UserUpgradeHold::bankAccount).Field("hasMaterial", &UserUpgradeHold::hasMaterial);
  }
};
