// The shipped sample archive: it is what the generator writes today, and the
// built program extracts it completely.
#include <gtest/gtest.h>

#include "support/binary_run.h"
#include "support/in_process.h"

namespace vok_test {
namespace {

const std::string sample = std::string(UNVOK_SAMPLES) + "/sample.vok";

TEST(Sample, ShippedArchiveIsWhatTheGeneratorWrites) {
  BinaryRun t;
  const ProcessResult made = run_process(MAKE_SAMPLE, {t.folder / "made.vok"}, "", "");
  ASSERT_EQ(made.exit_code, 0);
  EXPECT_EQ(t.read("made.vok"), read_file(sample)) << "regenerate: make_sample samples/sample.vok";
}

TEST(Sample, ExtractsCompletely) {
  BinaryRun t;
  t.make_folder("OUT");
  const ProcessResult r = t.run({sample, "OUT"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(t.exists("OUT/README.TXT"));
  EXPECT_TRUE(t.exists("OUT/PICTURE.TXT"));
  EXPECT_TRUE(t.exists("OUT/VERSES.TXT"));
  EXPECT_TRUE(t.exists("OUT/NOTES/NOTE.TXT"));
  EXPECT_EQ(t.text("OUT/NOTES/NOTE.TXT"), "A file inside the NOTES folder.\r\n");
}

}  // namespace
}  // namespace vok_test
