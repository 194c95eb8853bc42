#pragma once
// A port on 127.0.0.1 that was free a moment ago for both UDP and TCP, for tests that must
// name a port before a program under test binds it (another program may take it in between;
// tests that bind in-process use port 0 instead).

namespace engine::testing {

int FreePort();

}  // namespace engine::testing
