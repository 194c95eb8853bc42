/*
 * Writes and reads values of many types in network messages, choosing the encoding by the type a
 * std::any holds. One table, built on first use, pairs each supported type with a write and a read
 * function; WriteObject and ReadObject search it, and allowedTypes lists its types. No type tag
 * goes into the message, so the reading side must already know which type to ask for. Game
 * objects, identities and transforms travel as net ids and are looked up again on arrival.
 */
#include "gameserver/replication/network_writer_reader_extensions.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/plane.h"
#include "engine/math/quaternion.h"
#include "engine/math/ray.h"
#include "engine/math/rect.h"
#include "engine/math/vector4.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"

using engine::NetworkReader;
using engine::NetworkWriter;

std::uint16_t NetworkWriterReaderExtensions::ReadBytesAndSizeNonAlloc(NetworkReader& reader,
                                                                      std::span<std::uint8_t> bytes) {
  return reader.ReadBytesAndSize(bytes);
}

namespace {

using Decimal = NetworkWriterReaderExtensions::Decimal;
using Hash128 = NetworkWriterReaderExtensions::Hash128;

// One entry per kind of allowedTypes, in its order.
struct Kind {
  // Must be exactly the type that write casts to, since std::any_cast throws on any other.
  std::type_index type;
  // Plain function pointers, so the lambdas stored here cannot capture anything.
  void (*write)(NetworkWriter&, const std::any&);
  std::any (*read)(NetworkReader&);
};

// Fills in only the write half. The caller has to set read on the new entry before pushing
// another, because ReadObject calls the pointer without testing it.
template <class T>
Kind Plain() {
  // T selects the Write overload, so each integer width keeps its own encoding; casting to a
  // reference avoids copying the value.
  return {typeid(T), [](NetworkWriter& w, const std::any& v) { w.Write(std::any_cast<const T&>(v)); },
          nullptr};
}

// The order x, y, width, height is the wire format, and the read function of the Rect entry must
// follow it.
void WriteRect(NetworkWriter& w, const engine::Rect& r) {
  w.Write(r.x);
  w.Write(r.y);
  w.Write(r.width);
  w.Write(r.height);
}

// Gives 0 for a null object and for one without an identity of its own; 0 reads back as a null
// pointer. Parents are not searched.
std::uint32_t NetIdOf(const engine::GameObject* object) {
  const engine::NetworkIdentity* identity = object ? object->GetComponent<engine::NetworkIdentity>() : nullptr;
  return identity ? identity->netId() : 0;
}

// The server's objects where this world runs a server, else the client's copies.
engine::NetworkIdentity* FindIdentity(NetworkReader& r) {
  // The id is consumed before it is tested, so a null reference still leaves the reader at the
  // start of the next value.
  const std::uint32_t netId = r.ReadPackedUInt32();
  if (netId == 0) return nullptr;
  return engine::NetworkServer::active() ? engine::NetworkServer::FindLocalObject(netId)
                                         : engine::ClientScene::FindLocalObject(netId);
}

// Kept apart from the other network kinds because its entry sits in the middle of the table,
// between Color32 and Quaternion, while theirs come last.
void AddSceneObjectKind(std::vector<Kind>& k) {
  k.push_back({typeid(engine::GameObject*),
               [](NetworkWriter& w, const std::any& v) { w.WritePackedUInt32(NetIdOf(std::any_cast<engine::GameObject*>(v))); },
               [](NetworkReader& r) -> std::any {
                 engine::NetworkIdentity* identity = FindIdentity(r);
                 // The cast keeps the pointer type: the result is a std::any holding a null
                 // GameObject*, which a caller can tell from the empty one returned for an
                 // unsupported type.
                 return identity ? identity->gameObject() : static_cast<engine::GameObject*>(nullptr);
               }});
}

void AddNetworkKinds(std::vector<Kind>& k) {
  k.push_back({typeid(engine::NetworkIdentity*),
               [](NetworkWriter& w, const std::any& v) {
                 const auto* identity = std::any_cast<engine::NetworkIdentity*>(v);
                 w.WritePackedUInt32(identity ? identity->netId() : 0);
               },
               [](NetworkReader& r) -> std::any { return FindIdentity(r); }});
  k.push_back({typeid(NetworkWriterReaderExtensions::NetworkInstanceId),
               [](NetworkWriter& w, const std::any& v) {
                 w.WritePackedUInt32(std::any_cast<const NetworkWriterReaderExtensions::NetworkInstanceId&>(v).value);
               },
               [](NetworkReader& r) -> std::any {
                 // The id is returned as read, with no lookup, so it survives even when the object
                 // is not present on this side.
                 return NetworkWriterReaderExtensions::NetworkInstanceId{r.ReadPackedUInt32()};
               }});
  k.push_back({typeid(engine::Transform*),
               [](NetworkWriter& w, const std::any& v) {
                 const auto* transform = std::any_cast<engine::Transform*>(v);
                 // A transform is named by the identity on its own game object. One on a child
                 // without an identity is written as 0 and comes back null.
                 w.WritePackedUInt32(transform ? NetIdOf(transform->gameObject()) : 0);
               },
               [](NetworkReader& r) -> std::any {
                 engine::NetworkIdentity* identity = FindIdentity(r);
                 return identity ? identity->transform() : static_cast<engine::Transform*>(nullptr);
               }});
}

// Built once, on the first call, and unchanged afterwards. The push order is also the order of
// allowedTypes, so a new kind placed in the middle shifts the positions after it.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = [] {
    std::vector<Kind> k;
    k.push_back(Plain<char>());
    // Whatever type the lambda returns is what the std::any will hold, so each read must return
    // exactly its entry's type, or the caller's any_cast to that type fails.
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadChar(); };
    k.push_back(Plain<std::uint8_t>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadByte(); };
    k.push_back(Plain<std::int8_t>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadSByte(); };
    k.push_back(Plain<std::int16_t>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadInt16(); };
    k.push_back(Plain<std::uint16_t>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadUInt16(); };
    k.push_back(Plain<std::int32_t>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadInt32(); };
    k.push_back(Plain<std::uint32_t>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadUInt32(); };
    // Matches the one built-in type behind std::int64_t: where that is long, a std::any holding a
    // long long finds no entry, though both have 64 bits.
    k.push_back(Plain<std::int64_t>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadInt64(); };
    k.push_back(Plain<std::uint64_t>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadUInt64(); };
    k.push_back(Plain<float>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadSingle(); };
    k.push_back(Plain<double>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadDouble(); };
    // The words travel raw in array order, with no interpretation; the read loop fills them in the
    // same order.
    k.push_back({typeid(Decimal),
                 [](NetworkWriter& w, const std::any& v) {
                   for (std::int32_t word : std::any_cast<const Decimal&>(v).bits) w.Write(word);
                 },
                 [](NetworkReader& r) -> std::any {
                   Decimal d;
                   for (std::int32_t& word : d.bits) word = r.ReadInt32();
                   return d;
                 }});
    // Matches std::string only. A std::any made from a string literal holds a const char* and is
    // refused by WriteObject.
    k.push_back(Plain<std::string>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadString(); };
    k.push_back(Plain<bool>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadBoolean(); };
    k.push_back(Plain<engine::Vector2>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadVector2(); };
    k.push_back(Plain<engine::Vector3>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadVector3(); };
    k.push_back(Plain<engine::Vector4>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadVector4(); };
    k.push_back(Plain<engine::Color>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadColor(); };
    k.push_back(Plain<engine::Color32>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadColor32(); };
    AddSceneObjectKind(k);
    k.push_back(Plain<engine::Quaternion>());
    k.back().read = [](NetworkReader& r) -> std::any { return r.ReadQuaternion(); };
    k.push_back({typeid(engine::Rect),
                 [](NetworkWriter& w, const std::any& v) { WriteRect(w, std::any_cast<const engine::Rect&>(v)); },
                 [](NetworkReader& r) -> std::any {
                   engine::Rect rect{};
                   rect.x = r.ReadSingle();
                   rect.y = r.ReadSingle();
                   rect.width = r.ReadSingle();
                   rect.height = r.ReadSingle();
                   return rect;
                 }});
    // Plane and ray are read back field by field: their constructors would normalise.
    k.push_back({typeid(engine::Plane),
                 [](NetworkWriter& w, const std::any& v) {
                   const auto& p = std::any_cast<const engine::Plane&>(v);
                   w.Write(p.normal);
                   w.Write(p.distance);
                 },
                 [](NetworkReader& r) -> std::any {
                   engine::Plane p;
                   p.normal = r.ReadVector3();
                   p.distance = r.ReadSingle();
                   return p;
                 }});
    k.push_back({typeid(engine::Ray),
                 [](NetworkWriter& w, const std::any& v) {
                   const auto& ray = std::any_cast<const engine::Ray&>(v);
                   w.Write(ray.origin);
                   w.Write(ray.direction);
                 },
                 [](NetworkReader& r) -> std::any {
                   engine::Ray ray;
                   ray.origin = r.ReadVector3();
                   ray.direction = r.ReadVector3();
                   return ray;
                 }});
    k.push_back({typeid(engine::Matrix4x4),
                 [](NetworkWriter& w, const std::any& v) {
                   for (float f : std::any_cast<const engine::Matrix4x4&>(v).m) w.Write(f);
                 },
                 [](NetworkReader& r) -> std::any {
                   // Elements are read in the storage order of m, the order the write loop uses.
                   engine::Matrix4x4 m{};
                   for (float& f : m.m) f = r.ReadSingle();
                   return m;
                 }});
    k.push_back({typeid(Hash128),
                 [](NetworkWriter& w, const std::any& v) { w.WriteBytes(std::any_cast<const Hash128&>(v).bytes); },
                 [](NetworkReader& r) -> std::any {
                   Hash128 h;
                   const auto bytes = r.ReadBytes(static_cast<int>(h.bytes.size()));
                   // Copied only when every byte arrived, so a short read yields a default Hash128
                   // and not a partly filled one.
                   if (bytes.size() == h.bytes.size()) std::copy(bytes.begin(), bytes.end(), h.bytes.begin());
                   return h;
                 }});
    AddNetworkKinds(k);
    return k;
  }();
  return kinds;
}

}  // namespace

