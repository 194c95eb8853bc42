#pragma once

// The list of master servers the client downloads at start-up: where each one is, how to
// ping it, whether players may see it and whether it offers account transfer. The JSON
// form is one object {"masterServerInfos": [ {...}, ... ]} whose elements use the field
// names below; a missing key keeps the field's default, unknown keys are ignored, and the
// status travels as its number.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"

namespace Korvane {

enum class ServerStatus : int32_t { Available = 0, Maintaining = 1, Offline = 2, Hidden = 3 };

struct MasterServerInfo {
  std::string serverNameKey;  // localization term of the name; also keys the login preferences
  std::string descriptionKey;
  std::string address;
  int32_t port = 0;
  std::string pingAddress;  // empty: ping `address`
  ServerStatus status = ServerStatus::Available;
  bool forDevelopment = false;
  bool checkForServerMigration = false;

  const std::string& PingTarget() const { return pingAddress.empty() ? address : pingAddress; }

  static void DeclareFields(engine::Fields<MasterServerInfo>& f);
};

struct MasterServerListContent {
  std::vector<MasterServerInfo> masterServerInfos;

  // Bad text (not a JSON object) gives an empty list and, when asked, the reason.
  static MasterServerListContent Load(std::string_view json, std::string* error = nullptr);

  static void DeclareFields(engine::Fields<MasterServerListContent>& f);
};

// Where the content tools keep the built-in list. The client never uses one: it always
// downloads the list, so Load gives nothing.
struct ServerList {
  static constexpr std::string_view serverListAssetName = "ServerList.asset";
  static constexpr std::string_view serverListFolderPath = "Assets/Korvane/ServerList";

  MasterServerListContent masterServerListContent;

  static void Load() {}
};

}  // namespace Korvane
