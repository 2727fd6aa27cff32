// Files of 4 GiB and more: sizes and offsets are held in 64 bits, and a body
// that a 32-bit size field of the ADS format cannot count is refused before
// anything of it is written. The large inputs are sparse files (a few marked
// bytes, holes between), so they take no disk; they go to /dev/shm when there
// is one, where holes read fastest.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/byte_order.h"
#include "engine/ps_syntax.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;

// Scratch folders of this test in memory when the system has a memory folder.
void prefer_memory_folder() {
  if (::access("/dev/shm", W_OK) == 0)
    ::setenv("TMPDIR", "/dev/shm", 1);
}

// A sparse file of size bytes whose first and last bytes are the marks.
void make_sparse(const std::string& path, std::uint64_t size, const std::string& head,
                 const std::string& tail) {
  write_text(path, head);
  fs::resize_file(path, size);
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())),
            static_cast<ssize_t>(tail.size()));
  ::close(fd);
}

// The marks and the size of a sparse file, read back.
struct SparseMarks {
  std::uint64_t size;
  std::string head;
  std::string tail;
  bool operator==(const SparseMarks&) const = default;
};

SparseMarks marks_of(const std::string& path, std::size_t head, std::size_t tail) {
  SparseMarks marks{fs::file_size(path), std::string(head, '\0'), std::string(tail, '\0')};
  int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::pread(fd, marks.head.data(), head, 0), static_cast<ssize_t>(head));
  EXPECT_EQ(::pread(fd, marks.tail.data(), tail, static_cast<off_t>(marks.size - tail)),
            static_cast<ssize_t>(tail));
  ::close(fd);
  return marks;
}

