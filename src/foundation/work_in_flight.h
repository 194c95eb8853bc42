#pragma once

// How much work the process's own worker threads (fibers) have taken and not yet finished.
// A fiber counts from the moment it has work until its queue is empty again, so work that
// queues more work on another fiber keeps the count above zero throughout. Tests step their
// world only once the count is back at zero: what a worker hands to the main thread then
// arrives in the same frame however slow the machine is.
//
// Process-wide by nature: worker threads belong to no world. Delays on a fiber's timer count
// only once their action is queued.

#include <chrono>
#include <cstdint>

namespace Threading::WorkInFlight {

// Any thread. Begin before the work becomes visible to its worker, End once it is done
// (or dropped); every Begin has exactly one End.
void Begin();
void End();
std::int64_t Count();

// Waits until the count is zero; false when `limit` of wall time passed first.
bool WaitUntilNone(std::chrono::milliseconds limit);

}  // namespace Threading::WorkInFlight
