/*
 * Gives the steady clock's time since its epoch as fractional seconds.
 */
#include "engine/core/clock.h"

#include <chrono>

namespace engine {

double SteadyClock::Now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace engine
