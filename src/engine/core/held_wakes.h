#pragma once
// Wakes of worker threads that a thread asks for while it holds them are handed out only
// when it stops holding. The loop's thread holds them through each frame: a worker woken
// mid-frame takes the only CPU a pinned server has from the frame that feeds it, and then
// finds the rest of the frame's work not yet queued. Held until the frame ends, the
// frame's work is all queued when the first worker runs, and one wake serves all of it.
//
// A queue that defers a wake registers its release once per hold; the release runs on the
// holding thread when its outermost hold ends, or at Release. A holder that is about to
// wait for queued work releases first (Release), or it waits for itself.
//
//   engine::HeldWakes::Scope hold;  // through the frame
//   pool.QueueWorkItem(...);        // queued; its wake waits for the end of the scope

namespace engine {

class HeldWakes {
 public:
  using ReleaseFn = void (*)(void* owner);

  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  // Whether the calling thread holds its wakes now.
  static bool Holding();
  // On a holding thread: release(owner) runs when the hold ends. Once per owner and hold;
  // later calls for an owner already registered do nothing.
  static void Defer(void* owner, ReleaseFn release);
  // Runs the calling thread's deferred releases now; it goes on holding.
  static void Release();
};

}  // namespace engine
