#pragma once
// Composite formatting of localized texts: "{0} of {1}" filled with argument texts.
// A format item is "{index[,alignment][:format]}"; "{{" and "}}" stand for braces. The
// format part is accepted and ignored (the arguments are texts already). A malformed item
// or an index without an argument throws std::invalid_argument, which the callers turn
// into their logged fallback.

#include <string>
#include <string_view>
#include <vector>

namespace Korvane {

std::string FormatComposite(std::string_view format, const std::vector<std::string>& args);

}  // namespace Korvane
