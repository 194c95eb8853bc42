#pragma once
// Shared by the bundle tests (engine and content): a data tree written into a temporary
// folder and packed by the bundle build, and a small HTTP server on 127.0.0.1 that serves
// a folder, answers GET and HEAD, and keeps an access log.

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/bundle_builder.h"
#include "engine/testing/driver.h"

namespace bundletest {

namespace fs = std::filesystem;

// Writes files (relative path -> content) below `root`, creating folders.
inline void WriteTree(const fs::path& root, const std::map<std::string, std::string>& files) {
  for (const auto& [path, content] : files) {
    const fs::path file = root / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
}

// Packs `files` as a data folder into <root>/out/<platform>/...; returns the platform folder.
inline fs::path PackTree(const fs::path& root, const std::map<std::string, std::string>& files,
                         const std::string& extension = {}, const std::string& platform = "Android") {
  fs::remove_all(root / "data");
  WriteTree(root / "data", files);
  engine::BundleBuildOptions options;
  options.dataFolder = root / "data";
  options.outputFolder = root / "out";
  options.platform = platform;
  options.extension = extension;
  const auto result = engine::BuildBundles(options);
  EXPECT_TRUE(result.ok) << result.error;
  return root / "out" / platform;
}

inline std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Real sockets: steps frames (moving real time along) until the condition holds, for at most
// 30 s of wall-clock time.
inline bool StepUntil(engine::testing::Driver& d, const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    d.AdvanceRealTime(0.01);
    d.Step();
    std::this_thread::yield();
  }
  return true;
}

// Accepts connections until `stopping`, each served on a thread of its own.
template <class Serve>
void AcceptEach(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor& acceptor, const std::atomic<bool>& stopping,
                std::vector<std::thread>& sessions, Serve serve) {
  while (!stopping) {
    auto socket = std::make_shared<boost::asio::ip::tcp::socket>(io);
    boost::system::error_code ec;
    acceptor.accept(*socket, ec);
    if (ec || stopping) break;
    sessions.emplace_back([serve, socket] { serve(socket); });
  }
}

// Serves the files below `root` over HTTP/1.1 on 127.0.0.1 (a free port), one connection
// at a time per thread. Every request is logged as "<METHOD> <target>".
class HttpServer {
 public:
  explicit HttpServer(fs::path root) : root_(std::move(root)), acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { Accept(); });
  }
  ~HttpServer() {
    stopping_ = true;
    boost::system::error_code ec;
    // Wake the blocking accept with one last connection.
    boost::asio::ip::tcp::socket poke(io_);
    poke.connect({boost::asio::ip::make_address("127.0.0.1"), port_}, ec);
    thread_.join();
    {
      // Clients keep connections open for reuse: end them so that their threads return.
      std::lock_guard lock(mutex_);
      for (auto& socket : sockets_) socket->shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
    }
    for (auto& t : sessions_) t.join();
  }

  unsigned short port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  size_t Count(const std::string& entry) const {
    std::lock_guard lock(mutex_);
    return std::count(log_.begin(), log_.end(), entry);
  }
  void ClearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
  }
  // Answers HEAD without a Content-Length header.
  void SetHeadWithoutLength(bool on) { headWithoutLength_ = on; }

 private:
  void Accept() {
    AcceptEach(io_, acceptor_, stopping_, sessions_, [this](const std::shared_ptr<boost::asio::ip::tcp::socket>& socket) {
      {
        std::lock_guard lock(mutex_);
        sockets_.push_back(socket);
      }
      Serve(*socket);
    });
  }
  void Serve(boost::asio::ip::tcp::socket& socket) {
    namespace http = boost::beast::http;
    boost::beast::flat_buffer buffer;
    for (;;) {
      http::request<http::string_body> request;
      boost::system::error_code ec;
      http::read(socket, buffer, request, ec);
      if (ec) return;
      const std::string target(request.target());
      {
        std::lock_guard lock(mutex_);
        log_.push_back(std::string(request.method_string()) + " " + target);
      }
      const fs::path file = root_ / target.substr(1);
      std::error_code fec;
      const bool found = target.find("..") == std::string::npos && fs::is_regular_file(file, fec);
      if (request.method() == http::verb::head) {
        http::response<http::empty_body> head;
        head.version(11);
        head.keep_alive(request.keep_alive());
        head.result(found ? http::status::ok : http::status::not_found);
        if (found && !headWithoutLength_) head.content_length(fs::file_size(file));
        http::response_serializer<http::empty_body> serializer(head);
        http::write_header(socket, serializer, ec);
      } else {
        http::response<http::string_body> response;
        response.version(11);
        response.keep_alive(request.keep_alive());
        response.result(found ? http::status::ok : http::status::not_found);
        response.body() = found ? ReadAll(file) : "not found";
        response.prepare_payload();
        http::write(socket, response, ec);
      }
      if (ec || !request.keep_alive()) return;
    }
  }

  fs::path root_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false}, headWithoutLength_{false};
  std::thread thread_;
  std::vector<std::thread> sessions_;
  std::vector<std::shared_ptr<boost::asio::ip::tcp::socket>> sockets_;
  mutable std::mutex mutex_;
  std::vector<std::string> log_;
};

// A port that accepts connections (the kernel completes them) but never answers.
class SilentServer {
 public:
  SilentServer() : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {}
  std::string base() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/"; }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
};

// A server that answers every request badly: it drips one byte a second, or announces a
// huge body and sends it for ever (fast enough for any low-speed limit).
class HostileServer {
 public:
  enum class Mode { Drip, Endless };
  explicit HostileServer(Mode mode) : mode_(mode), acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] { Accept(); });
  }
  ~HostileServer() {
    stopping_ = true;
    boost::system::error_code ec;
    boost::asio::ip::tcp::socket poke(io_);
    poke.connect(acceptor_.local_endpoint(), ec);
    thread_.join();
    for (auto& t : sessions_) t.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/"; }

 private:
  void Accept() {
    AcceptEach(io_, acceptor_, stopping_, sessions_,
               [this](const std::shared_ptr<boost::asio::ip::tcp::socket>& socket) { Serve(*socket); });
  }
  void Serve(boost::asio::ip::tcp::socket& socket) {
    boost::system::error_code ec;
    boost::asio::streambuf request;
    boost::asio::read_until(socket, request, "\r\n\r\n", ec);
    if (ec) return;
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 5368709120\r\n\r\n";
    boost::asio::write(socket, boost::asio::buffer(head), ec);
    const std::string chunk(mode_ == Mode::Drip ? 1 : 16384, 'x');
    while (!ec && !stopping_) {
      boost::asio::write(socket, boost::asio::buffer(chunk), ec);
      std::this_thread::sleep_for(std::chrono::milliseconds(mode_ == Mode::Drip ? 1000 : 50));
    }
  }

  Mode mode_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::vector<std::thread> sessions_;
};

}  // namespace bundletest
