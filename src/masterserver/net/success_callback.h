#pragma once
// The two shapes in which simple operations report back: on success `error` is empty, on
// failure `message` is.

#include <functional>
#include <optional>
#include <string>

namespace Vessik::Networking {

using SuccessCallback = std::function<void(bool isSuccessful, const std::optional<std::string>& error)>;
using SuccessCallbackWithMessage = std::function<void(bool isSuccessful, const std::optional<std::string>& message,
                                                      const std::optional<std::string>& error)>;

}  // namespace Vessik::Networking
