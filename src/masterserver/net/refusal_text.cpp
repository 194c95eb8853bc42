#include "masterserver/net/refusal_text.h"

#include "masterserver/net/system_terms.h"

namespace Vessik::Networking {

std::string AnswerText(const IncommingMessagePtr& response, std::string_view defaultText) {
  return response && response->HasData() ? response->AsString() : std::string(defaultText);
}

std::string RefusalText(const IncommingMessagePtr& response, std::string_view defaultText) {
  return SystemTerms::Translate(AnswerText(response, defaultText));
}

}  // namespace Vessik::Networking
