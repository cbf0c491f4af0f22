#pragma once
// The dictation records' internally tagged values read with the codec's one reader; these are
// the names they declare themselves with.

#include "base/codec/internally_tagged.h"

namespace zuvo::hub::dictation {

using base::codec::InternalTagSpec;
using base::codec::make_tagged;
using base::codec::tag_of;
using base::codec::Unit;

}  // namespace zuvo::hub::dictation
