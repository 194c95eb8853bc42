/*
 * Holds a player's properties by code, hears each change and turns the whole profile, or only its
 * changed part, into bytes and back. A property's dirty event reaches OnDirtyProperty, which
 * records the property as unsent and unsaved before it raises the profile's own events. GetUpdates
 * writes the unsent ones but does not forget them, so ClearUpdates has to follow once they are
 * sent. On the other side ApplyUpdates hands each block to the property with the same code.
 */
#include "masterserver/modules/profiles/observable_profile.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "masterserver/modules/profiles/profile_bytes.h"

namespace Vessik::MasterServer {
namespace {

using Networking::EndianBinaryReader;
using Networking::EndianBinaryWriter;

// The length lets a reader step over a block without knowing the property's kind. An ObservableInt
// with code 7 and value 5 becomes 00 07, 00 00 00 04, 00 00 00 05: ten bytes.
void WriteEntry(EndianBinaryWriter& writer, std::int16_t code, const std::vector<std::uint8_t>& data) {
  writer.Write(code);
  writer.Write(static_cast<std::int32_t>(data.size()));
  writer.Write(data);
}

// The result is a view that owns no bytes, so the data behind the reader must outlive it.
std::span<const std::uint8_t> ReadBlock(EndianBinaryReader& reader) {
  const std::int32_t length = reader.ReadInt32();
  if (length < 0) throw std::out_of_range("negative block length " + std::to_string(length) + " in a profile");
  return reader.ReadSpan(length);
}

}  // namespace

// Compares pointers, not codes or values. Adding A, B and A again leaves A, B, so a property keeps
// the place of its first change.
bool PropertySet::Add(IObservableProperty* property) {
  if (Contains(property)) return false;
  items_.push_back(property);
  return true;
}

bool PropertySet::Contains(const IObservableProperty* property) const {
  return std::find(items_.begin(), items_.end(), property) != items_.end();
}

ObservableProfile::~ObservableProfile() {
  // A property may outlive its profile (its owner may keep it): it must not call back here.
  for (auto& [code, entry] : properties_) entry.property->OnDirty().Unsubscribe(entry.dirtyToken);
}

void ObservableProfile::AddProperty(std::shared_ptr<IObservableProperty> property) {
  if (!property) throw std::invalid_argument("a profile property may not be null");
  const std::int16_t code = property->Key();
  if (properties_.contains(code)) {
    throw std::invalid_argument("the profile has a property with the code " + std::to_string(code) + " already");
  }
  Entry entry;
  // The handler holds this profile's address, which is why the destructor has to unsubscribe it.
  // The call is virtual, so a change in a server profile lands in its override.
  entry.dirtyToken = property->OnDirty().Subscribe([this](IObservableProperty& changed) { OnDirtyProperty(changed); });
  // The raw pointer has to be taken before the move below empties `property`; the shared pointer
  // in properties_ then keeps it valid.
  order_.push_back(property.get());
  entry.property = std::move(property);
  properties_.emplace(code, std::move(entry));
}

IObservableProperty* ObservableProfile::GetProperty(std::int16_t code) const {
  const auto found = properties_.find(code);
  return found == properties_.end() ? nullptr : found->second.property.get();
}

std::vector<std::uint8_t> ObservableProfile::ToBytes() const {
  return ProfileBytes::Written([&](EndianBinaryWriter& writer) {
    writer.Write(static_cast<std::int32_t>(order_.size()));
    for (const IObservableProperty* property : order_) WriteEntry(writer, property->Key(), property->ToBytes());
  });
}

// Applies each entry as soon as it is read, so a throw midway leaves the earlier properties
// changed. Whether loading marks a property dirty is up to its kind: ObservableInt stays silent,
// ObservableFloat and ObservableString do not.
void ObservableProfile::FromBytes(std::span<const std::uint8_t> data) {
  auto reader = ProfileBytes::Reader(data);
  const std::int32_t count = reader.ReadInt32();
  for (std::int32_t i = 0; i < count; ++i) {
    IObservableProperty* property = GetProperty(reader.ReadInt16());
    if (!property) return;
    property->FromBytes(ReadBlock(reader));
  }
}

std::vector<std::uint8_t> ObservableProfile::GetUpdates() const {
  return ProfileBytes::Written([&](EndianBinaryWriter& writer) { GetUpdates(writer); });
}

void ObservableProfile::GetUpdates(EndianBinaryWriter& writer) const {
  writer.Write(static_cast<std::int32_t>(notBroadcastedProperties_.size()));
  for (const IObservableProperty* property : notBroadcastedProperties_) {
    WriteEntry(writer, property->Key(), property->GetUpdates());
  }
}

void ObservableProfile::ApplyUpdates(std::span<const std::uint8_t> data) {
  auto reader = ProfileBytes::Reader(data);
  ApplyUpdates(reader);
}

void ObservableProfile::ApplyUpdates(EndianBinaryReader& reader) {
  const std::int32_t count = reader.ReadInt32();
  // The spans point into the caller's data, which must stay in place until the second loop is
  // done.
  std::vector<std::pair<std::int16_t, std::span<const std::uint8_t>>> blocks;
  std::set<std::int16_t> seen;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int16_t code = reader.ReadInt16();
    const auto block = ReadBlock(reader);
    // With the codes 3, 5, 3 the second block of 3 is still read, to move the reader on, and then
    // dropped.
    if (seen.insert(code).second) blocks.emplace_back(code, block);
  }
  for (const auto& [code, block] : blocks) {
    if (IObservableProperty* property = GetProperty(code)) property->ApplyUpdates(block);
  }
}

