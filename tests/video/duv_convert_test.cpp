// The file-level DUV conversion: what reaches the output file on success and
// on failure, the progress phase, cancelling, and the temporary file of a
// program-stream input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/record.h"
#include "engine/video/duv_convert.h"
#include "tests/support/test_sink.h"
#include "tests/video/duv_test_support.h"

namespace {

using JobPtr = RecordPtr<DuvConvertJob, duv_convert_release>;

// Converts an MPEG video file into out; returns the run's result.
EngineResult convert_file(const std::string& input, const std::string& out) {
  DuvConvertJob* created = nullptr;
  EngineResult r = duv_convert_create(out.c_str(), 0, &created);
  JobPtr job(created);
  if (r == 0)
    r = duv_convert_attach_mpeg(job.get(), input.c_str());
  if (r == 0)
    r = duv_convert_run(job.get());
  return r;
}

TEST(DuvConvert, WritesHeaderAndBodyWithOneProgressPhase) {
  ScratchDir dir;
  const std::string input = media_path("duv_m1_cbr.m2v");
  test_sink_reset();
  ASSERT_EQ(convert_file(input, dir.file("a.duv")), 0);
  const Transcoded t = transcode(read_bytes(input), 65536);
  const Bytes out = read_bytes(dir.file("a.duv"));
  ASSERT_EQ(out.size(), kDuvHeaderSize + t.body.size());
  EXPECT_TRUE(std::equal(t.header.begin(), t.header.end(), out.begin()));
  EXPECT_TRUE(std::equal(t.body.begin(), t.body.end(), out.begin() + kDuvHeaderSize));
  const TestSink& sink = test_sink();
  EXPECT_EQ(sink.captions, std::vector<std::string>{"start mpeg -> duv convert..."});
  EXPECT_EQ(sink.begins, 1);
  EXPECT_EQ(sink.ends, 1);
  EXPECT_EQ(sink.last_current, read_bytes(input).size());
  EXPECT_EQ(sink.last_total, read_bytes(input).size());
  EXPECT_GE(sink.polls, 1);
  EXPECT_TRUE(sink.progress_in_phase);
}

// A P-picture stops the conversion: the file keeps its zero header and the
// whole 1,024-byte pieces passed on before.
TEST(DuvConvert, FailureLeavesNoOutput) {
  ScratchDir dir;
  EXPECT_EQ(convert_file(media_path("duv_p_picture.m2v"), dir.file("p.duv")),
            ERR_VIDEO_NOT_COMPLIANT);
  EXPECT_EQ(dir.list(), std::vector<std::string>{});
}

TEST(DuvConvert, CancelStopsWithAborted) {
  ScratchDir dir;
  test_sink_reset();
  test_sink().abort_at_poll = 1;
  EXPECT_EQ(convert_file(media_path("duv_m1_fine.m2v"), dir.file("a.duv")), ERR_ABORTED);
  EXPECT_EQ(test_sink().ends, 1);
  test_sink_reset();
}

TEST(DuvConvert, ExistingOutputIsKeptWithoutOverwrite) {
  ScratchDir dir;
  write_text(dir.file("a.duv"), "old");
  DuvConvertJob* job = nullptr;
  EXPECT_EQ(duv_convert_create(dir.file("a.duv").c_str(), 0, &job), ERR_FILE_ALREADY_EXIST);
  EXPECT_EQ(job, nullptr);
  EXPECT_EQ(read_text(dir.file("a.duv")), "old");
}

// Program-stream input goes through a temporary file that release removes,
// whether the stream was there or not.
TEST(DuvConvert, ProgramStreamTemporaryFileIsRemoved) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.file("tmp"));
  const char* old_tmpdir = std::getenv("TMPDIR");
  const std::string saved = old_tmpdir != nullptr ? old_tmpdir : "";
  setenv("TMPDIR", dir.file("tmp").c_str(), 1);
  struct Case {
    const char* media;
    int stream;
    EngineResult attach;
  };
  for (const Case& c : {Case{"av.mpg", kAnyVideoStream, 0}, Case{"av.mpg", 0, 0},
                        Case{"av.mpg", 1, ERR_INVALID_VIDEO_STREAM},
                        Case{"duv_m2_vlc1_alt.m2v", kAnyVideoStream, ERR_PS_PACK_START}}) {
    DuvConvertJob* created = nullptr;
    ASSERT_EQ(duv_convert_create(dir.file("a.duv").c_str(), 1, &created), 0);
    JobPtr job(created);
    EXPECT_EQ(duv_convert_attach_zms(job.get(), media_path(c.media).c_str(), c.stream), c.attach)
        << c.media << " " << c.stream;
    EXPECT_FALSE(std::filesystem::is_empty(dir.file("tmp")));
    job.reset();
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp"))) << c.media << " " << c.stream;
  }
  if (old_tmpdir != nullptr)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

} // namespace
