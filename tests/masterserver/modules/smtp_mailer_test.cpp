// SmtpMailer against an SMTP server of the test's own on loopback: STARTTLS with a
// certificate made here, AUTH PLAIN and LOGIN, and the mail captured so the test can read
// the reset code out of it.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/docdb/test_backends.h"
#include "masterserver/modules/auth_db_mongo.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/base64.h"
#include "masterserver/modules/smtp_mailer.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/modules/testing/test_certificates.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/log_capture.h"

namespace {

using namespace Vessik::MasterServer;

// A guard against a send that never finishes, not a measure of speed.
constexpr auto kGiveUp = std::chrono::seconds(60);

// --- certificates -----------------------------------------------------------------------

using Identity = Testing::TestIdentity;

Identity MakeIdentity(const char* commonName, const Identity* issuer) { return Testing::MakeTestIdentity(commonName, issuer); }

// Used for the CA certificates, which the mailer reads from a file. The server's identity stays in
// memory and goes straight into the sink's TLS context.
void WritePem(const Identity& id, const std::filesystem::path& file) { Testing::WriteCertificatePem(id, file); }

// --- the sink ---------------------------------------------------------------------------

struct SinkOptions {
  // Announced as it stands in the EHLO reply. It does not limit what Serve accepts: both
  // mechanisms are handled whichever is listed.
  std::string authMechanisms = "PLAIN LOGIN";
  // When false, STARTTLS is neither announced nor accepted; a client that sends it anyway gets a
  // 502.
  bool offerStartTls = true;
  bool refuseRecipients = false;
};

// Filled step by step during one connection: login first, then sender and recipients, then the
// text. A copy is stored once the DATA block has been read.
struct CapturedMail {
  std::string mailFrom;
  std::vector<std::string> recipients;
  // Headers and body as the client meant them: doubled leading dots are undone and lines end in
  // CRLF.
  std::string data;
  std::string authMechanism, user, password;
  bool overTls = false;
};

// A small SMTP server that runs on its own thread and serves one connection at a time. The
// constructor is already listening when it returns, so a test can use Port() at once. The captured
// mails and logins are shared between the sink's thread and the test's, and both sides go through
// mutex_.
class SmtpSink {
 public:
  SmtpSink(const Identity& server, SinkOptions options) : options_(std::move(options)) {
    context_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context_, server.cert.get());
    SSL_CTX_use_PrivateKey(context_, server.key.get());
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is left at zero, so the system picks a free one and sinks do not clash with each
    // other or with other programs. getsockname below reads back which port it was.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The order matters: listen needs the bound socket, and getsockname overwrites the address
    // with the port chosen by bind.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      // The fatal ASSERT macros return from the function and cannot be used in a constructor, so
      // the failure is only recorded here.
      ADD_FAILURE() << "the sink could not listen";
    }
    port_ = ntohs(address.sin_port);
    // Started last, because the thread uses the context and the listener at once.
    thread_ = std::thread([this] { AcceptLoop(); });
  }
  ~SmtpSink() {
    // The thread blocks in accept with no timeout. Without this call it would not return and the
    // join below would wait forever.
    shutdown(listener_, SHUT_RDWR);  // wakes accept
    // A connection still being served runs to its end first. The listener and the context may be
    // released only after this, since the thread uses both.
    thread_.join();
    close(listener_);
    SSL_CTX_free(context_);
  }

  int Port() const { return port_; }
  std::vector<CapturedMail> Mails() {
    // The result is a copy made under the lock, so a test can go through it while the sink's
    // thread adds more.
    std::lock_guard lock(mutex_);
    return mails_;
  }
  // Credentials the sink was given, whatever became of the mail.
  std::vector<std::string> Logins() {
    std::lock_guard lock(mutex_);
    return logins_;
  }

 private:
  // One client's stream. Both reading and writing switch to TLS as soon as ssl is set, so the code
  // in Serve is the same before and after STARTTLS. AcceptLoop closes the descriptor and frees the
  // TLS object.
  struct Connection {
    int fd;
    SSL* ssl = nullptr;
    std::string buffer;

    // Returns the next line without its CRLF. One read may bring several lines or part of one, so
    // what is left stays in the buffer: with "A\r\nB\r\n" the line is "A", three characters are
    // erased and "B\r\n" waits for the next call.
    bool ReadLine(std::string& line) {
      for (;;) {
        const auto end = buffer.find("\r\n");
        if (end != std::string::npos) {
          line = buffer.substr(0, end);
          buffer.erase(0, end + 2);
          return true;
        }
        char chunk[4096];
        const int n = ssl ? SSL_read(ssl, chunk, sizeof(chunk)) : static_cast<int>(recv(fd, chunk, sizeof(chunk), 0));
        // A closed connection, an error and the receive timeout all end up here, and an unfinished
        // line is dropped. Callers take false as the end of the conversation.
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
      }
    }
    void Write(const std::string& text) {
      if (ssl) {
        SSL_write(ssl, text.data(), static_cast<int>(text.size()));
      } else {
        // Without the flag, writing to a client that has already gone would raise SIGPIPE and end
        // the whole test process.
        send(fd, text.data(), text.size(), MSG_NOSIGNAL);
      }
    }
  };

  void AcceptLoop() {
    for (;;) {
      const int fd = accept(listener_, nullptr, nullptr);
      // Reached when the destructor shuts the listener down.
      if (fd < 0) return;
      timeval timeout{20, 0};  // a stuck client cannot hold the test forever
      // After 20 seconds without data recv fails, ReadLine returns false and Serve gives up the
      // connection, which also lets the destructor's join finish.
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
      Connection connection{fd, nullptr, {}};
      Serve(connection);
      // Serve may return at any point of the conversation, also after a failed handshake, so the
      // cleanup is done here and not in its branches.
      if (connection.ssl) {
        SSL_shutdown(connection.ssl);
        SSL_free(connection.ssl);
      }
      close(fd);
    }
  }

  static std::string Decode(const std::string& base64) {
    const auto bytes = Base64Decode(base64);
    // Bad base64 becomes a visible marker, so a wrong credential shows up in the test's comparison
    // instead of stopping the sink.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<bad base64>");
  }

  // Runs one conversation as a loop over command lines until QUIT, a failed handshake or the end
  // of the stream. The order of commands is not enforced; tests check the outcome through the
  // captured mail.
  void Serve(Connection& c) {
    CapturedMail mail;
    // In SMTP the server speaks first; a client sends nothing before this greeting.
    c.Write("220 sink ESMTP ready\r\n");
    std::string line;
    while (c.ReadLine(line)) {
      // SMTP commands ignore case, so they are matched on an upper-case copy. Arguments are cut
      // from the original line, because base64 and the addresses compared by the tests must keep
      // their case.
      const std::string upper = [&] {
        std::string u = line;
        // toupper is undefined for negative values, which a plain char can hold for bytes above
        // 127.
        for (auto& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return u;
      }();
      if (upper.rfind("EHLO", 0) == 0) {
        // A hyphen after the code means that more lines follow, a space marks the last one. The
        // 8BITMIME line is therefore sent at the end, whichever options come before it.
        std::string reply = "250-sink\r\n";
        // STARTTLS is listed before the switch to TLS and AUTH after it, so a client has to send
        // EHLO again over TLS to learn the login mechanisms.
        if (!c.ssl && options_.offerStartTls) reply += "250-STARTTLS\r\n";
        if (c.ssl) reply += "250-AUTH " + options_.authMechanisms + "\r\n";
        c.Write(reply + "250 8BITMIME\r\n");
      } else if (upper == "STARTTLS" && !c.ssl && options_.offerStartTls) {
        // This reply still goes out in plain text; the client starts its handshake after reading
        // it.
        c.Write("220 go ahead\r\n");
        c.ssl = SSL_new(context_);
        SSL_set_fd(c.ssl, c.fd);
        // AcceptLoop frees the TLS object in this case too, since ssl is already set.
        if (SSL_accept(c.ssl) != 1) return;  // the client refused our certificate
        // Bytes that arrived in plain text must not be read as commands of the encrypted session.
        c.buffer.clear();
      } else if (upper.rfind("AUTH PLAIN", 0) == 0) {
        // "AUTH PLAIN " is 11 characters, and whatever follows is the response sent along with the
        // command. A client may also send the bare command and wait for the 334 challenge, which
        // the next branch covers.
        std::string response = line.size() > 11 ? line.substr(11) : "";
        if (response.empty()) {
          c.Write("334 \r\n");
          if (!c.ReadLine(response)) return;
        }
        const std::string plain = Decode(response);  // authzid \0 user \0 password
        // For "\0bob\0pw" the zeros are at 0 and 4: the user is the 3 characters from 1 and the
        // password starts at 5.
        const auto first = plain.find('\0');
        const auto second = plain.find('\0', first + 1);
        mail.authMechanism = "PLAIN";
        mail.user = plain.substr(first + 1, second - first - 1);
        mail.password = plain.substr(second + 1);
        // Recorded before the reply, so the login is kept even if the mail later fails.
        RecordLogin(mail);
        c.Write("235 accepted\r\n");
      } else if (upper.rfind("AUTH LOGIN", 0) == 0) {
        // As with PLAIN, the first value may come with the command. If it does, the first prompt
        // is skipped and the password is asked for at once.
        std::string user = line.size() > 11 ? line.substr(11) : "";
        if (user.empty()) {
          c.Write("334 VXNlcm5hbWU6\r\n");
          if (!c.ReadLine(user)) return;
        }
        c.Write("334 UGFzc3dvcmQ6\r\n");
        std::string password;
        if (!c.ReadLine(password)) return;
        mail.authMechanism = "LOGIN";
        mail.user = Decode(user);
        mail.password = Decode(password);
        RecordLogin(mail);
        c.Write("235 accepted\r\n");
      } else if (upper.rfind("MAIL FROM:", 0) == 0) {
        // Keeps everything after the 10 characters of "MAIL FROM:", including parameters a client
        // adds after the address.
        mail.mailFrom = line.substr(10);
        c.Write("250 ok\r\n");
      } else if (upper.rfind("RCPT TO:", 0) == 0) {
        if (options_.refuseRecipients) {
          // The mail is refused but the connection stays open, so the client can still end it with
          // QUIT.
          c.Write("550 5.1.1 no such user here\r\n");
        } else {
          mail.recipients.push_back(line.substr(8));
          c.Write("250 ok\r\n");
        }
      } else if (upper == "DATA") {
        c.Write("354 end with a dot\r\n");
        std::string data;
        // A line holding a single dot ends the message. The shared line variable is reused, so the
        // command that started this branch is gone afterwards; upper still has it.
        while (c.ReadLine(line) && line != ".") {
          // A client doubles a dot at the start of a line so that it is not taken for the end.
          // Removing one restores the text: ".." becomes "." and "...two" becomes "..two".
          if (line.rfind("..", 0) == 0) line.erase(0, 1);
          data += line + "\r\n";
        }
        mail.data = data;
        mail.overTls = c.ssl != nullptr;
        {
          // The mail is stored before the 250 is sent, so a test that has seen a successful send
          // will find it in Mails(). The inner block releases the lock before the network write.
          std::lock_guard lock(mutex_);
          mails_.push_back(mail);
        }
        c.Write("250 queued\r\n");
      } else if (upper == "QUIT") {
        c.Write("221 bye\r\n");
        return;
      } else if (upper == "RSET" || upper == "NOOP") {
        c.Write("250 ok\r\n");
      } else {
        // Clients may try commands the sink does not know; an error reply lets them carry on or
        // give up, where silence would leave them waiting.
        c.Write("502 not here\r\n");
      }
    }
  }

  void RecordLogin(const CapturedMail& mail) {
    std::lock_guard lock(mutex_);
    logins_.push_back(mail.user + ":" + mail.password);
  }

  SinkOptions options_;
  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  // Started in the constructor's body and not in its initialiser list, so the mutex and the lists
  // declared below exist before the thread can touch them.
  std::thread thread_;
  std::mutex mutex_;
  std::vector<CapturedMail> mails_;
  std::vector<std::string> logins_;
};

