#pragma once
// One value of a player profile. Every change raises OnDirty, which is how the profile
// learns what to broadcast and what to save. Each value has three forms: the full binary
// form, the update form (what changed since the last ClearUpdates) and a text form for the
// database. Binary forms are big-endian; texts inside them use the packet string form (a
// 16-bit byte count, then UTF-8).
//
// Not thread-safe: the owner uses a property on one thread (the main thread).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace Vessik::MasterServer {

class IObservableProperty {
 public:
  virtual ~IObservableProperty() = default;

  // The property's code, unique within its profile.
  virtual std::int16_t Key() const = 0;
  virtual engine::Event<IObservableProperty&>& OnDirty() = 0;

  virtual std::vector<std::uint8_t> ToBytes() const = 0;
  // Malformed data throws (std::out_of_range for short data, std::invalid_argument for
  // data of the wrong shape).
  virtual void FromBytes(std::span<const std::uint8_t> data) = 0;
  virtual std::string SerializeToString() const = 0;
  virtual void DeserializeFromString(std::string_view text) = 0;
  virtual std::vector<std::uint8_t> GetUpdates() const = 0;
  virtual void ApplyUpdates(std::span<const std::uint8_t> data) = 0;
  virtual void ClearUpdates() = 0;
};

class ObservableBase : public IObservableProperty {
 public:
  ObservableBase(const ObservableBase&) = delete;
  ObservableBase& operator=(const ObservableBase&) = delete;

  std::int16_t Key() const final { return key_; }
  engine::Event<IObservableProperty&>& OnDirty() final { return onDirty_; }

  void MarkDirty() { onDirty_.Invoke(*this); }

 protected:
  explicit ObservableBase(std::int16_t key) : key_(key) {}

 private:
  const std::int16_t key_;
  engine::Event<IObservableProperty&> onDirty_;
};

}  // namespace Vessik::MasterServer
