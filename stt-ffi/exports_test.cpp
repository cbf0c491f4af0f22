#include "zuvo_stt_ffi.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

TEST(SttFfi, VersionIsLibraryOwnedAndFreeAcceptsNull) {
  EXPECT_STREQ(zuvo_stt_version(), "0.1.0+spec2");
  EXPECT_EQ(zuvo_stt_version(), zuvo_stt_version());
  zuvo_stt_string_free(nullptr);
}
