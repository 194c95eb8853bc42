// The public-address lookup of HrxHelper: one plain HTTP GET on a worker thread, its result
// handed to a routine on the main-thread clock.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "masterserver/net/hrx_helper.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/v_timer.h"

namespace Vessik::MasterServer {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;

struct PageAddress {
  std::string host;
  std::string port = "80";
  std::string target = "/";
};

PageAddress ParseAddress(const std::string& address) {
  constexpr std::string_view scheme = "http://";
  if (address.rfind(scheme, 0) != 0) throw std::invalid_argument("not an http:// address: \"" + address + "\"");
  PageAddress page;
  std::string rest = address.substr(scheme.size());
  if (const auto slash = rest.find('/'); slash != std::string::npos) {
    page.target = rest.substr(slash);
    rest.resize(slash);
  }
  if (const auto colon = rest.rfind(':'); colon != std::string::npos) {
    page.port = rest.substr(colon + 1);
    rest.resize(colon);
  }
  if (rest.empty()) throw std::invalid_argument("no host in \"" + address + "\"");
  page.host = rest;
  return page;
}

// The page's text. Every step is asynchronous on the worker's own context, run for at most
// the time limit: a page that accepts and never answers fails there too, as a blocking read
// would not. The caller keeps the context until it has passed the result on, since letting
// go of it waits for a name lookup that is still under way.
std::string FetchPage(asio::io_context& context, const std::string& address, std::chrono::milliseconds limit) {
  const PageAddress page = ParseAddress(address);
  asio::ip::tcp::resolver resolver(context);
  beast::tcp_stream stream(context);
  http::request<http::empty_body> request{http::verb::get, page.target, 11};
  request.set(http::field::host, page.host);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  beast::error_code failure;
  bool finished = false;
  auto fail = [&](const beast::error_code& error) {
    failure = error;
    finished = true;
  };

  resolver.async_resolve(page.host, page.port, [&](beast::error_code error, auto endpoints) {
    if (error) return fail(error);
    stream.async_connect(endpoints, [&](beast::error_code error, const auto&) {
      if (error) return fail(error);
      http::async_write(stream, request, [&](beast::error_code error, std::size_t) {
        if (error) return fail(error);
        http::async_read(stream, buffer, response, [&](beast::error_code error, std::size_t) {
          failure = error;
          finished = true;
        });
      });
    });
  });
  context.run_for(limit);
  if (!finished) {
    // What is still waiting is never run again.
    resolver.cancel();
    beast::error_code ignored;
    stream.socket().close(ignored);
    std::ostringstream seconds;
    seconds << static_cast<double>(limit.count()) / 1000.0;
    throw std::runtime_error("no answer within " + seconds.str() + " s");
  }
  if (failure) throw beast::system_error(failure);
  beast::error_code ignored;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  if (response.result() != http::status::ok) {
    throw std::runtime_error("answered " + std::to_string(response.result_int()));
  }
  return std::move(response.body());
}

// Filled on the main thread by the action the worker queues there, then read by the routine.
struct Lookup {
  std::optional<std::string> page;
  std::string error;
  bool done = false;
};

engine::Routine AwaitLookup(std::shared_ptr<Lookup> lookup, HrxHelper::PublicIpCallback callback,
                            std::string address) {
  // A named wait: the compiler mishandles a temporary with a capturing lambda inside co_await.
  const engine::WaitUntil finished([lookup] { return lookup->done; });
  co_await finished;
  std::optional<std::string> result;
  if (!lookup->page) {
    Networking::Logs::Error("Public address lookup at " + address + " failed: " + lookup->error);
  } else if (!(result = HrxHelper::ReadPublicIpPage(*lookup->page))) {
    Networking::Logs::Error("Public address page at " + address + " shows no address");
  }
  callback(result);
}

}  // namespace

std::optional<std::string> HrxHelper::ReadPublicIpPage(std::string_view page) {
  const auto colon = page.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto bracket = page.find('<', colon + 1);
  if (bracket == std::string_view::npos) return std::nullopt;
  return std::string(page.substr(colon + 1, bracket - colon - 1));
}

void HrxHelper::GetPublicIp(PublicIpCallback callback) const {
  auto lookup = std::make_shared<Lookup>();
  const std::string address = PublicIpPageAddress;
  const auto limit = std::chrono::milliseconds(
      static_cast<std::int64_t>(std::max(0.0F, PublicIpTimeLimitSeconds) * 1000.0F));
  Networking::VTimer::Instance().StartCoroutine(AwaitLookup(lookup, std::move(callback), address));
  // The worker touches nothing shared: its result travels in the queued action, which also
  // wakes a loop that sleeps between frames.
  std::thread([lookup, address, limit] {
    asio::io_context context;
    std::optional<std::string> page;
    std::string error;
    try {
      page = FetchPage(context, address, limit);
    } catch (const std::exception& failure) {
      error = failure.what();
    }
    Networking::VTimer::ExecuteOnMainThread([lookup, page = std::move(page), error = std::move(error)]() mutable {
      lookup->page = std::move(page);
      lookup->error = std::move(error);
      lookup->done = true;
    });
  }).detach();
}

}  // namespace Vessik::MasterServer
