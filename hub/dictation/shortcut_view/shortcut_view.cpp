#include "hub/dictation/shortcut_view/shortcut_view.h"

// The view is a declaration; its writer comes from the record codec.
