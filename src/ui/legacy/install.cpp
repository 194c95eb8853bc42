#include "ui/legacy/install.h"

#include "ui/legacy/legacy_account_forms.h"

namespace Korvane::ui::legacy {

void RegisterTypes() {
  // The account forms: the plain one and the two over the flow's panels.
  ::KorvaneAccountLogin::StaticType();
  Korvane::KorvaneAccountLogin::StaticType();
  Korvane::KorvaneAccountRegistration::StaticType();
}

}  // namespace Korvane::ui::legacy
