#pragma once
// A mailer that keeps every mail instead of sending it, so a test can read the code a mail
// carries; the test decides whether sending works. Mails arrive on the accounts fiber; a
// test reads them once the request that sent them has been answered.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "masterserver/modules/mailer.h"

namespace Vessik::MasterServer::Testing {

class MailSink : public Mailer {
  KORVANE_DECLARE_TYPE(MailSink, Mailer, "Tests.MailSink")

 public:
  struct Mail {
    std::string to, subject, body;
  };

  using Mailer::SendMail;
  bool SendMail(const std::string& to, const std::string& subject, const std::string& body,
                SendCallback onSent) override {
    if (full) return false;
    {
      std::lock_guard guard(lock_);
      mails_.push_back({to, subject, body});
    }
    if (onSent) onSent(works, works ? std::nullopt : std::optional<std::string>("refused"));
    return true;
  }

  // Whether a mail taken in reports that it was sent.
  std::atomic<bool> works{true};
  // Refuses at once, as a mailer whose queue is full does.
  std::atomic<bool> full{false};

  std::vector<Mail> Mails() const {
    std::lock_guard guard(lock_);
    return mails_;
  }

  // The bold text that follows `label` in the last mail: the code it carries. Empty when
  // there is no mail or no such text.
  std::string CodeAfter(const std::string& label) const {
    std::lock_guard guard(lock_);
    if (mails_.empty()) return {};
    const std::string& body = mails_.back().body;
    const std::string start = label + "<b>";
    const auto at = body.find(start);
    if (at == std::string::npos) return {};
    const auto from = at + start.size();
    const auto end = body.find("</b>", from);
    return end == std::string::npos ? std::string() : body.substr(from, end - from);
  }

 private:
  mutable std::mutex lock_;
  std::vector<Mail> mails_;
};

}  // namespace Vessik::MasterServer::Testing