// --- fixture ----------------------------------------------------------------------------

struct SendResult {
  bool sent = false;
  std::optional<std::string> error;
};

class SmtpMailerTest : public ::testing::Test {
 protected:
  // server_ is signed with ca_, so ca_ must be made first. Members are initialised in the order of
  // their declaration, which puts ca_ and otherCa_ before server_.
  SmtpMailerTest()
      : ca_(MakeIdentity("Korvane Test CA", nullptr)),
        otherCa_(MakeIdentity("Some Other CA", nullptr)),
        server_(MakeIdentity("127.0.0.1", &ca_)) {
    WritePem(ca_, dir_.Path() / "ca.pem");
    WritePem(otherCa_, dir_.Path() / "other-ca.pem");
  }

  // Sets up a mailer that fits the sink: the host equals the name in the server's certificate, and
  // by default the trusted CA is the one that signed it. Passing the other CA file makes the same
  // server untrusted.
  SmtpMailer* MakeMailer(const SmtpSink& sink, const std::string& caFile = "ca.pem") {
    auto* object = engine::GameObject::Create("Mail");
    auto* mailer = object->AddComponent<SmtpMailer>();
    mailer->SmtpHost = "127.0.0.1";
    mailer->SmtpPort = sink.Port();
    mailer->SmtpUsername = "mailer@game.test";
    mailer->SmtpPassword = "s3cret pass";
    mailer->EmailFrom = "noreply@game.test";
    mailer->SmtpCaFile = (dir_.Path() / caFile).string();
    return mailer;
  }

