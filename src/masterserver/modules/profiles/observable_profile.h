#pragma once
// A player profile: observable properties under 16-bit codes. The profile follows every
// property's changes and keeps two records of them: what has not been broadcast since the
// last ClearUpdates (the update form carries exactly those), and what has not been saved
// since the owner last emptied UnsavedProperties.
//
// Full form (ToBytes), big-endian:
//   int32 count N, then N x { int16 code, int32 length L, L bytes: the property's ToBytes() }
// in the order the properties were added. The update form (GetUpdates) has the same layout
// with the changed properties only, in the order of their first change, each carrying its
// GetUpdates(). Text form (ToStringsDictionary): code in decimal -> the property's text.
//
// Not thread-safe: owners use profiles on the main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "masterserver/modules/profiles/observable_property.h"
#include "masterserver/net/endian_binary_reader.h"
#include "masterserver/net/endian_binary_writer.h"
#include "masterserver/net/peer.h"

namespace Vessik::MasterServer {

// A set of properties that remembers the order of first insertion.
class PropertySet {
 public:
  // False when the property is in the set already.
  bool Add(IObservableProperty* property);
  bool Contains(const IObservableProperty* property) const;
  void Clear() { items_.clear(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<IObservableProperty*> items_;
};

class ObservableProfile {
 public:
  using PropertyUpdateHandler = engine::Event<std::int16_t, IObservableProperty&>;

  ObservableProfile() = default;
  virtual ~ObservableProfile();
  ObservableProfile(const ObservableProfile&) = delete;
  ObservableProfile& operator=(const ObservableProfile&) = delete;

  // Throws std::invalid_argument for a null property or a code that is taken.
  void AddProperty(std::shared_ptr<IObservableProperty> property);
  void Add(std::shared_ptr<IObservableProperty> property) { AddProperty(std::move(property)); }

  IObservableProperty* GetProperty(std::int16_t code) const;
  // Null when missing or of another kind.
  template <class T>
  T* GetProperty(std::int16_t code) const {
    return dynamic_cast<T*>(GetProperty(code));
  }

  // The properties in the order they were added.
  auto begin() const { return order_.begin(); }
  auto end() const { return order_.end(); }
  int PropertyCount() const { return static_cast<int>(order_.size()); }
  bool HasDirtyProperties() const { return !notBroadcastedProperties_.empty(); }

  std::vector<std::uint8_t> ToBytes() const;
  // Stops at the first code this profile lacks; the entries after it are ignored.
  void FromBytes(std::span<const std::uint8_t> data);

  std::vector<std::uint8_t> GetUpdates() const;
  void GetUpdates(Networking::EndianBinaryWriter& writer) const;
  // Reads every entry first, then applies them in order of first appearance: a code that
  // appears twice is applied once (the first), codes this profile lacks are skipped. Data
  // that runs short throws before anything is applied; a property that refuses its block
  // throws with the blocks before it applied.
  void ApplyUpdates(std::span<const std::uint8_t> data);
  void ApplyUpdates(Networking::EndianBinaryReader& reader);
  // Forgets the changes of every changed property; UnsavedProperties stays.
  void ClearUpdates();

  std::map<std::string, std::string> ToStringsDictionary() const;
  // Entries whose key is not a code of this profile are ignored; a value its property cannot
  // read throws.
  void FromStrings(const std::map<std::string, std::string>& strings);

  // Raised after a property changed: Modified first, then PropertyUpdated.
  PropertyUpdateHandler& PropertyUpdated() { return propertyUpdated_; }
  engine::Event<ObservableProfile&>& Modified() { return modified_; }

  // Properties changed since the owner last saved; only the owner empties it.
  PropertySet UnsavedProperties;

 protected:
  virtual void OnDirtyProperty(IObservableProperty& property);

 private:
  struct Entry {
    std::shared_ptr<IObservableProperty> property;
    engine::EventToken dirtyToken;
  };

  std::map<std::int16_t, Entry> properties_;
  std::vector<IObservableProperty*> order_;
  PropertySet notBroadcastedProperties_;
  PropertyUpdateHandler propertyUpdated_;
  engine::Event<ObservableProfile&> modified_;
};

// The copy of a user's profile that the master and the game servers keep.
class ObservableServerProfile : public ObservableProfile {
 public:
  explicit ObservableServerProfile(std::string username);
  ObservableServerProfile(std::string username, const std::shared_ptr<Networking::IPeer>& clientPeer);

  const std::string& Username() const { return username_; }
  // The user's connected peer; null when there is none (or it is gone).
  std::shared_ptr<Networking::IPeer> ClientPeer() const { return clientPeer_.lock(); }
  void SetClientPeer(const std::shared_ptr<Networking::IPeer>& peer) { clientPeer_ = peer; }

  // Raised after any property changed.
  engine::Event<ObservableServerProfile&>& ModifiedInServer() { return modifiedInServer_; }
  engine::Event<ObservableServerProfile&>& Disposed() { return disposed_; }

  bool ShouldBeSavedToDatabase = false;

  // Raises Disposed, then drops every listener of ModifiedInServer and Disposed, empties
  // UnsavedProperties and clears the updates.
  void Dispose();

 protected:
  void OnDirtyProperty(IObservableProperty& property) override;

 private:
  std::string username_;
  std::weak_ptr<Networking::IPeer> clientPeer_;
  engine::Event<ObservableServerProfile&> modifiedInServer_;
  engine::Event<ObservableServerProfile&> disposed_;
};

}  // namespace Vessik::MasterServer
