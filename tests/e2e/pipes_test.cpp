// Inputs that can be read only once, from start to end (pipes and FIFOs):
// kelmux info detects and reports through one open file, demux reads forward
// only, and the commands that must seek or measure their input refuse it
// with a clear message on the input's name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/guarded_run.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

// Runs the shell script in dir with kelmux as $K, the media file as $M and
// $T a command that writes the processor time (user, system) of the command
// after it into the file elapsed, under a timeout that also ends a writer
// still waiting for its reader.
ProcessResult run_script(const ScratchDir& dir, const std::string& script,
                         const std::string& media) {
  return run_process({"timeout", "20", "sh", "-c", script, "sh"}, dir.path(),
                     {"K=" + kelmux_path(), "M=" + media_path(media),
                      "T=/usr/bin/time -q -f %U+%S -o " + dir.file("elapsed")});
}

// kelmux i of the media file through a FIFO gives the report of the file,
// under the FIFO's name.
void expect_same_report_through_fifo(const std::string& media) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ProcessResult through_fifo =
      run_script(dir, "timeout 20 sh -c 'cat \"$M\" > fifo' & exec \"$K\" i fifo", media);
  ProcessResult direct = run_process({kelmux_path(), "i", media_path(media)});
  ASSERT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(through_fifo.status, 0) << through_fifo.err;
  EXPECT_EQ(through_fifo.err, "");
  const std::string report = direct.out.substr(direct.out.find('\n') + 1);
  EXPECT_EQ(through_fifo.out, "fifo\n" + report);
}

TEST(Fifo, InfoReportsAProgramStream) { expect_same_report_through_fifo("av.mpg"); }

TEST(Fifo, InfoReportsAVideoWithItsSize) { expect_same_report_through_fifo("mux_ibp_352x288.m2v"); }

struct PipeCase {
  const char* name;
  std::string script; // reads $M through a pipe as /dev/stdin
  const char* media;
  std::string err;
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

const std::string kNotSeekable =
    "file name: /dev/stdin\noperation failed\nnot a seekable file (a pipe or FIFO)\n";

const PipeCase kPipeCases[] = {
    {"convert_measures_its_input", "cat \"$M\" | $T \"$K\" c -o /dev/stdin out.duv",
     "intra_176x144.m2v", kNotSeekable},
    {"mux_measures_its_inputs",
     "printf 'zms\\nstream data\\ninput /dev/stdin\\nrate 100\\nend\\nend\\n' > m.txt; "
     "cat \"$M\" | $T \"$K\" m m.txt",
     "mux_data.bin", kNotSeekable + "m.txt (3) : invalid stream input file\n"},
    {"mux_checks_video_then_reads_it_again",
     "printf 'zms\\nstream video\\ninput /dev/stdin\\nend\\nend\\n' > m.txt; "
     "cat \"$M\" | $T \"$K\" m m.txt",
     "intra_176x144.m2v", kNotSeekable + "m.txt (3) : invalid stream input file\n"},
    {"ads_report_goes_back_to_the_start",
     "\"$K\" e \"$M\" s.ads && cat s.ads | $T \"$K\" i /dev/stdin", "sine_48k_stereo.wav",
     kNotSeekable},
};

class Pipe : public testing::TestWithParam<PipeCase> {};

TEST_P(Pipe, IsRefusedAtOnceOnTheInputsName) {
  const PipeCase& c = GetParam();
  ScratchDir dir;
  ProcessResult r = run_script(dir, c.script, c.media);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, 255);
  double user = 0.0;
  double system = 0.0;
  ASSERT_EQ(std::sscanf(read_text(dir.file("elapsed")).c_str(), "%lf+%lf", &user, &system), 2);
  EXPECT_LT(user + system, kRefusalSeconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, Pipe, testing::ValuesIn(kPipeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pipe, DemuxThroughAPipeWritesWhatTheFileGives) {
  ScratchDir dir;
  ProcessResult r = run_script(dir, "cat \"$M\" | \"$K\" d /dev/stdin", "av.mpg");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(run_kelmux({"d", "-d", dir.path(), media_path("av.mpg")}).status, 0);
  EXPECT_EQ(read_bytes(dir.file("stdin_video_0.m2v")), read_bytes(dir.file("av_video_0.m2v")));
  EXPECT_EQ(read_bytes(dir.file("stdin_audio_0.m2a")), read_bytes(dir.file("av_audio_0.m2a")));
}

} // namespace
