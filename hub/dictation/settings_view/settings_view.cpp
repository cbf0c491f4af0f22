#include "hub/dictation/settings_view/settings_view.h"

namespace zuvo::hub::dictation {

std::string settings_view_json(DictationSettingsView view) { return base::codec::write_json(view); }

}  // namespace zuvo::hub::dictation
