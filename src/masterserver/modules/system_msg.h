#pragma once
// The master reads the short message codes from the table the client shares.

#include "foundation/system_msg.h"

namespace Vessik::MasterServer {
namespace SystemMsg = ::SystemMsg;
}  // namespace Vessik::MasterServer
