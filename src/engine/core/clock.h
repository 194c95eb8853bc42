#pragma once
// Sources of real (wall-independent, monotonic) time in seconds. Production worlds read the
// steady clock; the test driver moves a manual one by hand.

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() const = 0;  // seconds from an arbitrary origin, never decreasing
};

class SteadyClock final : public Clock {
 public:
  double Now() const override;
};

class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 0) : now_(start) {}
  double Now() const override { return now_; }
  void Advance(double seconds) { now_ += seconds; }

 private:
  double now_;
};

}  // namespace engine
