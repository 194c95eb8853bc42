#pragma once
// Jitter buffers: items that arrive irregularly (state updates from the network) leave at a
// steady pace. The consumer calls Debuffer() once per tick and uses the returned items in
// order; the list is reused and cleared by the next call.
//
// A buffer is filling (nothing leaves), flowing (one item per poll) or catching up (more
// than maxBufferSize items piled up: up to maxDebufferSize per poll until only
// targetBufferSize remain). Emptying returns it to filling:
// - Buffer waits until targetBufferSize items are buffered again;
// - DelayBuffer waits until `delay` seconds of real time have passed since the item that
//   started the empty buffer (later items do not restart the delay).
// Main thread only (DelayBuffer reads the current world's real time).

#include <limits>
#include <vector>

#include "engine/core/time.h"

namespace Korvane {

template <class T>
class BufferBase {
 public:
  virtual ~BufferBase() = default;

  std::vector<T> buffer;    // oldest first
  std::vector<T> debuffer;  // the output of the last poll

  virtual bool buffered() const = 0;
  virtual void Add(T obj) = 0;
  virtual std::vector<T>& Debuffer() = 0;
  // Moves the oldest buffered item, if any, to the end of the output.
  virtual void AddOneToDebufferList() {
    if (buffer.empty()) return;
    debuffer.push_back(std::move(buffer.front()));
    buffer.erase(buffer.begin());
  }

 protected:
  BufferBase() = default;

  // The poll shared by both kinds; `buffered` is evaluated once, before anything moves.
  // Returns true when the buffer ended empty.
  bool Poll(bool isBuffered, int targetBufferSize, int maxBufferSize, int maxDebufferSize,
            bool& startedToDebuffer) {
    debuffer.clear();
    if (isBuffered && !startedToDebuffer && !buffer.empty()) {
      if (static_cast<int>(buffer.size()) > maxBufferSize) startedToDebuffer = true;
      else AddOneToDebufferList();
    }
    if (startedToDebuffer) {
      while (static_cast<int>(buffer.size()) > targetBufferSize &&
             static_cast<int>(debuffer.size()) < maxDebufferSize)
        AddOneToDebufferList();
      if (static_cast<int>(buffer.size()) <= targetBufferSize) startedToDebuffer = false;
    }
    return buffer.empty();
  }
};

// Count-based: starts flowing once targetBufferSize items are buffered.
template <class T>
class Buffer : public BufferBase<T> {
 public:
  Buffer(int targetBufferSize, int maxBufferSize, int maxDebufferSize)
      : targetBufferSize_(targetBufferSize), maxBufferSize_(maxBufferSize), maxDebufferSize_(maxDebufferSize) {}

  int targetBufferSize() const { return targetBufferSize_; }
  int maxBufferSize() const { return maxBufferSize_; }
  int maxDebufferSize() const { return maxDebufferSize_; }
  bool startedToDebuffer = false;

  bool buffered() const override { return buffered_; }

  void Add(T obj) override {
    this->buffer.push_back(std::move(obj));
    if (!buffered_ && static_cast<int>(this->buffer.size()) >= targetBufferSize_) buffered_ = true;
  }

  std::vector<T>& Debuffer() override {
    if (this->Poll(buffered(), targetBufferSize_, maxBufferSize_, maxDebufferSize_, startedToDebuffer))
      buffered_ = false;
    return this->debuffer;
  }

 private:
  int targetBufferSize_;
  int maxBufferSize_;
  int maxDebufferSize_;
  bool buffered_ = false;
};

// Time-based: starts flowing once `delay` seconds of real time have passed since the item
// that started the empty buffer.
template <class T>
class DelayBuffer : public BufferBase<T> {
 public:
  DelayBuffer(float delay, int targetBufferSize, int maxBufferSize, int maxDebufferSize)
      : delay(delay),
        targetBufferSize_(targetBufferSize),
        maxBufferSize_(maxBufferSize),
        maxDebufferSize_(maxDebufferSize) {}

  float delay;
  int targetBufferSize() const { return targetBufferSize_; }
  int maxBufferSize() const { return maxBufferSize_; }
  int maxDebufferSize() const { return maxDebufferSize_; }
  // Real time from which the buffer flows; +infinity while it is empty.
  float bufferAvailableTime = std::numeric_limits<float>::infinity();
  bool startedToDebuffer = false;

  bool buffered() const override { return engine::Time::realtimeSinceStartup() > bufferAvailableTime; }

  void Add(T obj) override {
    if (this->buffer.empty()) bufferAvailableTime = engine::Time::realtimeSinceStartup() + delay;
    this->buffer.push_back(std::move(obj));
  }

  std::vector<T>& Debuffer() override {
    if (this->Poll(buffered(), targetBufferSize_, maxBufferSize_, maxDebufferSize_, startedToDebuffer))
      bufferAvailableTime = std::numeric_limits<float>::infinity();
    return this->debuffer;
  }

 private:
  int targetBufferSize_;
  int maxBufferSize_;
  int maxDebufferSize_;
};

}  // namespace Korvane
