/*
 * Both overloads of this base throw std::logic_error with the same text, so a subclass has to
 * override whichever overload its callers use.
 */
#include "masterserver/modules/mailer.h"

#include <stdexcept>

namespace Vessik::MasterServer {

bool Mailer::SendMail(const std::string&, const std::string&, const std::string&) {
  throw std::logic_error(NotOverriddenError);
}

bool Mailer::SendMail(const std::string&, const std::string&, const std::string&, SendCallback) {
  throw std::logic_error(NotOverriddenError);
}

}  // namespace Vessik::MasterServer

KORVANE_DEFINE_TYPE(Vessik::MasterServer::Mailer)
