#pragma once
// Sends mail over SMTP with libcurl: STARTTLS is required and the server's certificate is
// checked against the system's trusted authorities (or SmtpCaFile), then the credentials
// are sent. Mails go out one at a time on a worker thread of the mailer's own, so SendMail
// returns at once on any thread.
//
// Threads: SendMail may be called from any thread. The completion callback runs on the
// worker thread, working for the world of the thread that called SendMail (so what it posts
// with engine::MainThread::Post reaches that world).
// Failed sends are also queued, under the list's lock, for the main thread, which logs them
// at error level on the next frame (Update). Mails still queued when the component is
// destroyed are sent before it goes.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "masterserver/modules/mailer.h"
#include "masterserver/net/logging.h"

namespace Vessik::MasterServer {

class SmtpMailer : public Mailer {
  KORVANE_DECLARE_TYPE(SmtpMailer, Mailer, "Vessik.MasterServer.SmtpMailer")

 public:
  SmtpMailer();
  ~SmtpMailer() override;

  // Deployment settings; read when a mail is handed over, so changing them affects the
  // mails sent afterwards.
  std::string SmtpHost;
  std::int32_t SmtpPort = 587;
  std::string SmtpUsername;
  // Comes with the deployment's settings, never from the scene.
  std::string SmtpPassword;
  std::string EmailFrom;
  std::string SenderDisplayName = "Awesome Game";
  // A PEM file of the authorities to trust instead of the system's; empty for the system's.
  std::string SmtpCaFile;
  // Mails waiting to be sent at most; SendMail refuses more (a slow or unreachable SMTP
  // server must not let requests pile mails up in memory).
  std::int32_t MailQueueLimit = 100;

  static void DeclareFields(engine::Fields<SmtpMailer>& f) {
    f.Field("SmtpHost", &SmtpMailer::SmtpHost)
        .Field("SmtpPort", &SmtpMailer::SmtpPort)
        .Field("SmtpUsername", &SmtpMailer::SmtpUsername)
        .Field("EmailFrom", &SmtpMailer::EmailFrom)
        .Field("SenderDisplayName", &SmtpMailer::SenderDisplayName)
        .Field("SmtpCaFile", &SmtpMailer::SmtpCaFile)
        .Field("MailQueueLimit", &SmtpMailer::MailQueueLimit);
  }

  // A mail from EmailFrom (shown as SenderDisplayName) to `to`, the body as HTML, marked
  // high priority. Returns true once the mail is queued, false when MailQueueLimit mails
  // are already waiting (or the mailer is shutting down); a refused mail is not reported to
  // `onSent`.
  bool SendMail(const std::string& to, const std::string& subject, const std::string& body) override;
  bool SendMail(const std::string& to, const std::string& subject, const std::string& body,
                SendCallback onSent) override;

  // The whole message as it goes over the wire after DATA (CRLF line ends, before dot
  // stuffing). Throws std::invalid_argument for an address or text that could break the
  // header.
  static std::string ComposeMessage(const std::string& from, const std::string& displayName, const std::string& to,
                                    const std::string& subject, const std::string& body);

 protected:
  void Awake() override;
  // Logs the send errors gathered since the last frame.
  void Update() override;
  void OnDestroy() override;

  // Starts the worker that sends the queued mails (once).
  virtual void SetupSmtpClient();

 private:
  struct Outcome {
    bool sent = false;
    std::optional<std::string> error;
  };
  struct Job {
    std::string host;
    std::int32_t port;
    std::string username;
    std::string password;
    std::string from;
    std::string displayName;
    std::string caFile;
    std::string to;
    std::string subject;
    std::string body;
    // Set by the worker before it calls `report`, the caller's callback bound to its world.
    std::shared_ptr<Outcome> outcome;
    std::function<void()> report;
  };

  // The framework logger named after the class, looked up on each use (main thread).
  static Networking::WqLogger& Logger();

  void Run();
  void StopWorker();
  // Empty when the mail went; otherwise why not.
  static std::optional<std::string> Send(const Job& job);

  std::mutex sendMailExceptionsLock_;
  std::vector<std::string> _sendMailExceptions;

  std::mutex queueLock_;
  std::condition_variable queueChanged_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace Vessik::MasterServer
