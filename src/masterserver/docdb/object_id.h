#pragma once
// Document ids: 12 bytes written as 24 lower-case hex digits. The first four bytes are the
// creation second (big-endian, so ids sort roughly by age), the other eight come fresh from
// the system's cryptographic generator for every id, which keeps ids from different
// processes (and from a forked child) apart without any coordination.

#include <string>
#include <string_view>

namespace Vessik::MasterServer::DocDb {

std::string NewObjectId();

bool IsObjectId(std::string_view text) noexcept;

}  // namespace Vessik::MasterServer::DocDb