  // Turns the mailer's callback into a blocking call. It waits for the outcome without stepping a
  // frame, so the callback must come from the mailer's own thread.
  static SendResult Send(SmtpMailer& mailer, const std::string& to, const std::string& subject,
                         const std::string& body) {
    // The promise is shared for two reasons: std::function needs a copyable callable while a
    // promise can only be moved, and a callback that comes after the timeout must still find it
    // alive.
    auto promise = std::make_shared<std::promise<SendResult>>();
    auto future = promise->get_future();
    const bool queued = mailer.SendMail(to, subject, body, [promise](bool sent, const std::optional<std::string>& error) {
      promise->set_value({sent, error});
    });
    EXPECT_TRUE(queued);
    if (future.wait_for(kGiveUp) != std::future_status::ready) {
      ADD_FAILURE() << "the send did not finish";
      // Calling get() here would block with no limit, so a result that counts as a failure is
      // returned instead.
      return {false, "did not finish"};
    }
    return future.get();
  }

  docdb_test::TempDir dir_;
  engine::testing::Driver driver_;
  Identity ca_, otherCa_, server_;
};

// {0} takes the user name and {1} the code. The delivery test finds the code again by the words in
// front of it.
constexpr char kResetBody[] =
    "<h1>Password Reset Code</h1><p>Your username is: <b>{0}</b> </p><p>Your password reset code is: <b>{1}</b> </p>";