struct RefusalCase {
  std::string name;
  std::uint64_t input_size;
  std::vector<std::string> options;
  std::uint64_t body; // worked out by hand in the case's comment
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

std::vector<RefusalCase> refusal_cases() {
  return {
      // 16-bit stereo, interleave 512: units of 1024 bytes; 2^32 / 1024 units.
      {"pcm_exactly_4_gib", kFourGiB, {"-sr:48000"}, 4294967296},
      // 2^22 whole units and one more for the last 100 bytes: 4194305 x 1024.
      {"pcm_4_gib_and_100_bytes", kFourGiB + 100, {"-sr:48000"}, 4294968320},
      // 8-bit mono reads 256 bytes per unit and writes 512: 2^23 + 1 units.
      {"pcm_8_bit_2_gib_and_1_byte", (kFourGiB / 2) + 1, {"-sr:8000", "-8", "-mn"}, 4294967808},
  };
}

class EncodePast32Bits : public testing::TestWithParam<RefusalCase> {};

// Before, the input size wrapped: 4 GiB + 100 bytes encoded 100 bytes, 4 GiB
// nothing, and both ended with status 0.
TEST_P(EncodePast32Bits, IsRefusedBeforeTheBodyIsWritten) {
  const RefusalCase& c = GetParam();
  prefer_memory_folder();
  ScratchDir work;
  ASSERT_NO_FATAL_FAILURE(make_sparse(work.file("big.raw"), c.input_size, "HEAD", "TAIL"));
  const SparseMarks before = marks_of(work.file("big.raw"), 4, 4);
  std::vector<std::string> args{"e", "-raw"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back("big.raw");
  ProcessResult r = run_kelmux(args, work.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "file name: big.raw\ninput too large for an ADS file: its body would hold " +
                       std::to_string(c.body) + " bytes, at most 4294967295\n");
  // The refused job leaves no output, not even a header.
  EXPECT_FALSE(file_exists(work.file("big.ads")));
  EXPECT_EQ(marks_of(work.file("big.raw"), 4, 4), before);
}

INSTANTIATE_TEST_SUITE_P(Kelmux, EncodePast32Bits, testing::ValuesIn(refusal_cases()),
                         [](const auto& info) { return info.param.name; });

// The refusal counts what the input holds, not what its header claims: a
// WAV file written through a pipe declares 0xFFFFFFFF bytes of data but holds
// 16,000, and encodes into 32 units of 512 bytes.
TEST(EncodePast32Bits, CountsTheSamplesAStreamedWaveHolds) {
  ScratchDir work;
  const Bytes wave = read_bytes(media_path("streamed_8k_mono.wav"));
  write_bytes(work.file("s.wav"), wave);
  ProcessResult r = run_kelmux({"e", "s.wav", "s.ads"}, work.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes ads = read_bytes(work.file("s.ads"));
  ASSERT_EQ(ads.size(), 40u + 16384u);
  EXPECT_EQ(Bytes(ads.begin() + 36, ads.begin() + 40), (Bytes{0x00, 0x40, 0x00, 0x00}));
  Bytes body(wave.end() - 16000, wave.end());
  body.resize(16384, 0);
  EXPECT_EQ(Bytes(ads.begin() + 40, ads.end()), body);
}

// A program stream read from a FIFO while kelmux writes it: the payload of
// one stream is counted and its first and last bytes kept.
class StreamTally {
public:
  StreamTally(int fd, StartedProcess& writer, std::uint32_t sub_stream_id)
      : fd_(fd), writer_(writer), sub_stream_id_(sub_stream_id), buffer_(8 << 20) {}

  std::uint64_t payload = 0;
  std::string head; // the first 8 payload bytes
  std::string tail; // the last 8
  bool ended = false;

  // Walks the stream to its end code; a broken structure fails the test.
  void walk() {
    while (ready(4) == 4) {
      const std::uint32_t code = load_be32(at());
      if (code == kProgramEndCode) {
        ended = ready(5) == 4; // nothing after the end code
        return;
      }
      std::size_t length = 0;
      if (code == kPackStartCode) {
        PackHeader pack{};
        ASSERT_EQ(parse_pack_header(at(), ready(512), &pack, &length), 0) << "pack header";
      } else {
        ASSERT_EQ(ready(6), 6u);
        length = 6 + std::size_t{load_be16(at() + 4)};
        ASSERT_EQ(ready(length), length) << "cut packet";
        count_packet(length);
      }
      begin_ += length;
    }
  }

private:
  const std::uint8_t* at() const { return buffer_.data() + begin_; }

  void count_packet(std::size_t length) {
    PesHeader pes{};
    std::size_t header = 0;
    ASSERT_EQ(parse_pes_header(at(), length, &pes, &header), 0) << "PES header";
    if (pes.stream_id != STREAM_PRIVATE_1 || pes.sub_stream_id != sub_stream_id_)
      return;
    const char* bytes = reinterpret_cast<const char*>(at()) + header;
    const std::size_t n = length - header;
    if (head.size() < 8)
      head.append(bytes, std::min(n, 8 - head.size()));
    const std::size_t last = std::min<std::size_t>(n, 8);
    tail.append(bytes + n - last, last);
    tail.erase(0, tail.size() - std::min<std::size_t>(tail.size(), 8));
    payload += n;
  }

  // Bytes ready from the current position, at most n; fewer only at the end.
  std::size_t ready(std::size_t n) {
    while (end_ - begin_ < n && !closed_) {
      if (begin_ > 0) {
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
        end_ -= begin_;
        begin_ = 0;
      }
      const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
      if (got > 0) {
        end_ += static_cast<std::size_t>(got);
      } else if (got == 0 && !writer_.running()) {
        closed_ = true; // no writer left, and it will not come back
      } else {
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, 10);
      }
    }
    return std::min(n, end_ - begin_);
  }

  int fd_;
  StartedProcess& writer_;
  std::uint32_t sub_stream_id_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool closed_ = false;
};

// Before, the input's size was cut to 32 bits: 4 GiB + 1,000 bytes carried
// 1,000 bytes.
TEST(MuxPast32Bits, CarriesEveryByteOfALargeDataInput) {
  prefer_memory_folder();
  ScratchDir work;
  const std::uint64_t size = kFourGiB + 1000;
  ASSERT_NO_FATAL_FAILURE(make_sparse(work.file("big.dat"), size, "HEADMARK", "TAILMARK"));
  // Packs and packets near their largest: fewer of them to make and walk.
  write_text(work.file("big.mux"), "zms\nmin_pack_size 65536\nmax_pack_size 65536\n"
                                   "stream data:1\ninput \"big.dat\"\nrate 4000000\n"
                                   "min_packet_size 2048\nmax_packet_size 65000\nend\nend\n");
  ASSERT_EQ(::mkfifo(work.file("big.zms").c_str(), 0644), 0);
  const int fifo = ::open(work.file("big.zms").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  ::fcntl(fifo, F_SETPIPE_SZ, 1 << 20); // fewer turns between the two sides

  StartedProcess kelmux({kelmux_path(), "m", "-o", "big.mux", "big.zms"}, work.path());
  StreamTally tally(fifo, kelmux, SUBSTREAM_DATA + 1);
  tally.walk();
  ::close(fifo);
  ProcessResult r = kelmux.wait(120);

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(tally.ended);
  EXPECT_EQ(tally.payload, size);
  EXPECT_EQ(tally.head, "HEADMARK");
  EXPECT_EQ(tally.tail, "TAILMARK");
}

// Before, the report said 66,503 bytes for a stream of 4 GiB + 66,503.
TEST(InfoPast32Bits, ReportsTheWholeSizeOfAVideo) {
  prefer_memory_folder();
  ScratchDir work;
  const Bytes video = read_bytes(media_path("intra_176x144.m2v"));
  write_bytes(work.file("big.m2v"), video);
  // The stream ends with its sequence end code, so the checker reads no hole.
  fs::resize_file(work.file("big.m2v"), kFourGiB + video.size());
  ProcessResult r = run_kelmux({"i", "big.m2v"}, work.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string size_line =
      "stream size      : " + std::to_string(kFourGiB + video.size()) + " (byte)\n";
  EXPECT_EQ(r.out.substr(0, r.out.find("MPEG2")), "big.m2v\n" + size_line);
  EXPECT_NE(r.out.find("num of frames    :         10 (frame)\n"), std::string::npos) << r.out;
}

} // namespace
