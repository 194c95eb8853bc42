#pragma once
// What a call reports when the master refused it: the answer's text (a message code), or a
// default ("Unknown error") when the answer carries none; RefusalText gives it in the user's
// language.

#include <string>
#include <string_view>

#include "masterserver/net/incomming_message.h"

namespace Vessik::Networking {

inline constexpr const char* UnknownErrorText = "Unknown error";

std::string AnswerText(const IncommingMessagePtr& response, std::string_view defaultText = UnknownErrorText);
std::string RefusalText(const IncommingMessagePtr& response, std::string_view defaultText = UnknownErrorText);

}  // namespace Vessik::Networking
