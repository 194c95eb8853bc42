/*
 * Writes and reads the spawn packets field by field. The reader finds fields by position alone, so
 * each pair of methods must keep the same order and types, and a change to one side needs the same
 * change in the other and in every program that speaks the protocol.
 */
#include "masterserver/modules/spawners/spawn_packets.h"

#include <string>

namespace Vessik::MasterServer {

namespace SE = Networking::SerializationExtensions;
using Networking::EndianBinaryReader;
using Networking::EndianBinaryWriter;

// For a status outside the enum, which a packet can carry, the number itself is returned.
std::string SpawnStatusName(SpawnStatus status) {
  switch (status) {
    case SpawnStatus::Killed: return "Killed";
    case SpawnStatus::Aborted: return "Aborted";
    case SpawnStatus::Aborting: return "Aborting";
    case SpawnStatus::None: return "None";
    case SpawnStatus::InQueue: return "InQueue";
    case SpawnStatus::StartingProcess: return "StartingProcess";
    case SpawnStatus::WaitingForProcess: return "WaitingForProcess";
    case SpawnStatus::ProcessRegistered: return "ProcessRegistered";
    case SpawnStatus::Finalized: return "Finalized";
  }
  return std::to_string(static_cast<std::int32_t>(status));
}

void SpawnerOptions::ToBinaryWriter(EndianBinaryWriter& writer) const {
  writer.Write(MachineIp);
  writer.Write(MaxProcesses);
  // The optional becomes a pointer, null when absent, so the dictionary keeps its place and Region
  // still follows it.
  SE::WriteDictionary(writer, Properties ? &*Properties : nullptr);
  writer.Write(Region);
}

void SpawnerOptions::FromBinaryReader(EndianBinaryReader& reader) {
  MachineIp = reader.ReadString();
  MaxProcesses = reader.ReadInt32();
  Properties = SE::ReadDictionary(reader);
  Region = reader.ReadString();
}

std::string SpawnerOptions::ToString() const {
  // The machine address appears under the label PublicIp. Absent properties are passed on as null,
  // as in the writer.
  return "PublicIp: " + MachineIp + ", MaxProcesses: " + std::to_string(MaxProcesses) + ", Region: " + Region +
         ", Properties: " + SE::ToReadableString(Properties ? &*Properties : nullptr);
}

void ClientsSpawnRequestPacket::ToBinaryWriter(EndianBinaryWriter& writer) const {
  writer.Write(Region);
  SE::WriteDictionary(writer, Options);
}

void ClientsSpawnRequestPacket::FromBinaryReader(EndianBinaryReader& reader) {
  Region = reader.ReadString();
  Options = SE::ReadDictionary(reader);
}

// Three strings in a row follow the two ids. If two of them changed places on one side, the packet
// would still read without an error and the values would end up in the wrong fields.
void SpawnRequestPacket::ToBinaryWriter(EndianBinaryWriter& writer) const {
  writer.Write(SpawnerId);
  writer.Write(SpawnId);
  writer.Write(SpawnCode);
  writer.Write(CustomArgs);
  // SendSpawnRequest does not set this field, but it must be written all the same, since the
  // reader takes a string here before the dictionary.
  writer.Write(OverrideExePath);
  SE::WriteDictionary(writer, Properties);
}

void SpawnRequestPacket::FromBinaryReader(EndianBinaryReader& reader) {
  SpawnerId = reader.ReadInt32();
  SpawnId = reader.ReadInt32();
  SpawnCode = reader.ReadString();
  CustomArgs = reader.ReadString();
  OverrideExePath = reader.ReadString();
  Properties = SE::ReadDictionary(reader);
}

// SendSpawnRequest reads this from a successful answer and hands the properties to the task.
void SpawnResultPacket::ToBinaryWriter(EndianBinaryWriter& writer) const { SE::WriteDictionary(writer, Properties); }

void SpawnResultPacket::FromBinaryReader(EndianBinaryReader& reader) { Properties = SE::ReadDictionary(reader); }

void SpawnStatusUpdatePacket::ToBinaryWriter(EndianBinaryWriter& writer) const {
  writer.Write(SpawnId);
  // The cast fixes the width on the wire at 32 bits, whatever type the enum is built on.
  writer.Write(static_cast<std::int32_t>(Status));
}

void SpawnStatusUpdatePacket::FromBinaryReader(EndianBinaryReader& reader) {
  SpawnId = reader.ReadInt32();
  // The number is taken over as it comes; a value without a name stays as it is.
  Status = static_cast<SpawnStatus>(reader.ReadInt32());
}

// Both ids are 32-bit integers, so only their order tells the spawn from the process.
void SpawnedProcessStartedPacket::ToBinaryWriter(EndianBinaryWriter& writer) const {
  writer.Write(SpawnId);
  writer.Write(ProcessId);
  writer.Write(CmdArgs);
}

void SpawnedProcessStartedPacket::FromBinaryReader(EndianBinaryReader& reader) {
  SpawnId = reader.ReadInt32();
  ProcessId = reader.ReadInt32();
  CmdArgs = reader.ReadString();
}

// The id goes first, ahead of the part whose length varies.
void SpawnFinalizationPacket::ToBinaryWriter(EndianBinaryWriter& writer) const {
  writer.Write(SpawnId);
  SE::WriteDictionary(writer, FinalizationData);
}

void SpawnFinalizationPacket::FromBinaryReader(EndianBinaryReader& reader) {
  SpawnId = reader.ReadInt32();
  FinalizationData = SE::ReadDictionary(reader);
}

// Spawner first, then spawn: SendKillRequest fills both, and swapped ids would read back without
// an error.
void KillSpawnedProcessPacket::ToBinaryWriter(EndianBinaryWriter& writer) const {
  writer.Write(SpawnerId);
  writer.Write(SpawnId);
}

void KillSpawnedProcessPacket::FromBinaryReader(EndianBinaryReader& reader) {
  SpawnerId = reader.ReadInt32();
  SpawnId = reader.ReadInt32();
}

// The pair must match what the SpawnRequestPacket carried for this spawn: its id and its code.
void RegisterSpawnedProcessPacket::ToBinaryWriter(EndianBinaryWriter& writer) const {
  writer.Write(SpawnId);
  writer.Write(SpawnCode);
}

void RegisterSpawnedProcessPacket::FromBinaryReader(EndianBinaryReader& reader) {
  SpawnId = reader.ReadInt32();
  SpawnCode = reader.ReadString();
}

}  // namespace Vessik::MasterServer
