#pragma once
// The packets of the spawn protocol between clients, the master, spawners and spawned game
// servers. Fields travel in declaration order (see SerializablePacket); dictionaries use the
// nested form of SerializationExtensions::WriteDictionary.

#include <cstdint>
#include <optional>
#include <string>

#include "masterserver/modules/spawners/spawn_status.h"
#include "masterserver/net/serializable_packet.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

// A spawner registering with the master (32010).
class SpawnerOptions : public Networking::SerializablePacket {
 public:
  // The public address of the spawner's machine, handed to the game servers it starts.
  std::string MachineIp = "xxx.xxx.xxx.xxx";
  // 0: no limit.
  std::int32_t MaxProcesses = 0;
  // Absent is written as an empty dictionary and reads back as one.
  std::optional<Networking::StringMap> Properties;
  std::string Region = "International";

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
  // "PublicIp: ..., MaxProcesses: ..., Region: ..., Properties: [k : v; ...]"
  std::string ToString() const;
};

// A client asking the master for a game server (32012).
class ClientsSpawnRequestPacket : public Networking::SerializablePacket {
 public:
  std::string Region;
  Networking::StringMap Options;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

// The master telling a spawner to start a process (32011).
class SpawnRequestPacket : public Networking::SerializablePacket {
 public:
  std::int32_t SpawnerId = 0;
  std::int32_t SpawnId = 0;
  // The code the started process must present when it registers. Never logged.
  std::string SpawnCode;
  // Extra command-line text, written by master-side game code.
  std::string CustomArgs;
  std::string OverrideExePath;
  Networking::StringMap Properties;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

// The spawner's answer once the process has started.
class SpawnResultPacket : public Networking::SerializablePacket {
 public:
  Networking::StringMap Properties;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

// A status push to the requester (32013).
class SpawnStatusUpdatePacket : public Networking::SerializablePacket {
 public:
  std::int32_t SpawnId = 0;
  SpawnStatus Status = SpawnStatus::None;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

// The spawner reporting a started process (32017).
class SpawnedProcessStartedPacket : public Networking::SerializablePacket {
 public:
  std::int32_t SpawnId = 0;
  std::int32_t ProcessId = 0;
  // The full argument line. It carries the spawn code, which only the master that made
  // it receives; logs show the masked form.
  std::string CmdArgs;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

// A spawned game server reporting that it is ready (32015).
class SpawnFinalizationPacket : public Networking::SerializablePacket {
 public:
  std::int32_t SpawnId = 0;
  Networking::StringMap FinalizationData;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

// The master asking a spawner to kill a process (32016).
class KillSpawnedProcessPacket : public Networking::SerializablePacket {
 public:
  std::int32_t SpawnerId = 0;
  std::int32_t SpawnId = 0;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

// A spawned process proving to the master which spawn it is (32014).
class RegisterSpawnedProcessPacket : public Networking::SerializablePacket {
 public:
  std::int32_t SpawnId = 0;
  std::string SpawnCode;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

}  // namespace Vessik::MasterServer
