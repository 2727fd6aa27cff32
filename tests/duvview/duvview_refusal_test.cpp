// duvview against a DUV header that promises a larger picture than its
// frames fill, and against failing writes: the file is refused at once in
// little memory, and a failed run leaves no half-written output behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/guarded_run.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

// in.duv: the ten 176x144 frames of a real conversion.
void convert_media(const ScratchDir& dir) {
  ProcessResult r = run_kelmux({"c", media_path("intra_176x144.m2v"), "in.duv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
}

// The same frames under a header that says 4096 x 4096 (16-bit width and
// height, little-endian, at bytes 8 and 10).
void write_lying_header(const ScratchDir& dir) {
  Bytes duv = read_bytes(dir.file("in.duv"));
  duv[8] = duv[10] = 0x00;
  duv[9] = duv[11] = 0x10;
  write_bytes(dir.file("lie.duv"), duv);
}

// The message with the digits of its byte position replaced by N.
std::string without_byte_position(const std::string& err) {
  const std::size_t digits = err.find("byte ") + 5;
  const std::size_t end = err.find(':', digits);
  if (end == std::string::npos)
    return err;
  std::string out(err, 0, digits);
  out += 'N';
  out.append(err, end);
  return out;
}

class DuvviewRefusal : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(DuvviewRefusal, LyingHeaderIsRefusedAtOnceWithoutOutput) {
  ScratchDir dir;
  convert_media(dir);
  write_lying_header(dir);
  std::vector<std::string> args = GetParam();
  const std::string output = args.back();
  GuardedRun run = run_guarded(DUVVIEW_BIN, args, dir.path());
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(without_byte_position(run.result.err),
            "frame 0, byte N: the frame ends before the picture is filled\n"
            "file name: lie.duv\ninvalid DUV streaming file\n");
  EXPECT_FALSE(file_exists(dir.file(output)));
  EXPECT_LT(run.seconds, kRefusalSeconds);
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer's own memory would count
  // One 4096 x 4096 picture of 4:2:0 samples is 24 MiB: none is made.
  EXPECT_LT(run.peak_kib, 16 * 1024);
#endif
}

INSTANTIATE_TEST_SUITE_P(Forms, DuvviewRefusal,
                         testing::Values(std::vector<std::string>{"lie.duv", "out.y4m"},
                                         std::vector<std::string>{"--frame", "0", "lie.duv",
                                                                  "out.png"}),
                         [](const auto& info) { return info.index == 0 ? "y4m" : "png"; });

TEST(DuvviewWriteError, RemovesTheHalfWrittenOutput) {
  ScratchDir dir;
  convert_media(dir);
  Guard guard;
  guard.file_size = 4096; // the header and a part of the first frame
  GuardedRun run = run_guarded(DUVVIEW_BIN, {"in.duv", "out.y4m"}, dir.path(), guard);
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.err, "file name: out.y4m\nfile write error\n");
  EXPECT_FALSE(file_exists(dir.file("out.y4m")));
}

TEST(DuvviewWriteError, LeavesAnOutputThatIsNoRegularFile) {
  ScratchDir dir;
  convert_media(dir);
  write_lying_header(dir);
  ASSERT_EQ(::mkfifo(dir.file("out.y4m").c_str(), 0600), 0);
  ProcessResult r =
      run_process({"timeout", "20", "sh", "-c",
                   "cat out.y4m > /dev/null & exec \"$0\" lie.duv out.y4m", DUVVIEW_BIN},
                  dir.path());
  EXPECT_EQ(r.status, 1);
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("out.y4m").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
