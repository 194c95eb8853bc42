/*
 * Packs the profile changes of several users into one block of bytes and unpacks it again. Both
 * directions go through the fields in the same order, so a change to one needs the same change in
 * the other. Each user's Data passes through uninterpreted.
 */
#include "masterserver/modules/profiles/profile_change_set.h"

#include <stdexcept>

#include "masterserver/modules/profiles/profile_bytes.h"

namespace Vessik::MasterServer {

std::vector<std::uint8_t> ProfileChangeSet::ToBytes(const std::vector<ProfileChange>& changes) {
  return ProfileBytes::Written([&](Networking::EndianBinaryWriter& writer) {
    writer.Write(static_cast<std::int32_t>(changes.size()));
    for (const ProfileChange& change : changes) {
      writer.Write(std::string_view(change.Username));
      writer.Write(static_cast<std::int32_t>(change.Data.size()));
      writer.Write(change.Data);
    }
  });
}

std::vector<ProfileChange> ProfileChangeSet::FromBytes(std::span<const std::uint8_t> data) {
  std::vector<ProfileChange> changes;
  // The list is returned only after the whole block has been read; an error in a late entry
  // discards the earlier ones too.
  ProfileBytes::ReadWhole(data, [&](Networking::EndianBinaryReader& reader) {
    const std::int32_t count = reader.ReadInt32();
    if (count < 0) throw std::invalid_argument("negative count " + std::to_string(count) + " of profile changes");
    for (std::int32_t i = 0; i < count; ++i) {
      ProfileChange change;
      change.Username = reader.ReadString();
      const std::int32_t length = reader.ReadInt32();
      if (length < 0) throw std::invalid_argument("negative length " + std::to_string(length) + " of a profile change");
      const auto bytes = reader.ReadSpan(length);
      // Copied, because the span only views the input and the change may outlive it.
      change.Data.assign(bytes.begin(), bytes.end());
      changes.push_back(std::move(change));
    }
  });
  return changes;
}

}  // namespace Vessik::MasterServer
