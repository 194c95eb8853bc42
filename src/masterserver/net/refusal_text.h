#pragma once
// What a client-side call reports when the master refused it: the answer's text (a message
// code) in the user's language, or "Unknown error" when the answer carries no text.

#include <string>

#include "masterserver/net/incomming_message.h"

namespace Vessik::Networking {

inline constexpr const char* UnknownErrorText = "Unknown error";

std::string RefusalText(const IncommingMessagePtr& response);

}  // namespace Vessik::Networking
