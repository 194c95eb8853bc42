#pragma once
// The templates of data/ the program carries built in, for what it shows before any bundle is
// on the device: the dialogs' template (data/ui/Dialogs.prefab, the back-key detector, the
// screen blocker and the single-instance dialogs). The build writes their texts in.

#include <string_view>

namespace Korvane {

std::string_view BuiltInDialogsTemplate();

}  // namespace Korvane