void ObservableProfile::ClearUpdates() {
  for (IObservableProperty* property : notBroadcastedProperties_) property->ClearUpdates();
  // Emptied last, because this set is the record of which properties have updates to clear.
  notBroadcastedProperties_.Clear();
}

std::map<std::string, std::string> ObservableProfile::ToStringsDictionary() const {
  std::map<std::string, std::string> strings;
  for (const IObservableProperty* property : order_) {
    // The map sorts its keys as text, so code 10 comes before code 2, unlike the binary forms,
    // which keep the order of adding.
    strings[std::to_string(property->Key())] = property->SerializeToString();
  }
  return strings;
}

void ObservableProfile::FromStrings(const std::map<std::string, std::string>& strings) {
  for (const auto& [key, value] : strings) {
    std::int16_t code = 0;
    // Only the key is parsed inside the try. "abc" or "70000", too large for 16 bits, is skipped,
    // while an error from the value's own parsing reaches the caller.
    try {
      code = ProfileBytes::ParseInteger<std::int16_t>(key);
    } catch (const std::invalid_argument&) {
      continue;
    }
    if (IObservableProperty* property = GetProperty(code)) property->DeserializeFromString(value);
  }
}

// Both sets are filled before the events go out, so a listener already finds the property in them.
// A repeated change adds nothing to the sets but raises the events again.
void ObservableProfile::OnDirtyProperty(IObservableProperty& property) {
  notBroadcastedProperties_.Add(&property);
  UnsavedProperties.Add(&property);
  modified_.Invoke(*this);
  propertyUpdated_.Invoke(property.Key(), property);
}

ObservableServerProfile::ObservableServerProfile(std::string username) : username_(std::move(username)) {}

ObservableServerProfile::ObservableServerProfile(std::string username,
                                                 const std::shared_ptr<Networking::IPeer>& clientPeer)
    : username_(std::move(username)), clientPeer_(clientPeer) {}

void ObservableServerProfile::OnDirtyProperty(IObservableProperty& property) {
  // The base runs first, so ModifiedInServer comes after Modified and PropertyUpdated.
  ObservableProfile::OnDirtyProperty(property);
  modifiedInServer_.Invoke(*this);
}

void ObservableServerProfile::Dispose() {
  // Raised before anything is emptied, so listeners can still read the unsaved properties and
  // pending updates.
  disposed_.Invoke(*this);
  modifiedInServer_.Clear();
  disposed_.Clear();
  UnsavedProperties.Clear();
  ClearUpdates();
}

}  // namespace Vessik::MasterServer
