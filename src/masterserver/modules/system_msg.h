#pragma once
// The short message codes that the master's handlers answer with and the client translates.
// Only the codes the master modules in this folder use so far.

#include <string_view>

namespace Vessik::MasterServer::SystemMsg {

inline constexpr std::string_view InvalidRequest = "IR";
inline constexpr std::string_view InternalServerError = "ISE";
inline constexpr std::string_view AccountNotFound = "ANF";
inline constexpr std::string_view UserIDIsAlreadyRegistered = "UIAR";
inline constexpr std::string_view UsernameIsAlreadyRegistered = "UNAR";
inline constexpr std::string_view EmailIsAlreadyRegistered = "EAR";
inline constexpr std::string_view AccountIsAlreadyRegistered = "GAAR";

}  // namespace Vessik::MasterServer::SystemMsg
