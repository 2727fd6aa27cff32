// A real SIGINT, SIGTERM or SIGHUP sent to a running encode, convert or mux
// ends it through its clean-up: "operation aborted", status 255 and no
// temporary file left in TMPDIR; a second signal ends the program at once.
//
// Each run is caught while a temporary file of it exists: the program is
// stopped (SIGSTOP) as soon as one shows up in TMPDIR, found still there,
// sent the signal and continued. The inputs make each run long enough to be
// caught: a large sparse raw file for the ADPCM encoder, a large sparse video
// with a picture every few MiB for the multiplexer's video check, and for the
// converter an output FIFO that nobody drains yet, so it waits in its write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/wait_until.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

// Writes bytes at offset into the file, which keeps its holes elsewhere.
void write_at(const std::string& path, std::uint64_t offset, const Bytes& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

void make_sparse(const std::string& path, std::uint64_t size) { fs::resize_file(path, size); }

// 1 GiB of silence as raw 16-bit stereo PCM: minutes of ADPCM encoding.
void lay_long_sound(const ScratchDir& work) {
  write_text(work.file("long.raw"), "");
  make_sparse(work.file("long.raw"), std::uint64_t{1} << 30);
}

// A 4 GiB MPEG video for the checker: a sequence header (176x144, 25 frames
// per second), then an I-picture header at the start and every 4 MiB, zeros
// between them. The checker polls for an abort at every picture.
void lay_long_video(const ScratchDir& work) {
  const std::string path = work.file("long.m2v");
  // 176 and 144 in 12 bits each, aspect 1 and frame rate code 3 (25), then
  // bit_rate_value 1000, the marker, vbv_buffer_size_value 16 and three zero flags.
  const Bytes sequence_header{0x00, 0x00, 0x01, 0xB3, 0x0B, 0x00,
                              0x90, 0x13, 0x00, 0xFA, 0x20, 0x80};
  // temporal_reference 0, picture_coding_type 1 (I), vbv_delay 0xFFFF.
  const Bytes picture{0x00, 0x00, 0x01, 0x00, 0x00, 0x0F, 0xFF, 0xF8};
  write_at(path, 0, sequence_header);
  write_at(path, sequence_header.size(), picture);
  const std::uint64_t step = std::uint64_t{4} << 20;
  for (std::uint64_t at = step; at < (std::uint64_t{4} << 30); at += step)
    write_at(path, at, picture);
  make_sparse(path, std::uint64_t{4} << 30);
  write_text(work.file("long.mux"), "zms\nstream video:0\ninput \"long.m2v\"\nend\nend\n");
}

// A program stream of an intra-only video, 40 times over: over 2 MB of input
// that makes over 64 KiB of DUV output, more than a pipe holds.
void lay_program_stream(const ScratchDir& work) {
  const Bytes once = read_bytes(media_path("duv_m2_vlc1_alt.mpg"));
  Bytes many;
  for (int i = 0; i < 40; ++i)
    many.insert(many.end(), once.begin(), once.end());
  write_bytes(work.file("movie.zms"), many);
  ASSERT_EQ(::mkfifo(work.file("out.duv").c_str(), 0644), 0);
}

// A pipe holds 16 pages; the 16-byte header written first takes one of them.
constexpr int kPipeFull = 15 * 4096;

// The bytes waiting in a pipe.
int pipe_fill(int fd) {
  int waiting = 0;
  return ::ioctl(fd, FIONREAD, &waiting) == 0 ? waiting : -1;
}

struct InterruptCase {
  std::string name;
  void (*lay)(const ScratchDir& work);
  std::vector<std::string> args;
  std::vector<int> signals; // sent together while the program is stopped
  std::string err;          // empty: ended by a signal, so no message is checked
  int status;
  bool output_fifo; // the output is the FIFO out.duv, drained after the signals
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

const std::string kEncodeAborted = "file name: out.ads\noperation aborted\n";
const std::string kMuxAborted = "file name: long.m2v\noperation aborted\n"
                                "long.mux (3) : invalid stream input file\n";
const std::string kConvertAborted = "file name: out.duv\noperation aborted\n";

const std::vector<std::string> kEncode{"e", "-a", "-raw", "-sr:48000", "long.raw", "out.ads"};
const std::vector<std::string> kMux{"m", "-o", "long.mux", "/dev/null"};
const std::vector<std::string> kConvert{"c", "-o", "movie.zms", "out.duv"};

std::vector<InterruptCase> cases() {
  return {
      {"encode_sigint", lay_long_sound, kEncode, {SIGINT}, kEncodeAborted, 255, false},
      {"encode_sigterm", lay_long_sound, kEncode, {SIGTERM}, kEncodeAborted, 255, false},
      {"encode_sighup", lay_long_sound, kEncode, {SIGHUP}, kEncodeAborted, 255, false},
      {"mux_sigint", lay_long_video, kMux, {SIGINT}, kMuxAborted, 255, false},
      {"mux_sigterm", lay_long_video, kMux, {SIGTERM}, kMuxAborted, 255, false},
      {"convert_sigint", lay_program_stream, kConvert, {SIGINT}, kConvertAborted, 255, true},
      {"convert_sighup", lay_program_stream, kConvert, {SIGHUP}, kConvertAborted, 255, true},
  };
}

class Interrupt : public testing::TestWithParam<InterruptCase> {};

TEST_P(Interrupt, EndsThroughItsCleanUp) {
  const InterruptCase& c = GetParam();
  ScratchDir work, tmp;
  ASSERT_NO_FATAL_FAILURE(c.lay(work));
  // The test's own end of the FIFO, opened first so it never waits for kelmux.
  int fifo = c.output_fifo ? ::open(work.file("out.duv").c_str(), O_RDONLY | O_NONBLOCK) : -1;
  std::vector<std::string> argv{kelmux_path()};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  StartedProcess kelmux(argv, work.path(), {"TMPDIR=" + tmp.path()});

  const auto temporary_file_exists = [&] { return !tmp.list().empty(); };
  ASSERT_TRUE(wait_until(temporary_file_exists, 20)) << "no temporary file appeared";
  if (c.output_fifo) { // the converter has filled the pipe and waits in its write
    ASSERT_TRUE(wait_until([&] { return pipe_fill(fifo) >= kPipeFull; }, 20));
  }
  ASSERT_EQ(::kill(kelmux.pid(), SIGSTOP), 0);
  ASSERT_TRUE(temporary_file_exists()) << "the run ended before it could be caught";
  for (int number : c.signals)
    ::kill(kelmux.pid(), number);
  ::kill(kelmux.pid(), SIGCONT);
  if (c.output_fifo) { // drain until kelmux has closed its end
    std::vector<char> buffer(1 << 16);
    wait_until(
        [&] {
          while (::read(fifo, buffer.data(), buffer.size()) > 0) {
          }
          return !kelmux.running();
        },
        20);
    ::close(fifo);
  }

  ProcessResult r = kelmux.wait(20);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(tmp.list(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(RunningCommand, Interrupt, testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// A second signal while the first is still being acted on ends the program
// at once, killed by one of the two.
TEST(Interrupt, SecondSignalEndsAtOnce) {
  ScratchDir work, tmp;
  lay_long_sound(work);
  std::vector<std::string> argv{kelmux_path()};
  argv.insert(argv.end(), kEncode.begin(), kEncode.end());
  StartedProcess kelmux(argv, work.path(), {"TMPDIR=" + tmp.path()});
  ASSERT_TRUE(wait_until([&] { return !tmp.list().empty(); }, 20));
  ASSERT_EQ(::kill(kelmux.pid(), SIGSTOP), 0);
  ::kill(kelmux.pid(), SIGINT);
  ::kill(kelmux.pid(), SIGTERM);
  ::kill(kelmux.pid(), SIGCONT);
  ProcessResult r = kelmux.wait(20);
  EXPECT_TRUE(r.status == 128 + SIGINT || r.status == 128 + SIGTERM) << r.status;
  EXPECT_EQ(r.err, "");
}

} // namespace
