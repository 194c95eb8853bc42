// From connect to OnLogin for a returning guest, through the client's facade, against the
// real master with the game's operations on loopback reliable-UDP sockets (master and client
// worlds stepped in lockstep in this process, 1 ms frames). Each iteration connects, signs in
// with the remembered guest token, runs the whole chain and disconnects. Reports p50 and p99.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "client/session/korvane_game_manager.h"
#include "client/session/session_fixture.h"
#include "masterserver/modules/auth_module.h"

namespace {

using namespace Korvane;
using namespace Korvane::Testing;
using KGM = KorvaneGameManager;

struct LoginHeard : IClientEventListener {
  bool loggedIn = false;
  void OnLogin() override { loggedIn = true; }
};

void BM_ConnectToOnLoginReturningGuest(benchmark::State& state) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  LoginHeard heard;
  client.Do([&] { KGM::RegisterEventListener(&heard); });
  f.Connect(client);
  const std::string token = f.RegisterGuest(client, "Bench");
  f.GuestLogin(client, token);
  std::vector<double> millis;
  for (auto _ : state) {
    client.Do([] { KGM::Disconnect(); });
    f.Pump([&] { return client.Get([] { return !KGM::IsConnected(); }); });
    // The master lets the old session go before the next sign-in.
    f.Pump([&] { return !f.master().Auth().IsUserLoggedIn("Bench"); });
    heard.loggedIn = false;
    const auto started = std::chrono::steady_clock::now();
    f.Connect(client);
    client.Do([&] { KGM::GuestLogin(token, nullptr); });
    f.Pump([&] { return heard.loggedIn; });
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
  }
  client.Do([&] { KGM::UnregisterEventListener(&heard); });
  std::sort(millis.begin(), millis.end());
  if (!millis.empty()) {
    state.counters["p50_ms"] = millis[millis.size() / 2];
    state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
  }
}
BENCHMARK(BM_ConnectToOnLoginReturningGuest)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
