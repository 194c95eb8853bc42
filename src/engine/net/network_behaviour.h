#pragma once
// NetworkBehaviour: a component of a networked object. Its state travels through
// OnSerialize/OnDeserialize:
// - at spawn, OnSerialize(w, true) of every component, possibly before Start;
// - after LateUpdate, each component that is dirty and whose send interval has passed
//   writes OnSerialize(w, false); a false return discards what it wrote; an interval of 0
//   sends nothing after the spawn.
// The default OnSerialize/OnDeserialize carry the component's Replicated<T> fields: all of
// them at spawn, and as a delta the packed dirty mask then the dirty fields.
//
// A received state is applied only when it reads whole: a state that is cut short or
// malformed changes no field.
//
// Commands (client to server) and remote calls (server to the object's observers) are
// named "Type.Method" and travel as StringHash of that name. A subclass declares what runs
// them with RegisterCommand/RegisterRpc and sends them with SendCommand/SendRpc. Commands
// are accepted only from the owner's connection. On a host, the host client's commands run
// inside SendCommand, while remote calls reach its client at the next drain. A typed call
// reads its arguments first and runs its body only when they all read.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/net/network_identity.h"

namespace engine {

class NetworkBehaviour;

namespace detail {
// Reading one value of a replicated field; the writer side is NetworkWriter::Write.
template <class T>
T ReadValue(NetworkReader& r) {
  if constexpr (std::is_same_v<T, bool>) return r.ReadBoolean();
  else if constexpr (std::is_same_v<T, std::uint8_t>) return r.ReadByte();
  else if constexpr (std::is_same_v<T, std::int8_t>) return r.ReadSByte();
  else if constexpr (std::is_same_v<T, std::int16_t>) return r.ReadInt16();
  else if constexpr (std::is_same_v<T, std::uint16_t>) return r.ReadUInt16();
  else if constexpr (std::is_same_v<T, std::int32_t>) return r.ReadInt32();
  else if constexpr (std::is_same_v<T, std::uint32_t>) return r.ReadUInt32();
  else if constexpr (std::is_same_v<T, std::int64_t>) return r.ReadInt64();
  else if constexpr (std::is_same_v<T, std::uint64_t>) return r.ReadUInt64();
  else if constexpr (std::is_same_v<T, float>) return r.ReadSingle();
  else if constexpr (std::is_same_v<T, double>) return r.ReadDouble();
  else if constexpr (std::is_same_v<T, std::string>) return r.ReadString();
  else if constexpr (std::is_same_v<T, Vector2>) return r.ReadVector2();
  else if constexpr (std::is_same_v<T, Vector3>) return r.ReadVector3();
  else if constexpr (std::is_same_v<T, Quaternion>) return r.ReadQuaternion();
  else if constexpr (std::is_same_v<T, Color>) return r.ReadColor();
  else if constexpr (std::is_same_v<T, NetworkIdentity*>) return r.ReadNetworkIdentity();
  else static_assert(sizeof(T) == 0, "no reader for this replicated type");
}

class ReplicatedBase {
 public:
  ReplicatedBase(const ReplicatedBase&) = delete;
  ReplicatedBase& operator=(const ReplicatedBase&) = delete;
  virtual void Write(NetworkWriter& w) const = 0;
  virtual void Read(NetworkReader& r) = 0;
  // Reads a value and drops it (the dry run before a state is applied).
  virtual void Skip(NetworkReader& r) const = 0;
  std::uint32_t bit() const { return bit_; }

 protected:
  explicit ReplicatedBase(NetworkBehaviour* owner);
  virtual ~ReplicatedBase() = default;
  void MarkDirty();

 private:
  NetworkBehaviour* owner_;
  std::uint32_t bit_;
};
}  // namespace detail

// A replicated field of a NetworkBehaviour, declared as a member initialised with `this`:
//   engine::Replicated<int> health{this, 100};
// The i-th declared field owns dirty bit 1 << i (at most 32 per component). Assigning a
// different value marks its bit; assigning the same value marks nothing.
template <class T>
class Replicated final : public detail::ReplicatedBase {
 public:
  explicit Replicated(NetworkBehaviour* owner, T initial = T{}) : ReplicatedBase(owner), value_(std::move(initial)) {}
  const T& get() const { return value_; }
  operator const T&() const { return value_; }
  Replicated& operator=(const T& value) {
    if (!(value_ == value)) {
      value_ = value;
      MarkDirty();
    }
    return *this;
  }
  void Write(NetworkWriter& w) const override { w.Write(value_); }
  void Read(NetworkReader& r) override { value_ = detail::ReadValue<T>(r); }
  void Skip(NetworkReader& r) const override { (void)detail::ReadValue<T>(r); }

 private:
  T value_;
};

class NetworkBehaviour : public Behaviour {
  KORVANE_DECLARE_TYPE(NetworkBehaviour, Behaviour, "NetworkBehaviour")

 public:
  static constexpr float DefaultSendInterval = 0.1f;