std::string Format(std::string text, const std::string& zero, const std::string& one) {
  // Replaces the first occurrence, 3 characters long. Both placeholders must be in the text: find
  // would return npos otherwise and replace would throw std::out_of_range.
  text.replace(text.find("{0}"), 3, zero);
  text.replace(text.find("{1}"), 3, one);
  return text;
}

// --- delivery ---------------------------------------------------------------------------

TEST_F(SmtpMailerTest, ResetCodeArrivesOverStartTlsWithEitherLogin) {
  auto store = std::make_unique<AuthDbMongo>(DocDb::OpenSqliteDatabase(dir_.Path() / "accounts.sqlite3"));
  auto account = store->CreateAccountObject();
  account->SetUsername("alice");
  account->SetLoginID("alice01");
  account->SetEmail("alice@example.com");
  store->InsertNewNormalAccount(*account, nullptr);

  // The sink announces a single mechanism per round, so the mailer has to pick that one. Each
  // round has its own sink, which is why exactly one mail is expected below.
  for (const std::string mechanism : {"PLAIN", "LOGIN"}) {
    SCOPED_TRACE(mechanism);
    SmtpSink sink(server_, {.authMechanisms = mechanism});
    auto* mailer = MakeMailer(sink);
    // The codes differ, so the second round cannot pass with the code stored in the first.
    const std::string code = mechanism == "PLAIN" ? "3fa9" : "07c1";
    store->SavePasswordResetCode(*account, code, nullptr);

    const auto result = Send(*mailer, "alice@example.com", "Password Reset", Format(kResetBody, "alice01", code));
    ASSERT_TRUE(result.sent) << result.error.value_or("");
    EXPECT_FALSE(result.error);

    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    const auto& mail = mails[0];
    EXPECT_TRUE(mail.overTls);
    EXPECT_EQ(mail.authMechanism, mechanism);
    EXPECT_EQ(mail.user, "mailer@game.test");
    EXPECT_EQ(mail.password, "s3cret pass");
    // Compared as a prefix, because the captured text may carry parameters after the address.
    EXPECT_EQ(mail.mailFrom.find("<noreply@game.test>"), 0u) << mail.mailFrom;
    ASSERT_EQ(mail.recipients.size(), 1u);
    EXPECT_EQ(mail.recipients[0], "<alice@example.com>");
    // The fixture sets no display name, so this is the mailer's default.
    EXPECT_NE(mail.data.find("From: \"Awesome Game\" <noreply@game.test>\r\n"), std::string::npos) << mail.data;
    EXPECT_NE(mail.data.find("To: <alice@example.com>\r\n"), std::string::npos);
    EXPECT_NE(mail.data.find("Subject: Password Reset\r\n"), std::string::npos);
    EXPECT_NE(mail.data.find("Content-Type: text/html; charset=UTF-8\r\n"), std::string::npos);
    EXPECT_NE(mail.data.find("X-Priority: 1\r\n"), std::string::npos);

    std::smatch match;
    // Works on the raw message, so the body must arrive as readable text and not in a transfer
    // encoding such as base64.
    ASSERT_TRUE(std::regex_search(mail.data, match, std::regex("reset code is: <b>([0-9a-f]{4})</b>")));
    std::optional<PasswordResetCodeCheck> check;
    // The callback writes to a local variable that is compared on the next line, so the store has
    // to answer before this call returns.
    store->CheckPasswordResetCode("alice@example.com", match[1].str(), [&](auto r) { check = r; });
    EXPECT_EQ(check, PasswordResetCodeCheck::Valid);
  }
}

