#include "hub/meetings/view_names/view_names.h"

// Declarations only; the names are written by the record codec.
