#pragma once
// What a call reports when the master refused it: the answer's text (a message code), or a
// default ("Unknown error") when the answer carries none; RefusalText gives it in the user's
// language. Refusal and ReportingTo hold the one check every API client makes of an answer
// before it uses it.

#include <optional>
#include <string>
#include <string_view>

#include "masterserver/net/incomming_message.h"
#include "masterserver/net/success_callback.h"

namespace Vessik::Networking {

inline constexpr const char* UnknownErrorText = "Unknown error";

std::string AnswerText(const IncommingMessagePtr& response, std::string_view defaultText = UnknownErrorText);
std::string RefusalText(const IncommingMessagePtr& response, std::string_view defaultText = UnknownErrorText);

// Whether a call reads a body from a successful answer.
enum class AnswerBody { Required, Optional };

// Empty for an answer the call can use: a Success, with a body where the call reads one.
// Otherwise the refusal to pass on, as RefusalText gives it.
std::optional<std::string> Refusal(ResponseStatus status, const IncommingMessagePtr& response,
                                   AnswerBody body = AnswerBody::Required,
                                   std::string_view defaultText = UnknownErrorText);

// An answer handler for a call that only succeeds or fails: true on Success, else false and
// the refusal. An empty callback hears nothing.
ResponseCallback ReportingTo(SuccessCallback callback, std::string defaultText = UnknownErrorText);

}  // namespace Vessik::Networking
