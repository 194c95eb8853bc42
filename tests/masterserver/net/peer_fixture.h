#pragma once
// Two loopback peers in a test world: the engine driver steps frames, and the world's VTimer
// counts the 1-second ticks that time requests out.

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/testing/driver.h"
#include "masterserver/net/loopback_peer.h"
#include "masterserver/net/v_timer.h"

namespace Vessik::Networking::testing {

struct Answer {
  ResponseStatus status;
  IncommingMessagePtr response;
};

// Records every answer given to its callbacks.
struct Answers {
  std::vector<Answer> got;
  ResponseCallback Callback() {
    return [this](ResponseStatus s, const IncommingMessagePtr& m) { got.push_back({s, m}); };
  }
  std::vector<ResponseStatus> Statuses() const {
    std::vector<ResponseStatus> out;
    for (const Answer& a : got) out.push_back(a.status);
    return out;
  }
};

class PeerFixture : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }
  void TearDown() override {
    pair_ = {};
    driver_.reset();
  }

  // A fresh world (its clock at tick 0), a fresh pair on its clock and no answers recorded.
  void Restart() {
    pair_ = {};
    driver_.reset();
    driver_.emplace();
    pair_ = CreatePair();
    answers.got.clear();
  }
  LoopbackPeer::Pair CreatePair() { return LoopbackPeer::CreatePair(); }

  LoopbackPeer& a() { return *pair_.first; }
  LoopbackPeer& b() { return *pair_.second; }
  engine::testing::Driver& driver() { return *driver_; }
  // Each end drains its side of the wire: a request from a reaches b and b's answer gets back.
  void Deliver() {
    b().Update();
    a().Update();
  }
  // One second of frames: exactly one tick.
  void Tick() {
    std::int64_t before = CurrentTick();
    driver_->RunUntil([&] { return CurrentTick() > before; }, 200, 1.0 / 50);
  }
  std::int64_t CurrentTick() const { return VTimer::CurrentTick(); }

  // Declared before the peers: requests still waiting are answered when the peers go.
  Answers answers;

 private:
  std::optional<engine::testing::Driver> driver_;
  LoopbackPeer::Pair pair_;
};

}  // namespace Vessik::Networking::testing
