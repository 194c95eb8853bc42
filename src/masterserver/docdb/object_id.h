#pragma once
// Document ids: 12 bytes written as 24 lower-case hex digits. The first four bytes are the
// creation second (big-endian, so ids sort roughly by age), the other eight come from the
// system's cryptographic generator (drawn a batch at a time per thread, never the same bytes
// twice, and thrown away in a forked child), which keeps ids from different processes apart
// without any coordination.

#include <string>
#include <string_view>

namespace Vessik::MasterServer::DocDb {

std::string NewObjectId();

bool IsObjectId(std::string_view text) noexcept;

}  // namespace Vessik::MasterServer::DocDb
