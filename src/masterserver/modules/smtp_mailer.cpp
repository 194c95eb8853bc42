/*
 * Sends HTML mail over SMTP from one background thread, so callers do not wait for the network.
 * SendMail copies the settings and the mail into a Job and queues it; Run takes jobs in order, and
 * Send composes each message and passes it to libcurl. Failures are collected as text for Update
 * to log, and a caller that gave a callback also gets the outcome through a bound report. One lock
 * guards the queue, the stop flag and the starting of the worker, and another guards the collected
 * errors. Stopping is final and lets the worker finish what is already queued.
 */
#include "masterserver/modules/smtp_mailer.h"

#include <curl/curl.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>

#include "engine/core/main_thread.h"
#include "masterserver/modules/base64.h"

namespace Vessik::MasterServer {
namespace {

void InitCurlOnce() {
  // curl_global_init is not thread-safe, so it runs once before any worker exists.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A CR or LF inside a header value would end that header and turn the rest into a line of its own.
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

bool IsAscii(const std::string& text) {
  // The lambda takes unsigned char because plain char may be signed: the byte 0xC3 would then be
  // negative and pass as ASCII.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; });
}

std::string Base64Of(const std::string& text) {
  return Base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A mailbox address as it may stand between angle brackets.
void CheckAddress(const std::string& address, const char* what) {
  // Only a bare address passes, so "Ann <ann@host>" is refused. MessageId relies on the '@' being
  // present.
  if (address.empty() || address.find('@') == std::string::npos || HasLineBreak(address) ||
      address.find_first_of("<>\", \t") != std::string::npos) {
    throw std::invalid_argument(std::string("not a usable ") + what + " address: '" + address + "'");
  }
}

// Header text: ASCII as it is, anything else as a UTF-8 encoded word.
std::string HeaderText(const std::string& text) {
  if (IsAscii(text)) return text;
  // For example, "é" is the bytes C3 A9 in UTF-8 and becomes =?UTF-8?B?w6k=?=.
  return "=?UTF-8?B?" + Base64Of(text) + "?=";
}

// An ASCII name is quoted so that commas or dots in it are not read as address syntax, with quotes
// and backslashes escaped. An encoded word stays unquoted, because mail readers do not decode one
// inside quotes.
std::string DisplayName(const std::string& name) {
  if (!IsAscii(name)) return HeaderText(name);
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

std::string ToCrlf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // Skips the LF of a CRLF pair, which would otherwise add a second line break. "a\r\nb\nc"
      // thus becomes "a\r\nb\r\nc".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Mail standards limit a line to 998 characters without its CRLF. The input must have passed
// through ToCrlf, since only CRLF is taken as a line end.
bool HasLongLine(const std::string& crlfText) {
  std::size_t start = 0;
  // start may equal the size when the text ends in CRLF: the last line is then empty, the search
  // finds nothing and the loop ends.
  while (start <= crlfText.size()) {
    const auto end = crlfText.find("\r\n", start);
    const auto length = (end == std::string::npos ? crlfText.size() : end) - start;
    if (length > 998) return true;
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return false;
}

std::string RfcDate() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  std::strftime(text, sizeof(text), "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return text;
}

// Writes 12 random bytes as 24 hex digits and appends the sender's domain, '@' included. The
// address must already have passed CheckAddress, or find could give npos and substr would throw.
std::string MessageId(const std::string& from) {
  std::uint8_t random[12];
  if (RAND_bytes(random, sizeof(random)) != 1) throw std::runtime_error("the system's random generator failed");
  static constexpr char digits[] = "0123456789abcdef";
  std::string id;
  for (const auto byte : random) {
    id.push_back(digits[byte >> 4]);
    id.push_back(digits[byte & 0x0f]);
  }
  return "<" + id + from.substr(from.find('@')) + ">";
}

// Read position in a message that it does not own; the string must outlive the transfer.
struct Upload {
  const std::string* data;
  std::size_t position = 0;
};

// libcurl calls this repeatedly until it returns 0. With room for 16384 bytes, a message of 20000
// goes out as 16384, then 3616, then 0, which ends the upload.
std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const std::size_t room = size * count;
  const std::size_t left = upload->data->size() - upload->position;
  const std::size_t n = std::min(room, left);
  std::memcpy(buffer, upload->data->data() + upload->position, n);
  upload->position += n;
  return n;
}

}  // namespace

SmtpMailer::SmtpMailer() { InitCurlOnce(); }

// The worker uses this object's members, so it has to end before they are destroyed.
SmtpMailer::~SmtpMailer() { StopWorker(); }

Networking::WqLogger& SmtpMailer::Logger() { return Networking::LogManager::GetLogger("SmtpMailer"); }

void SmtpMailer::Awake() { SetupSmtpClient(); }

void SmtpMailer::SetupSmtpClient() {
  std::lock_guard lock(queueLock_);
  // Both Awake and SendMail come through here, so a running worker is left alone. After a stop, no
  // new one is started.
  if (worker_.joinable() || stopping_) return;
  worker_ = std::thread([this] { Run(); });
}

void SmtpMailer::OnDestroy() { StopWorker(); }

void SmtpMailer::StopWorker() {
  {
    // The flag is set under the lock so that the worker cannot check it, miss the notification and
    // then sleep forever.
    std::lock_guard lock(queueLock_);
    stopping_ = true;
  }
  queueChanged_.notify_all();
  // Joins without holding the lock, because the worker needs it to drain the queue. Mails still
  // waiting are sent first, so this can block for up to the transfer timeout for each of them. A
  // thread cannot join itself, hence the id check; a repeated call finds nothing to join.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

bool SmtpMailer::SendMail(const std::string& to, const std::string& subject, const std::string& body) {
  return SendMail(to, subject, body, nullptr);
}

bool SmtpMailer::SendMail(const std::string& to, const std::string& subject, const std::string& body,
                          SendCallback onSent) {
  // The job carries its own copy of the settings, so the worker never reads fields that the
  // caller's thread may be changing.
  Job job{SmtpHost, SmtpPort, SmtpUsername, SmtpPassword, EmailFrom, SenderDisplayName, SmtpCaFile,
          to,       subject,  body,         nullptr,          nullptr};
  if (onSent) {
    // The worker belongs to no world: the outcome is reported working for the world of the
    // thread that handed the mail over, so that what the callback posts reaches it.
    job.outcome = std::make_shared<Outcome>();
    job.report = engine::MainThread::Bind([onSent = std::move(onSent), outcome = job.outcome] {
      onSent(outcome->sent, outcome->error);
    });
  }
  SetupSmtpClient();
  {
    std::lock_guard lock(queueLock_);
    // A negative limit counts as 0, which refuses every mail; cast directly, it would become a
    // huge number. The mail being sent has already left the queue and does not count. On false the
    // callback is not called, and true means queued, not delivered.
    if (stopping_ || queue_.size() >= static_cast<std::size_t>(std::max(0, MailQueueLimit))) return false;
    queue_.push_back(std::move(job));
  }
  queueChanged_.notify_one();
  return true;
}

// Logging happens here, on the thread that calls Update, rather than on the worker.
void SmtpMailer::Update() {
  std::lock_guard lock(sendMailExceptionsLock_);
  if (_sendMailExceptions.empty()) return;
  for (const auto& error : _sendMailExceptions) Logger().Error(error);
  _sendMailExceptions.clear();
}

void SmtpMailer::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(queueLock_);
      queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and everything queued went out
      // The job is moved out so that the lock is free during the transfer and SendMail can keep
      // queueing.
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    std::optional<std::string> error;
    // ComposeMessage throws on bad addresses or headers. An exception leaving the thread function
    // would terminate the process, so it becomes this mail's error.
    try {
      error = Send(job);
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (error) {
      std::lock_guard lock(sendMailExceptionsLock_);
      _sendMailExceptions.push_back("Mail to " + job.to + " was not sent: " + *error);
    }
    if (job.report) {
      // Both fields must be filled before report() is called, since the callback reads them.
      job.outcome->sent = !error;
      job.outcome->error = error;
      job.report();
    }
  }
}

std::string SmtpMailer::ComposeMessage(const std::string& from, const std::string& displayName,
                                       const std::string& to, const std::string& subject, const std::string& body) {
  CheckAddress(from, "sender");
  CheckAddress(to, "recipient");
  if (HasLineBreak(subject) || HasLineBreak(displayName)) {
    throw std::invalid_argument("a mail's subject and sender name must be one line");
  }
  const std::string text = ToCrlf(body);
  // A body goes out unencoded only if it is pure ASCII with no line over the limit. One accented
  // letter or a line of 999 characters switches the whole body to base64.
  const bool plain = IsAscii(text) && !HasLongLine(text);
  std::string message;
  message += "Date: " + RfcDate() + "\r\n";
  message += "From: " + (displayName.empty() ? "" : DisplayName(displayName) + " ") + "<" + from + ">\r\n";
  message += "To: <" + to + ">\r\n";
  message += "Subject: " + HeaderText(subject) + "\r\n";
  message += "Message-ID: " + MessageId(from) + "\r\n";
  message += "MIME-Version: 1.0\r\n";
  message += "Content-Type: text/html; charset=UTF-8\r\n";
  message += std::string("Content-Transfer-Encoding: ") + (plain ? "7bit" : "base64") + "\r\n";
  message += "X-Priority: 1\r\n";
  message += "Importance: high\r\n";
  // The empty line ends the headers; everything after it is body.
  message += "\r\n";
  if (plain) {
    message += text;
  } else {
    const std::string encoded = Base64Of(body);
    // Cuts the base64 text into lines of at most 76 characters, the MIME limit: 200 characters
    // become lines of 76, 76 and 48.
    for (std::size_t i = 0; i < encoded.size(); i += 76) message += encoded.substr(i, 76) + "\r\n";
  }
  if (message.size() < 2 || message.compare(message.size() - 2, 2, "\r\n") != 0) message += "\r\n";
  return message;
}

// An empty result means success; otherwise it holds the reason for the log and the callback.
std::optional<std::string> SmtpMailer::Send(const Job& job) {
  if (job.host.empty()) return "no SMTP host is set";
  if (job.port < 1 || job.port > 65535) return "the SMTP port " + std::to_string(job.port) + " is out of range";
  // Composed before any libcurl object exists, so an exception from here leaves nothing to free.
  const std::string message = ComposeMessage(job.from, job.displayName, job.to, job.subject, job.body);

  CURL* curl = curl_easy_init();
  if (!curl) return "libcurl could not make a handle";
  const bool ipv6 = job.host.find(':') != std::string::npos;
  const std::string url =
      "smtp://" + (ipv6 ? "[" + job.host + "]" : job.host) + ":" + std::to_string(job.port);
  const std::string mailFrom = "<" + job.from + ">";
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + job.to + ">").c_str());
  Upload upload{&message};
  char errorText[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
  // STARTTLS or nothing: credentials and codes never travel in clear.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 makes libcurl require that the certificate names this host, on top of the check of
  // its chain above.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!job.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, job.caFile.c_str());
  // Without a user name, no login data is given to libcurl.
  if (!job.username.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, job.username.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, job.password.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);
  // libcurl stores only the pointers to upload, the recipient list and the error buffer, so all
  // three must stay valid until the transfer is over.
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  // Keeps libcurl from using signals for its timeouts, which is unsafe in a process with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
  // Limits the whole transfer to 120 seconds, connecting included, so a stalled server cannot hold
  // up the queue indefinitely.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

  const CURLcode result = curl_easy_perform(curl);
  curl_slist_free_all(recipients);
  curl_easy_cleanup(curl);
  if (result == CURLE_OK) return std::nullopt;
  std::string reason = curl_easy_strerror(result);
  // The buffer was zeroed at the start, so it is still empty when libcurl had no further detail to
  // add.
  if (errorText[0] != '\0') reason += std::string(": ") + errorText;
  return reason;
}

}  // namespace Vessik::MasterServer

KORVANE_DEFINE_TYPE(Vessik::MasterServer::SmtpMailer)
