/*
 * Keeps the map behind SetAccessor: Store holds one accessor per type, the last one stored, and
 * TypeName makes the type readable for the replacement warning.
 */
#include "masterserver/net/hrx_db_accessor_factory.h"

#include <cxxabi.h>

#include <cstdlib>

#include "masterserver/net/logging.h"

namespace Vessik::MasterServer {

namespace {

std::string TypeName(const std::type_info& type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : type.name();
  // The demangler allocates with malloc, hence free; the text is already copied into the string.
  std::free(readable);
  return name;
}

}  // namespace

void HrxDbAccessorFactory::Store(const std::type_info& type, std::shared_ptr<void> accessor) {
  auto& slot = accessors_[type];
  if (slot) Networking::Logs::Warn("Database accessor of type " + TypeName(type) + " was overwriten");
  slot = std::move(accessor);
}

}  // namespace Vessik::MasterServer
