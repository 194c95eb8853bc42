#pragma once
// The facade's own files reach its state through this; nothing else includes it.

#include "client/session/korvane_game_manager.h"

namespace Korvane {

struct SessionAccess {
  static KorvaneGameManager::State& Mutable() { return KorvaneGameManager::Mutable(); }
  static bool SendRegistration(KorvaneGameManager::StringMap data,
                               Vessik::MasterServer::HrxAuthClient::SuccessCallbackWithMessage reply) {
    return KorvaneGameManager::SendRegistration(std::move(data), std::move(reply));
  }
};

}  // namespace Korvane
