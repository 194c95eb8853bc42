#pragma once
// MainThread: how work done on other threads reaches the world it is done for.
//
// A thread works for a world while a World::Scope of that world is open on it (the world's
// main thread, during and between frames), or while it runs work that Bind tied to a world
// (a worker). Post never asks which world is current elsewhere in the process: with a server
// world and client worlds in one process, that would hand the work to whichever happens to
// be current.
//
//   fiber.Enqueue(engine::MainThread::Bind([=] {
//     auto result = Load();                              // on a worker
//     engine::MainThread::Post([=] { Apply(result); });  // in the world that handed it off
//   }));

#include <functional>

namespace engine {

struct MainThread {
  // Thread-safe: runs `work` in step 2 of the next frame of the world this thread works for,
  // and wakes its loop. When the thread works for no world the work is dropped with an error
  // in the log; when that world is gone, silently.
  static void Post(std::function<void()> work);
  // Called where work is handed to another thread: the returned function runs `work` working
  // for the world the calling thread works for now (or for none). It may run after that
  // world is gone: its posts are then dropped.
  static std::function<void()> Bind(std::function<void()> work);
};

}  // namespace engine
