#include "desktop/audio/source_format.h"
namespace zuvo::desktop::audio {

std::uint32_t bytes_per_sample(SourceSampleKind kind) {
  switch (kind) {
    case SourceSampleKind::u8: return 1;
    case SourceSampleKind::i16: return 2;
    case SourceSampleKind::i24: return 3;
    case SourceSampleKind::i32: return 4;
    case SourceSampleKind::f32: return 4;
    case SourceSampleKind::f64: return 8;
  }
  return 0;
}

}  // namespace zuvo::desktop::audio
