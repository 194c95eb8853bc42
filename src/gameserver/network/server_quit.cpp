/*
 * Logs the reason, raises a per-world flag and then asks the application to quit. The flag goes up
 * before Quit, so whatever runs from there on already sees Failed return true.
 */
#include "gameserver/network/server_quit.h"

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"

namespace Korvane {
namespace {

engine::WorldLocal<bool> failed;

}  // namespace

void ServerQuit::Fail(std::string_view reason) {
  engine::Debug::LogError(reason);
  failed.Get() = true;
  engine::Application::Quit();
}

bool ServerQuit::Failed() { return failed.Get(); }

}  // namespace Korvane