TEST_F(SmtpMailerTest, LinesStartingWithADotAndNonAsciiSubjectsSurvive) {
  SmtpSink sink(server_, {});
  auto* mailer = MakeMailer(sink);
  // The quotes would end the quoted display name early if they were copied as they are. For this
  // header the test checks that the mail is accepted, not its exact form.
  mailer->SenderDisplayName = "Jeu \"Génial\"";
  // The second line alone would end the message early, and the third would lose a dot at the
  // receiver, unless the mailer doubles leading dots. The bare line feeds must also become CRLF.
  const auto result = Send(*mailer, "bob@example.com", "Réinitialisation", "line one\n.\n..two\nend");
  ASSERT_TRUE(result.sent) << result.error.value_or("");
  const auto mails = sink.Mails();
  ASSERT_EQ(mails.size(), 1u);
  const auto& data = mails[0].data;
  // A header holds ASCII only, so other text travels as an encoded word: the charset, B for
  // base64, then the encoded UTF-8 bytes.
  EXPECT_NE(data.find("Subject: =?UTF-8?B?" + Base64Encode(std::span(
                          reinterpret_cast<const std::uint8_t*>("Réinitialisation"), std::strlen("Réinitialisation"))) +
                      "?=\r\n"),
            std::string::npos)
      << data;
  // The empty line separates headers from body, so the match also shows that the body starts right
  // after it and arrives unchanged.
  EXPECT_NE(data.find("\r\n\r\nline one\r\n.\r\n..two\r\nend\r\n"), std::string::npos) << data;
}

