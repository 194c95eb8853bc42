#pragma once
// The master's outgoing mail service: the scene component the accounts module sends its
// password-reset codes through. This base sends nothing; SmtpMailer does.

#include <functional>
#include <optional>
#include <string>

#include "engine/core/behaviour.h"

namespace Vessik::MasterServer {

class Mailer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Mailer, engine::Behaviour, "Vessik.MasterServer.Mailer")

 public:
  // Called once with the outcome of one mail: sent, or the reason it was not.
  using SendCallback = std::function<void(bool sent, const std::optional<std::string>& error)>;

  static constexpr const char* NotOverriddenError = "SendMail method needs to be overriden";

  // Starts sending and answers whether the mail was taken; its outcome reaches only the
  // log. The base throws std::logic_error.
  virtual bool SendMail(const std::string& to, const std::string& subject, const std::string& body);
  // The same, and `onSent` learns the outcome (see the implementation for its thread). A
  // caller whose answer depends on the mail arriving uses this one.
  virtual bool SendMail(const std::string& to, const std::string& subject, const std::string& body,
                        SendCallback onSent);
};

}  // namespace Vessik::MasterServer