// Derived from the table, so the two cannot drift apart. The reference stays valid because the
// vector is static.
const std::vector<std::type_index>& NetworkWriterReaderExtensions::allowedTypes() {
  static const std::vector<std::type_index> types = [] {
    std::vector<std::type_index> t;
    for (const Kind& kind : Kinds()) t.push_back(kind.type);
    return t;
  }();
  return types;
}

// False for an empty value or a type not in the table, and then nothing has been written.
bool NetworkWriterReaderExtensions::WriteObject(NetworkWriter& writer, const std::any& value) {
  if (!value.has_value()) return false;
  for (const Kind& kind : Kinds()) {
    // Exact type match with no conversions: a const GameObject* or a pointer to a derived class
    // does not match the GameObject* entry.
    if (kind.type == std::type_index(value.type())) {
      kind.write(writer, value);
      return true;
    }
  }
  return false;
}

// Type must be the one the writer used: asking for a double where a float was written takes the
// wrong number of bytes and misaligns all that follows. An unsupported type gives an empty
// std::any and consumes nothing. A failed read is not signalled by the return value.
std::any NetworkWriterReaderExtensions::ReadObject(NetworkReader& reader, std::type_index type) {
  for (const Kind& kind : Kinds()) {
    if (kind.type == type) return kind.read(reader);
  }
  return {};
}

std::vector<std::uint8_t> NetworkWriterExtensions::CloneByteArray(const NetworkWriter& writer) {
  const auto bytes = writer.AsSpan();
  // Stops at the write position, so anything in the span beyond it is left out. The result is a
  // copy that later writes do not change.
  return {bytes.begin(), bytes.begin() + writer.Position()};
}
