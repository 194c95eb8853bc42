#pragma once
// How an account signs in; stored with the account as its number, and remembered by the
// client for its next automatic sign-in.

#include <cstdint>

namespace Vessik::MasterServer {

enum class SigninMethod : std::int32_t {
  Normal = 0,
  Google = 1,
  Huawei = 2,
  Guest = 3,
  GameCenter = 4,
  Facebook = 5,
};

}  // namespace Vessik::MasterServer
