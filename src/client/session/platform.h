#pragma once

// What the client knows of the platform it was built for. This build targets a phone
// build of the generic store, never the Huawei one.

namespace Korvane::Platform {

constexpr bool IsMobilePlatform() { return true; }
constexpr bool IsHuaweiPlatform() { return false; }

}  // namespace Korvane::Platform