  NetworkIdentity* netIdentity() const;
  std::uint32_t netId() const;
  bool isServer() const;
  bool isClient() const;
  bool hasAuthority() const;
  bool isLocalPlayer() const;
  bool localPlayerAuthority() const;
  std::int16_t playerControllerId() const;
  NetworkConnection* connectionToServer() const;
  NetworkConnection* connectionToClient() const;

  // ---- state
  virtual bool OnSerialize(NetworkWriter& writer, bool initialState);
  virtual void OnDeserialize(NetworkReader& reader, bool initialState);
  std::uint32_t syncVarDirtyBits() const { return dirtyBits_; }
  void SetDirtyBit(std::uint32_t dirtyBit) { dirtyBits_ |= dirtyBit; }
  void ClearAllDirtyBits();
  // Seconds between state updates; 0: only the spawn carries the state.
  virtual float GetNetworkSendInterval() const { return DefaultSendInterval; }
  virtual int GetNetworkChannel() const { return 0; }

  // ---- hooks, called after the layer's own bookkeeping
  virtual void OnStartServer() {}
  virtual void OnStartClient() {}
  virtual void OnStartLocalPlayer() {}
  virtual void OnStartAuthority() {}
  virtual void OnStopAuthority() {}
  virtual void OnNetworkDestroy() {}
  // Fill `observers` and return true, or return false to leave the choice to others.
  virtual bool OnRebuildObservers(std::set<NetworkConnection*>& /*observers*/, bool /*initialize*/) { return false; }
  virtual bool OnCheckObserver(NetworkConnection* /*conn*/) { return true; }
  virtual void OnSetLocalVisibility(bool /*visible*/) {}

  // ---- commands and remote calls
  // A writer for the arguments of the next SendCommand or SendRpc.
  NetworkWriter& CallArguments();
  // Client: sends "Type.Method" with the arguments written since CallArguments. Without an
  // active client: logs "Command function Method called on server." and sends nothing.
  bool SendCommand(std::string_view name, int channelId = 0);
  // Server: sends to the object's observers. Without an active server: logs
  // "RPC Function Method called on client." and sends nothing.
  bool SendRpc(std::string_view name, int channelId = 0);
  // Runs a received command (remote call); false for a hash this component does not know.
  // Without an active server (client) it logs "Command Method called on client." ("RPC
  // Method called on server.") and drops the call.
  bool InvokeCommand(std::int32_t hash, NetworkReader& args);
  bool InvokeRpc(std::int32_t hash, NetworkReader& args);

  // ---- the layer's own bookkeeping
  // Whether this component is due for a state update at `now` (real time).
  bool IsDirtyFor(double now) const;
  void MarkSent(double now) { lastSendTime_ = now; }
  // Index of this component among its object's networked components.
  int componentIndex() const;

 protected:
  NetworkBehaviour() = default;

  // What runs a command or remote call, declared in the subclass's constructor, with its
  // argument types (any type a replicated field may have, and NetworkIdentity*):
  //   RegisterCommand<Vector3>("Gun.CmdFire", [this](const Vector3& at) { Fire(at); });
  // The body runs only when every argument read. A handler of the raw reader decides for
  // itself (it must check the reader before it changes anything).
  using CallHandler = std::function<void(NetworkReader&)>;
  void RegisterCommand(std::string_view name, CallHandler handler);
  void RegisterRpc(std::string_view name, CallHandler handler);
  template <class... Args, class F>
    requires std::is_invocable_v<F&, Args...>
  void RegisterCommand(std::string_view name, F body) {
    RegisterCommand(name, Typed<Args...>(std::move(body)));
  }
  template <class... Args, class F>
    requires std::is_invocable_v<F&, Args...>
  void RegisterRpc(std::string_view name, F body) {
    RegisterRpc(name, Typed<Args...>(std::move(body)));
  }

 private:
  friend class detail::ReplicatedBase;
  struct Call {
    std::int32_t hash;
    bool command;
    std::string method;  // what the misuse lines name
    CallHandler handler;
  };
  const Call* FindCall(std::int32_t hash, bool command) const;
  template <class... Args, class F>
  static CallHandler Typed(F body) {
    return [body = std::move(body)](NetworkReader& r) mutable {
      // Braces read the arguments in order.
      std::tuple<std::decay_t<Args>...> args{detail::ReadValue<std::decay_t<Args>>(r)...};
      if (r.Failed()) return;
      std::apply(body, std::move(args));
    };
  }
  std::vector<Call> calls_;
  std::uint32_t dirtyBits_ = 0;
  double lastSendTime_ = -1e300;
  // The fields of the mask, applied only when all of them read.
  void ReadFields(NetworkReader& reader, std::uint32_t mask);
  std::vector<detail::ReplicatedBase*> replicated_;
  // The object's identity as last found, while its components stay as they were.
  mutable NetworkIdentity* identity_ = nullptr;
  mutable std::uint32_t identityVersion_ = 0;
  mutable bool identityKnown_ = false;
};

}  // namespace engine
