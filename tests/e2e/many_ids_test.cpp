// kelmux info and demux over program streams of many small private-stream
// packets, each with a sub-stream id of its own: streams are looked up in
// constant time, and a demux that runs out of file descriptors stops with a
// clear message, leaving every output it made complete.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "tests/e2e/guarded_run.h"
#include "tests/ps/ps_stream.h"
#include "tests/support/files.h"

namespace {

using ps_test::payload;
using ps_test::StreamBuilder;

constexpr std::uint32_t kIds = 200000;
// The longest the 200,000-id runs may take: they take about a second in a
// release build, and minutes when each look-up walks every stream.
constexpr double kManyIdsSeconds = 20.0;

// The sub-stream id of stream n: data, PCM, ADPCM and DUV ids in turn, 65,536
// of each kind, so every stream has an output file.
std::uint32_t named_id(std::uint32_t n) {
  static const std::uint32_t kKinds[] = {0xFF900000, 0xFFA00000, 0xFFA10000, 0xFFC00000};
  return kKinds[n / 65536] + n % 65536;
}

// One pack, then count packets of 8 bytes, the n-th with sub-stream id id(n)
// and payload(8, n).
template <class Id> Bytes many_ids(std::uint32_t count, Id id, int rounds = 1) {
  StreamBuilder b;
  b.pack();
  for (int round = 0; round < rounds; ++round)
    for (std::uint32_t n = 0; n < count; ++n)
      b.pes(0xBD, payload(8, static_cast<std::uint8_t>(n + round)), id(n));
  return b.end().bytes();
}

std::string report_line(const char* label, std::uint32_t value) {
  char line[64];
  std::snprintf(line, sizeof line, "%s: %10u\n", label, value);
  return line;
}

TEST(ManyIds, InfoCountsTwoHundredThousandStreams) {
  ScratchDir dir;
  write_bytes(dir.file("ids.zms"), many_ids(kIds, named_id));
  GuardedRun run = run_kelmux_guarded({"i", "ids.zms"}, dir.path());
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_NE(run.result.out.find(report_line("num of PES packet  ", kIds)), std::string::npos);
  EXPECT_NE(run.result.out.find(report_line("num of stream      ", kIds)), std::string::npos);
  EXPECT_LT(run.seconds, kManyIdsSeconds);
}

TEST(ManyIds, DemuxPassesTwoHundredThousandStreamsWithoutFiles) {
  ScratchDir dir;
  // Sub-stream ids of no kind are counted but get no output file.
  write_bytes(dir.file("ids.zms"), many_ids(kIds, [](std::uint32_t n) { return 0x10000000 + n; }));
  GuardedRun run = run_kelmux_guarded({"d", "-v", "ids.zms"}, dir.path());
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_NE(run.result.out.find(report_line("num of stream      ", kIds)), std::string::npos);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"ids.zms"});
  EXPECT_LT(run.seconds, kManyIdsSeconds);
}

TEST(ManyIds, DemuxOutOfDescriptorsStopsWithoutOutputs) {
  ScratchDir dir;
  // Every stream has two packets, the second round after all first ones.
  write_bytes(dir.file("ids.zms"), many_ids(kIds, named_id, 2));
  std::filesystem::create_directories(dir.file("out"));
  GuardedRun run =
      run_kelmux_guarded({"d", "-d", "out", "ids.zms"}, dir.path(), {.open_files = 64});
  EXPECT_EQ(run.result.status, 255);
  EXPECT_LT(run.seconds, kRefusalSeconds);
  // The message names the stream's file that could not be made; the files
  // of the streams before it take no name, since the run failed.
  const std::string& err = run.result.err;
  EXPECT_TRUE(err.starts_with("file name: out/ids_data_")) << err;
  EXPECT_TRUE(err.ends_with(".dat\noperation failed\ntoo many open files\n")) << err;
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("out")));
}

} // namespace
