#pragma once
// What a deployment serves to the client, on a loopback HTTP server: the game's data/ (with
// per-test changes) packed into bundles under Android/, the per-platform base-path file
// under options/, and the master-server list under android/, where the packed game settings
// point.

#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/content/bundle_test_support.h"

namespace startuptest {

namespace fs = std::filesystem;

inline const char* kServerList =
    R"({"masterServerInfos": [{"serverNameKey": "Asia", "address": "127.0.0.1", "port": 5000}]})";

// The files of the game's data/ folder, by relative path.
inline std::map<std::string, std::string> GameData() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(KORVANE_DATA_DIR))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), KORVANE_DATA_DIR).generic_string()] = bundletest::ReadAll(entry.path());
  return files;
}

class BundleSite {
 public:
  BundleSite() {
    static int counter = 0;
    site = fs::temp_directory_path() / ("korvane-startup-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(site / "out");
    server.emplace(site / "out");
    files = GameData();
    // The server list is looked up where the game settings say: here, on this server.
    auto settings = nlohmann::json::parse(files.at("settings/networking/KorvaneGameSettings.json"));
    // The running platform's entry, not the default, names it.
    settings["masterServerAddress"]["defaultUrl"] = server->base() + "default/MasterServerList.json";
    for (auto& url : settings["masterServerAddress"]["platformSpecificUrls"])
      url["url"] = server->base() + "android/MasterServerList.json";
    files["settings/networking/KorvaneGameSettings.json"] = settings.dump(2);
    serverList = kServerList;
  }
  ~BundleSite() {
    server.reset();
    std::error_code ec;
    fs::remove_all(site, ec);
  }

  // The server's address without the closing "/".
  std::string root() const { return server->base().substr(0, server->base().size() - 1); }
  // The container address the built-in options name.
  std::string optionsAddress() const { return server->base() + "options"; }

  // Packs `files` and lays out the site.
  void Publish() {
    bundletest::PackTree(site, files);
    bundletest::WriteTree(site / "out", {{"options/Android", "  " + root() + "\n"},
                                         {"android/MasterServerList.json", serverList}});
  }

  fs::path site;
  std::optional<bundletest::HttpServer> server;
  std::map<std::string, std::string> files;
  std::string serverList;
};

}  // namespace startuptest