// --- failures ---------------------------------------------------------------------------

TEST_F(SmtpMailerTest, SendFailsAndNoCredentialsLeaveWhenTheServerCannotBeTrusted) {
  struct Case {
    const char* name;
    SinkOptions options;
    const char* caFile;
    // A word the error text must contain, so that a send failing for some unrelated reason does
    // not pass.
    const char* reason;
  };
  // In the first case the server's certificate is properly signed, but by a CA that is not in the
  // file the mailer trusts. In the second the connection could go on only in plain text.
  const std::vector<Case> cases = {
      {"certificate from another CA", {}, "other-ca.pem", "certificate"},
      {"no STARTTLS offered", {.offerStartTls = false}, "ca.pem", "STARTTLS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmtpSink sink(server_, c.options);
    auto* mailer = MakeMailer(sink, c.caFile);
    const auto result = Send(*mailer, "alice@example.com", "Password Reset", "<p>1234</p>");
    EXPECT_FALSE(result.sent);
    ASSERT_TRUE(result.error);
    EXPECT_NE(result.error->find(c.reason), std::string::npos) << *result.error;
    EXPECT_TRUE(sink.Mails().empty());
    // The sink would record an AUTH command even without TLS, so an empty list shows that no
    // credentials were sent at all.
    EXPECT_TRUE(sink.Logins().empty());
  }
}

TEST_F(SmtpMailerTest, RefusedRecipientFailsTheSend) {
  SmtpSink sink(server_, {.refuseRecipients = true});
  auto* mailer = MakeMailer(sink);
  const auto result = Send(*mailer, "nobody@example.com", "Password Reset", "<p>1234</p>");
  EXPECT_FALSE(result.sent);
  ASSERT_TRUE(result.error);
  // The server's reply code has to reach the caller in the error text.
  EXPECT_NE(result.error->find("550"), std::string::npos) << *result.error;
  EXPECT_TRUE(sink.Mails().empty());
}

TEST_F(SmtpMailerTest, AddressesThatCouldBreakTheHeaderAreRefused) {
  SmtpSink sink(server_, {});
  auto* mailer = MakeMailer(sink);
  // In order: a line break that would add a header of its own, text that is no address, brackets
  // that would turn one recipient into two, and nothing at all.
  for (const std::string to : {"victim@example.com\r\nBcc: other@example.com", "no-at-sign", "a@b>, <c@d", ""}) {
    // Send also expects SendMail to return true, so a bad address is accepted as a request and
    // refused through the callback, unlike a full queue.
    const auto result = Send(*mailer, to, "Password Reset", "<p>1234</p>");
    EXPECT_FALSE(result.sent) << to;
  }
  // The subject becomes a header line as well, so a line break in it is refused the same way, even
  // with a good recipient.
  EXPECT_FALSE(Send(*mailer, "ok@example.com", "two\r\nBcc: x@example.com", "body").sent);
  EXPECT_TRUE(sink.Mails().empty());
}

TEST_F(SmtpMailerTest, SendErrorsAreLoggedOnceOnTheNextFrame) {
  // Declared before the mailer is made, so that nothing it logs is missed.
  Vessik::Networking::testing::FrameworkLogCapture log;
  SmtpSink sink(server_, {.refuseRecipients = true});
  auto* mailer = MakeMailer(sink);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(Send(*mailer, "user" + std::to_string(i) + "@example.com", "Password Reset", "x").sent);
  }
  // The plain form reports only through the log.
  auto errorsLogged = [&] {
    int count = 0;
    for (const auto& line : log.lines) {
      if (line.logger == "SmtpMailer" && line.level == Vessik::Networking::LogLevel::Error) ++count;
    }
    return count;
  };
  // The three sends have already failed by now, since Send waits for each outcome. Their errors
  // are held back until a frame runs.
  EXPECT_EQ(errorsLogged(), 0);
  driver_.Step();
  EXPECT_EQ(errorsLogged(), 3);
  // The last line belongs to the last send, so the errors are logged in the order they happened.
  EXPECT_NE(log.lines.back().message.find("user2@example.com"), std::string::npos);
  // A second frame must not log the same errors again.
  driver_.Step();
  EXPECT_EQ(errorsLogged(), 3);
}

