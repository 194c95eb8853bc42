#pragma once
// The connection the match's master requests go over (MatchMasterOperations::SetConnection,
// else the framework's master connection), for request families kept in files of their own.

#include <memory>

namespace Vessik::Networking {
class IMsgDispatcher;
}

namespace Korvane::MatchMasterOperations {
// Null when there is none or it is not connected.
std::shared_ptr<Vessik::Networking::IMsgDispatcher> ConnectedConnection();
// Whether a request sent over it still waits for the master's answer.
bool AwaitingAnswers();
}  // namespace Korvane::MatchMasterOperations
