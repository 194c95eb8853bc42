/*
 * Remembers which world's runner took the target, so that removal reaches that one whichever world
 * is current.
 */
#include "masterserver/net/web_socket_support.h"

#include "masterserver/net/wq_update_runner.h"

namespace Vessik::Networking {

void UpdateRegistration::Register() {
  // A runner that has gone does not count: the target then joins the current one.
  if (registered_ && runner_) return;
  WqUpdateRunner& runner = WqUpdateRunner::Instance();
  runner_ = &runner;
  runner.Add(&target_);
  registered_ = true;
}

void UpdateRegistration::Unregister() {
  if (!registered_) return;
  registered_ = false;
  if (WqUpdateRunner* runner = runner_.Get()) runner->Remove(&target_);
  runner_ = nullptr;
}

}  // namespace Vessik::Networking
