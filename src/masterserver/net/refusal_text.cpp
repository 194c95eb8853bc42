#include "masterserver/net/refusal_text.h"

#include "masterserver/net/system_terms.h"

namespace Vessik::Networking {

std::string RefusalText(const IncommingMessagePtr& response) {
  return SystemTerms::Translate(response && response->HasData() ? response->AsString() : std::string(UnknownErrorText));
}

}  // namespace Vessik::Networking
