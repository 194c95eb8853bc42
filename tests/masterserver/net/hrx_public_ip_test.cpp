// HrxHelper::GetPublicIp against a one-page HTTP server on loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/testing/driver.h"
#include "log_capture.h"
#include "masterserver/net/hrx_helper.h"

namespace Vessik::MasterServer {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Networking::testing::FrameworkLogCapture;

// Answers one request with a fixed response, then closes; without a response it accepts,
// reads the request and stays silent until the client hangs up.
class OnePageServer {
 public:
  // The port is left at zero, so the system picks a free one and getsockname reads back which.
  // Tests can then run side by side without agreeing on a port.
  explicit OnePageServer(std::optional<std::string> response) : response_(std::move(response)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 1) != 0) {
      ADD_FAILURE() << "cannot listen";
    }
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, once the descriptor and port are set. The socket is already listening, so a
    // client that connects before accept is reached waits in the queue.
    thread_ = std::thread([this] { Serve(); });
  }
  // On Linux, shutting the listening socket down ends a pending accept, and shutting the client
  // down ends a pending recv. Without these the join could wait forever. The listening socket is
  // closed after the join because Serve uses it.
  ~OnePageServer() {
    ::shutdown(fd_, SHUT_RDWR);
    if (const int client = client_.load(); client >= 0) ::shutdown(client, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::string Address(const std::string& path = "/ip") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string request;  // what the client sent (read after the callback)

 private:
  void Serve() {
    const int client = ::accept(fd_, nullptr, nullptr);
    if (client < 0) return;
    client_ = client;
    char buffer[2048];
    // The request may arrive in pieces, so each is appended before the search for the blank line
    // that ends the headers.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    if (response_) {
      ::send(client, response_->data(), response_->size(), MSG_NOSIGNAL);
    } else {
      // Discards input until recv returns zero or an error, which happens when the client hangs up
      // or the destructor shuts the connection down.
      while (::recv(client, buffer, sizeof buffer, 0) > 0) {
      }
    }
    // Cleared before the close, since a closed descriptor number can be given out again and the
    // destructor shuts down whatever it finds here.
    client_ = -1;
    ::close(client);
  }

  std::optional<std::string> response_;
  int fd_ = -1;
  std::atomic<int> client_{-1};
  int port_ = 0;
  std::thread thread_;
};

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

class PublicIpTest : public ::testing::Test {
 protected:
  // Asks once and steps frames until the answer comes (bounded by wall-clock time).
  void Ask(const std::string& address, float timeLimitSeconds = HrxHelper::DefaultPublicIpTimeLimitSeconds) {
    // The answer arrives during later frames, so the helper stays in scope until the loop below
    // has ended.
    HrxHelper helper;
    helper.PublicIpPageAddress = address;
    helper.PublicIpTimeLimitSeconds = timeLimitSeconds;
    helper.GetPublicIp([this](const std::optional<std::string>& address) { answers.push_back(address); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answers.empty() && std::chrono::steady_clock::now() < deadline) d.Step();
    // If the deadline passes without an answer, this fails instead of the loop hanging. A failed
    // assertion leaves only Ask, and the calling test goes on.
    ASSERT_THAT(answers, ::testing::SizeIs(1));
  }

  FrameworkLogCapture log;
  engine::testing::Driver d;
  std::vector<std::optional<std::string>> answers;
};

TEST_F(PublicIpTest, TheTextBetweenTheFirstColonAndTheNextBracketUntrimmed) {
  OnePageServer server(
      Ok("<html><head><title>Current IP Check</title></head><body>Current IP Address: 203.0.113.7</body></html>"));
  Ask(server.Address("/check"));
  // The title has no colon, so the first one is after "Address". The text runs from there to the
  // bracket of the closing body tag and keeps its leading space.
  EXPECT_THAT(answers, ElementsAre(std::optional<std::string>(" 203.0.113.7")));
  EXPECT_THAT(server.request, ::testing::StartsWith("GET /check HTTP/1.1\r\n"));
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(PublicIpTest, APageWithoutTheMarkersGivesNone) {
  OnePageServer server(Ok("203.0.113.7"));
  Ask(server.Address());
  EXPECT_THAT(answers, ElementsAre(std::nullopt));
  ASSERT_THAT(log.lines, ::testing::SizeIs(1));
  EXPECT_THAT(log.lines[0].message, HasSubstr("shows no address"));
}

TEST_F(PublicIpTest, AFailedFetchGivesNoneAndSaysWhy) {
  OnePageServer refusing("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  Ask(refusing.Address());
  EXPECT_THAT(answers, ElementsAre(std::nullopt));
  ASSERT_THAT(log.lines, ::testing::SizeIs(1));
  EXPECT_THAT(log.lines[0].message, HasSubstr("answered 503"));
}

TEST_F(PublicIpTest, APageThatAcceptsAndNeverAnswersFailsAtTheTimeLimit) {
  OnePageServer silent(std::nullopt);
  // Far below the 20 seconds Ask is willing to wait, so it is the helper's own limit that ends the
  // request.
  Ask(silent.Address(), 0.2F);
  EXPECT_THAT(answers, ElementsAre(std::nullopt));
  ASSERT_THAT(log.lines, ::testing::SizeIs(1));
  EXPECT_THAT(log.lines[0].message, HasSubstr("no answer within 0.2 s"));
}

TEST_F(PublicIpTest, NoPageSetOrNotAPlainHttpAddress) {
  for (const std::string address : {"", "https://example.invalid/ip", "http://"}) {
    // Cleared for each address, because Ask insists on exactly one answer and the check below on
    // one log line.
    answers.clear();
    log.lines.clear();
    Ask(address);
    EXPECT_THAT(answers, ElementsAre(std::nullopt)) << address;
    ASSERT_THAT(log.lines, ::testing::SizeIs(1));
    EXPECT_THAT(log.lines[0].message, HasSubstr("failed")) << address;
  }
}

TEST(PublicIpPageTest, ReadsBetweenTheMarkers) {
  struct Case {
    const char* page;
    std::optional<std::string> address;
  };
  // In "a:b:c<d<e" the first colon is at index 1 and the next bracket at 5, which gives "b:c":
  // later colons belong to the result. ":<" has both markers with nothing between them, so the
  // result is present but empty, unlike the missing result when a marker is absent. Brackets ahead
  // of the colon do not count, as the last case shows.
  for (const Case& c : {Case{"IP: 1.2.3.4<br>", " 1.2.3.4"}, Case{"a:b:c<d<e", "b:c"}, Case{":<", ""},
                        Case{"no colon <here>", std::nullopt}, Case{"colon: but no bracket", std::nullopt},
                        Case{"<b>early</b> then: 5.6.7.8 <end>", " 5.6.7.8 "}}) {
    EXPECT_EQ(HrxHelper::ReadPublicIpPage(c.page), c.address) << c.page;
  }
}

}  // namespace
}  // namespace Vessik::MasterServer
