#pragma once
// The game's own operation codes as the master names them, and the message codes its refusals
// carry.

#include <cstdint>

#include "playerdata/korvane_op_code.h"

namespace Korvane::GameOps {

// One table of codes serves both ends of the connection.
namespace KorvaneOpCode = ::Korvane::KorvaneOpCode;

namespace GameOpsMsg {
inline constexpr const char* InvalidMessage = "IM";
inline constexpr const char* NotPermitted = "NP";
inline constexpr const char* PleaseTryAgainLater = "PTAL";
inline constexpr const char* InvalidOperation = "IO";
inline constexpr const char* InvalidRequest = "IR";
inline constexpr const char* NotAvailable = "NAV";
inline constexpr const char* NotAffordable = "NAFF";
inline constexpr const char* NoRankingData = "NRD";
inline constexpr const char* InternalServerError = "ISE";
inline constexpr const char* YouMustSigninFirst = "YMSF";
inline constexpr const char* AccountIsTransferred = "AccountIsTransferred";
}  // namespace GameOpsMsg

}  // namespace Korvane::GameOps
