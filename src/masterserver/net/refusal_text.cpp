/*
 * Turns a master's answer into what the caller reports: AnswerText picks the text, RefusalText
 * translates it, Refusal decides whether there is anything to refuse, and ReportingTo wraps that
 * check as a response handler.
 */
#include "masterserver/net/refusal_text.h"

#include <utility>

#include "masterserver/net/system_terms.h"

namespace Vessik::Networking {

std::string AnswerText(const IncommingMessagePtr& response, std::string_view defaultText) {
  return response && response->HasData() ? response->AsString() : std::string(defaultText);
}

std::string RefusalText(const IncommingMessagePtr& response, std::string_view defaultText) {
  return SystemTerms::Translate(AnswerText(response, defaultText));
}

std::optional<std::string> Refusal(ResponseStatus status, const IncommingMessagePtr& response, AnswerBody body,
                                   std::string_view defaultText) {
  // A Success with a null response still counts as a refusal when the body is Required, and it
  // then carries the translated default text.
  if (status == ResponseStatus::Success && (response || body == AnswerBody::Optional)) return std::nullopt;
  return RefusalText(response, defaultText);
}

ResponseCallback ReportingTo(SuccessCallback callback, std::string defaultText) {
  // The handler owns both values, so it does not depend on the caller's variables when it runs.
  return [callback = std::move(callback), defaultText = std::move(defaultText)](ResponseStatus status,
                                                                                const IncommingMessagePtr& response) {
    if (!callback) return;
    if (auto refusal = Refusal(status, response, AnswerBody::Optional, defaultText)) {
      callback(false, *refusal);
    } else {
      callback(true, std::nullopt);
    }
  };
}

}  // namespace Vessik::Networking
