#pragma once
// ISynchronization: a part of a networked object replicated unbuffered through the object's
// SynchronizationBinder.

#include "engine/net/network_writer.h"

namespace QeSynchronization {

class ISynchronization {
 public:
  virtual ~ISynchronization() = default;
  virtual void Serialization(engine::NetworkWriter& writer) = 0;
  // Reads what Serialization wrote and applies it.
  virtual void Deserialization(engine::NetworkReader& reader) = 0;
  // Consumes exactly what Deserialization would read, applying nothing (this side has
  // authority).
  virtual void ClearReader(engine::NetworkReader& reader) = 0;
};

}  // namespace QeSynchronization
