#include "ui/legacy/install.h"

#include "ui/legacy/legacy_account_forms.h"
#include "ui/legacy/setting_panal.h"

namespace Korvane::ui::legacy {

void RegisterTypes() {
  // The account forms: the plain one and the two over the flow's panels.
  ::KorvaneAccountLogin::StaticType();
  Korvane::KorvaneAccountLogin::StaticType();
  Korvane::KorvaneAccountRegistration::StaticType();
  // The settings panel, which lives in a file nothing else of the program reaches.
  ::SettingPanal::StaticType();
}

}  // namespace Korvane::ui::legacy
