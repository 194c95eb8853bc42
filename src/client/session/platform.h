#pragma once

// What the client knows of the platform it was built for. This build targets a phone
// build of the generic store, never the Huawei one.

#include <string_view>

namespace Korvane::Platform {

constexpr bool IsMobilePlatform() { return true; }
constexpr bool IsHuaweiPlatform() { return false; }
// The package identifier the store knows the application by; the master checks sign-ups
// and sign-ins against it.
constexpr std::string_view ApplicationIdentifier() { return "com.vessik.korvane"; }

}  // namespace Korvane::Platform
