#pragma once
// The repeated rounds of PBKDF2-HMAC-SHA1 on the processor's SHA instructions, two output
// blocks side by side. A round is two block compressions that depend on each other, so one
// block alone leaves the SHA unit waiting on its own results; two independent blocks fill it.

#include <cstdint>

namespace Vessik::MasterServer {

// Whether this processor has the SHA instructions (and the SSE levels they come with).
bool HasShaExtensions();

// Rounds 2..iterations for two output blocks. `inner` and `outer` are the SHA-1 chaining
// words after the HMAC key's inner and outer pad blocks; `sum` holds each block's first
// round digest (U1) on entry and the xor of all its rounds' digests on return. Words are in
// SHA-1's order (h0..h4). Only where HasShaExtensions() says so.
void Pbkdf2RoundsWithShaExtensions(const std::uint32_t (&inner)[5], const std::uint32_t (&outer)[5],
                                   std::uint32_t (&sum)[2][5], int iterations);

}  // namespace Vessik::MasterServer