TEST_F(SmtpMailerTest, PlainSendReturnsAtOnceAndIsDeliveredBeforeTheMailerGoes) {
  SmtpSink sink(server_, {});
  auto* mailer = MakeMailer(sink);
  EXPECT_TRUE(mailer->SendMail("carol@example.com", "Hello", "<p>hi</p>"));
  engine::Object::DestroyImmediate(mailer->gameObject());  // waits for the queue to empty
  // No waiting is needed: destroying the mailer has delivered the mail, and the sink stores a mail
  // before confirming it.
  EXPECT_EQ(sink.Mails().size(), 1u);
}

TEST_F(SmtpMailerTest, MailsBeyondTheQueueLimitAreRefusedAtOnce) {
  // A server that takes the connection and never greets: the first mail hangs in its send.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

  auto* mailer = engine::GameObject::Create("Mail")->AddComponent<SmtpMailer>();
  mailer->SmtpHost = "127.0.0.1";
  mailer->SmtpPort = ntohs(address.sin_port);
  mailer->EmailFrom = "noreply@game.test";
  // Counts waiting mails; the one being sent is not among them, as the calls below show.
  mailer->MailQueueLimit = 3;
  // Atomic because the callback runs on the mailer's thread. It holds references to these locals,
  // so the mailer must be gone before the test ends.
  std::atomic<int> outcomes{0};
  std::atomic<int> sent{0};
  const auto note = [&](bool ok, const std::optional<std::string>&) {
    ++outcomes;
    if (ok) ++sent;
  };
  ASSERT_TRUE(mailer->SendMail("first@example.com", "Reset", "<p>1</p>", note));
  // A connection arriving here proves that the first mail has left the queue and is being sent.
  // Without this wait it might still count towards the limit and one of the next three would be
  // refused.
  pollfd waiting{listener, POLLIN, 0};
  ASSERT_EQ(poll(&waiting, 1, 60000), 1) << "the mailer never connected";
  const int held = accept(listener, nullptr, nullptr);
  ASSERT_GE(held, 0);

  // These three fill the queue exactly, so the next one must be refused.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(mailer->SendMail("queued@example.com", "Reset", "<p>q</p>", note)) << i;
  EXPECT_FALSE(mailer->SendMail("extra@example.com", "Reset", "<p>x</p>", note));

  // The server goes away: the hanging send and the queued ones fail, and only they report.
  close(held);
  close(listener);
  // Returns after the remaining mails have been tried, so the counters are final when they are
  // read.
  engine::Object::DestroyImmediate(mailer->gameObject());
  // One hanging and three queued mails. The fifth call was refused by its return value and must
  // not run the callback as well.
  EXPECT_EQ(outcomes.load(), 4);
  EXPECT_EQ(sent.load(), 0);
}

// --- through the accounts module ----------------------------------------------------------

// The mailer's worker reports on a thread of its own: the answers to a reset request and to a
// confirmation request must still reach the peer that asked.
TEST(SmtpMailerAccountsTest, ResetAndConfirmationRequestsAreAnsweredOnceTheMailIsSent) {
  using Vessik::Networking::HrxOpCodes;
  using Vessik::Networking::ResponseStatus;
  docdb_test::TempDir dir;
  const Identity ca = MakeIdentity("Korvane Test CA", nullptr);
  const Identity server = MakeIdentity("127.0.0.1", &ca);
  WritePem(ca, dir.Path() / "ca.pem");
  SmtpSink sink(server, {});
  SmtpMailer* mailer = nullptr;
  // The fixture calls this while it sets up the master, and the pointer is kept so that the
  // accounts module can be given the mailer afterwards.
  Testing::MasterFixture master({.addModules = [&](engine::GameObject& o) {
    mailer = o.AddComponent<SmtpMailer>();
    mailer->SmtpHost = "127.0.0.1";
    mailer->SmtpPort = sink.Port();
    mailer->SmtpUsername = "mailer@game.test";
    mailer->SmtpPassword = "s3cret pass";
    mailer->EmailFrom = "noreply@game.test";
    mailer->SmtpCaFile = (dir.Path() / "ca.pem").string();
  }});
  master.Auth().mailer = mailer;
  auto& player = master.SignedIn("mailed");

  const auto ask = [&](std::int16_t opCode, const std::string& text) {
    // The answer's handler writes here by reference, and the wait below keeps the variable alive
    // until the answer has come or the time is up.
    std::optional<Testing::Answer> got;
    player.socket->SendMessage(opCode, std::vector<std::uint8_t>(text.begin(), text.end()),
                               [&](ResponseStatus status, const Vessik::Networking::IncommingMessagePtr& m) {
                                 Testing::Answer answer{status, {}};
                                 // The message may be null, for instance when there is only a
                                 // status. Its bytes are copied, so the answer does not depend on
                                 // the message's lifetime.
                                 if (m) answer.data.assign(m->AsBytes().begin(), m->AsBytes().end());
                                 got = std::move(answer);
                               });
    master.AwaitOutside([&] { return got.has_value(); }, kGiveUp);
    // After a timeout this is a default answer, which the callers' status checks then judge.
    return got.value_or(Testing::Answer{});
  };
  const auto reset = ask(HrxOpCodes::PasswordResetCodeRequest, player.loginId + "@example.com");
  EXPECT_EQ(reset.status, ResponseStatus::Success) << reset.Text();
  // The request carries no address. The recipient checked at the end shows that it is taken from
  // the signed-in player's account.
  const auto confirm = ask(HrxOpCodes::RequestEmailConfirmCode, "");
  EXPECT_EQ(confirm.status, ResponseStatus::Success) << confirm.Text();

  const auto mails = sink.Mails();
  // The requests were made one after the other, each waiting for its answer, so the reset mail is
  // first and the confirmation second.
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_NE(mails[0].data.find("Subject: Password Reset"), std::string::npos);
  EXPECT_EQ(mails[1].recipients, std::vector<std::string>{"<" + player.loginId + "@example.com>"});
}

TEST(MailerTest, BaseSendsNothing) {
  engine::testing::Driver driver;
  auto* mailer = engine::GameObject::Create("Mail")->AddComponent<Mailer>();
  try {
    mailer->SendMail("a@example.com", "s", "b");
    // Reached only if SendMail returns normally. FAIL does not throw, so the handler below cannot
    // swallow it.
    FAIL() << "the base sent a mail";
  } catch (const std::logic_error& error) {
    // The exact text is compared, spelling included, so changing the message in the base class
    // breaks this test.
    EXPECT_STREQ(error.what(), "SendMail method needs to be overriden");
  }
}

}  // namespace
