// The packet scheduler on synthetic inputs: pack and packet layout, padding
// and stuffing gaps, deadlines, rate reduction, time stamps and the errors of
// its checks.
#include <gtest/gtest.h>

#include <vector>

#include "engine/mux_core.h"
#include "tests/mux/ps_walk.h"
#include "tests/support/files.h"
#include "tests/support/test_sink.h"

namespace {

// One input held in memory. The count of bytes already handed out moves on with each read, so a
// stream serves a single run; the mode is passed along with every packet.
struct FakeStream {
  MuxStreamSettings settings;
  std::vector<std::uint8_t> data;
  std::size_t sent = 0;
  std::uint32_t mode = MUX_STAMP_DEFAULT;
};

// Stands behind the core's user pointer and is shared by both callbacks, so it must outlive the
// run.
struct FakeInputs {
  std::vector<FakeStream> streams;
  std::vector<PackHeader> packs; // seen by the pack callback
};

// Plays the part of a stream reader: it hands out at most capacity bytes and says whether more
// will follow. Both ids are compared because private streams share the id 0xBD and differ in the
// sub stream id alone. A stream that isn't found is an error.
EngineResult fake_read(void* user, MuxStreamState* state, PesHeader*, std::uint8_t* payload,
                       std::uint32_t capacity, std::uint32_t* count) {
  auto* inputs = static_cast<FakeInputs*>(user);
  for (FakeStream& s : inputs->streams) {
    if (s.settings.stream_id != state->settings.stream_id ||
        s.settings.sub_stream_id != state->settings.sub_stream_id)
      continue;
    std::size_t n = std::min<std::size_t>(capacity, s.data.size() - s.sent);
    std::copy_n(s.data.begin() + static_cast<std::ptrdiff_t>(s.sent), n, payload);
    s.sent += n;
    *count = static_cast<std::uint32_t>(n);
    state->mode = s.mode;
    // The end is announced together with the last bytes, not by a later empty read. With room for
    // 4073, an input of 8046 bytes gives 4073 and 0, then 3973 and 1.
    return s.sent == s.data.size() ? 1 : 0;
  }
  return ERR_INVALID_PARAMETER;
}

EngineResult fake_pack(void* user, const PackHeader* pack) {
  static_cast<FakeInputs*>(user)->packs.push_back(*pack);
  return 0;
}

// A buffer size of 0 keeps the stream out of the system header. Fields not set here, such as the
// start time, stay zero.
MuxStreamSettings settings(std::uint32_t stream_id, std::uint32_t sub_stream_id, std::uint32_t rate,
                           std::uint32_t min_packet = 2048, std::uint32_t max_packet = 4096,
                           std::uint32_t buffer_size = 0) {
  MuxStreamSettings s{};
  // The size field has to match the structure; CheckErrors shows that another value is refused.
  s.size = kMuxStreamSettingsSize;
  s.stream_id = stream_id;
  s.sub_stream_id = sub_stream_id;
  s.min_packet_size = min_packet;
  s.max_packet_size = max_packet;
  s.rate = rate;
  s.buffer_size = buffer_size;
  return s;
}

// The byte 7 * i alone would repeat after 256 places; the slow term i / 251 shifts the pattern, so
// data displaced by 256 bytes is noticed. With seed 1, byte 0 is 1 and byte 256 is 2.
std::vector<std::uint8_t> counting_bytes(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return v;
}

// Equal minimum and maximum pack sizes make the packs a fixed 16384 bytes unless a test asks for
// others.
MuxCoreConfig config_for(FakeInputs* inputs, std::uint32_t rate, std::uint32_t min_pack = 16384,
                         std::uint32_t max_pack = 16384) {
  MuxCoreConfig c{};
  c.size = kMuxCoreConfigSize;
  c.user = inputs;
  c.read = fake_read;
  c.pack = fake_pack;
  c.min_pack_size = min_pack;
  c.max_pack_size = max_pack;
  c.rate = rate;
  return c;
}

// Runs the core over the inputs into a scratch file and walks the result.
class MuxCoreTest : public ::testing::Test {
protected:
  void SetUp() override { test_sink_reset(); }

  // Follows the order the core is used in: open, add the streams, run, close. The first failure
  // skips the remaining steps but not the close. Overwriting is on because several tests run more
  // than once into the same file.
  EngineResult run(FakeInputs& inputs, const MuxCoreConfig& config) {
    MuxCore* core = nullptr;
    EngineResult r = mux_core_open(out_.c_str(), 1, &config, &core);
    for (std::size_t i = 0; r == 0 && i < inputs.streams.size(); ++i)
      r = mux_core_add_stream(core, &inputs.streams[i].settings);
    if (r == 0)
      r = mux_core_run(core);
    EngineResult closed = mux_core_close(core);
    // An error from an earlier step takes precedence over the result of closing.
    return r < 0 ? r : closed;
  }

  PsWalk run_and_walk(FakeInputs& inputs, const MuxCoreConfig& config) {
    EXPECT_EQ(run(inputs, config), 0);
    bytes_ = read_bytes(out_);
    return walk_program_stream(bytes_);
  }

  ScratchDir dir_;
  // Initialised from the folder above, so the two members must stay in this order.
  std::string out_ = dir_.file("out.zms");
  Bytes bytes_;
};

// The clock runs at 27 MHz, and 300 of its ticks make one of the 90 kHz stamp; fractions are cut,
// so 299.9 is still 0. The extension is what remains of the 300: 27000299 leaves 299. For byte
// ticks, 1000 bytes at 27000 per second last 1/27 s, or 1000000 ticks.
TEST(MuxTimeTest, ClockConversions) {
  EXPECT_EQ(mux_time_90khz(0.0), 0u);
  EXPECT_EQ(mux_time_90khz(299.9), 0u);
  EXPECT_EQ(mux_time_90khz(300.0), 1u);
  EXPECT_EQ(mux_time_90khz(27000000.0), 90000u);
  // Wraps at 33 bits.
  EXPECT_EQ(mux_time_90khz(300.0 * 8589934592.0 + 600.0), 2u);
  EXPECT_EQ(mux_time_extension(27000000.0 + 299.0), 299u);
  EXPECT_EQ(mux_time_extension(600.5), 0u);
  EXPECT_DOUBLE_EQ(mux_byte_ticks(1000, 27000), 1000000.0);
}

TEST_F(MuxCoreTest, OneStreamFillsFixedSizePacksAndEndsWithEndCode) {
  FakeInputs inputs;
  const std::uint32_t rate = 100000;
  inputs.streams.push_back({settings(0xE0, 0, rate, 2048, 4096, 40960), counting_bytes(50000, 1)});
  PsWalk walk = run_and_walk(inputs, config_for(&inputs, rate));

  ASSERT_GE(walk.packs.size(), 4u);
  // The file is whole packs and a 4-byte end code, with nothing between or after.
  EXPECT_EQ(bytes_.size(), walk.packs.size() * 16384 + 4);
  for (const WalkPack& p : walk.packs) {
    EXPECT_EQ(p.size, 16384u);
    EXPECT_EQ(p.header.program_mux_rate, rate);
  }
  // The first pack carries a system header listing the buffered stream.
  const SystemHeader& sys = walk.packs[0].header.system_header;
  ASSERT_NE(walk.packs[0].header.system_header_length, 0u);
  EXPECT_EQ(sys.rate_bound, rate);
  EXPECT_EQ(sys.video_bound, 1u);
  ASSERT_EQ(sys.entry_count, 1);
  // Six fixed bytes and three for the single entry.
  EXPECT_EQ(sys.header_length, 9u);
  EXPECT_EQ(sys.entries[0].stream_id, 0xE0u);
  EXPECT_EQ(sys.entries[0].pstd_buffer_bound_scale, 1u);
  // Scale 1 counts the buffer in units of 1024 bytes: 40960 / 1024 = 40.
  EXPECT_EQ(sys.entries[0].pstd_buffer_size_bound, 40u);
  // The pack callback must be called once for each pack written.
  EXPECT_EQ(inputs.packs.size(), walk.packs.size());

  auto video = walk.of(0xE0);
  ASSERT_GE(video.size(), 2u);
  // First header 22 bytes with the P-STD field, later ones 19.
  EXPECT_EQ(video[0]->header, 22u);
  EXPECT_EQ(video[0]->pes.pstd_buffer_flag, 1u);
  EXPECT_EQ(video[0]->pes.pstd_buffer_scale, 1u);
  EXPECT_EQ(video[0]->pes.pstd_buffer_size, 40u);
  for (std::size_t i = 1; i < video.size(); ++i) {
    EXPECT_EQ(video[i]->header, 19u);
    EXPECT_EQ(video[i]->pes.pstd_buffer_flag, 0u);
  }
  for (const WalkPacket* p : video) {
    EXPECT_EQ(p->pes.copyright, 1u);
    EXPECT_EQ(p->pes.original_or_copy, 1u);
    // The value 2 means a PTS without a DTS; 3 would mean both.
    EXPECT_EQ(p->pes.pts_dts_flags, 2u);
  }
  // The payloads joined in file order must give back the input, so no byte is lost, repeated or
  // moved.
  EXPECT_EQ(walk.stream(0xE0), inputs.streams[0].data);
}

// The 32-bit sub stream id adds four bytes to the 19 of a plain packet header. Without a buffer
// size the first packet carries no buffer field, so its header is as long as the later ones.
TEST_F(MuxCoreTest, PrivateStreamHeadersAre23BytesWithPtsOnly) {
  FakeInputs inputs;
  inputs.streams.push_back({settings(0xBD, 0xFFA10002, 50000), counting_bytes(20000, 3)});
  PsWalk walk = run_and_walk(inputs, config_for(&inputs, 50000));
  auto packets = walk.of(0xBD, 0xFFA10002);
  ASSERT_GE(packets.size(), 2u);
  for (const WalkPacket* p : packets) {
    EXPECT_EQ(p->header, 23u);
    EXPECT_EQ(p->pes.pts_dts_flags, 2u);
  }
  // No buffer size: not listed in the system header.
  EXPECT_EQ(walk.packs[0].header.system_header.entry_count, 0);
  EXPECT_EQ(walk.stream(0xBD, 0xFFA10002), inputs.streams[0].data);
}

// An input that ends inside a packet: up to 5 missing bytes become header
// stuffing, 6 or more a padding packet after the short packet.
TEST_F(MuxCoreTest, ShortLastPacketGapIsStuffingOrPadding) {
  // A full packet of 4096 bytes less its 23-byte header carries 4073, so the input fills one
  // packet and leaves the second short by the chosen number of bytes.
  const std::uint32_t payload = 4096 - 23;
  // The values lie on both sides of the limit: a padding packet needs 6 bytes for its start code
  // and length, so a gap of 5 can't hold one.
  for (std::uint32_t missing : {1u, 5u, 6u, 100u}) {
    SCOPED_TRACE(missing);
    FakeInputs inputs;
    inputs.streams.push_back(
        {settings(0xBD, 0xFF900000, 10000), counting_bytes(payload * 2 - missing, 9)});
    PsWalk walk = run_and_walk(inputs, config_for(&inputs, 10000));
    auto packets = walk.of(0xBD, 0xFF900000);
    ASSERT_EQ(packets.size(), 2u);
    const WalkPacket& last = *packets[1];
    if (missing < 6) {
      EXPECT_EQ(last.size, 4096u);
      EXPECT_EQ(last.header, 23u + missing);
      // Ten bytes are set aside for stamps whether or not they are used; the stuffing is counted
      // on top of them.
      EXPECT_EQ(last.pes.pes_header_data_length, 10u + missing);
    } else {
      EXPECT_EQ(last.size, 4096u - missing);
      EXPECT_EQ(last.header, 23u);
      // The pointer leads into walk.packets itself, so subtracting its start gives the index, and
      // the next packet in the file is one further.
      const WalkPacket& next =
          walk.packets[static_cast<std::size_t>(&last - walk.packets.data()) + 1];
      EXPECT_EQ(next.pes.stream_id, STREAM_PADDING);
      EXPECT_EQ(next.size, missing);
    }
    EXPECT_EQ(walk.stream(0xBD, 0xFF900000), inputs.streams[0].data);
  }
}

// Equal rates and sizes give equal deadlines. The stream added first has the higher sub stream id,
// so an order by id would fail here. Each input of 9000 bytes needs three packets, enough for two
// full rounds.
TEST_F(MuxCoreTest, EqualDeadlinesServeTheFirstAddedStreamFirst) {
  FakeInputs inputs;
  inputs.streams.push_back({settings(0xBD, 0xFF900001, 20000), counting_bytes(9000, 1)});
  inputs.streams.push_back({settings(0xBD, 0xFF900000, 20000), counting_bytes(9000, 2)});
  PsWalk walk = run_and_walk(inputs, config_for(&inputs, 40000));
  std::vector<std::uint32_t> order;
  for (const WalkPacket& p : walk.packets)
    if (p.pes.stream_id == 0xBD)
      order.push_back(p.pes.sub_stream_id);
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], 0xFF900001u);
  EXPECT_EQ(order[1], 0xFF900000u);
  EXPECT_EQ(order[2], 0xFF900001u);
  EXPECT_EQ(order[3], 0xFF900000u);
}

// The stream uses 10000 of the program's 20000 bytes per second. What is left over has to be
// written as padding, since the packs must still reach their fixed size.
TEST_F(MuxCoreTest, SurplusProgramRateIsFilledWithSixBytePadding) {
  FakeInputs inputs;
  inputs.streams.push_back({settings(0xBD, 0xFF900000, 10000), counting_bytes(30000, 4)});
  PsWalk walk = run_and_walk(inputs, config_for(&inputs, 20000));
  std::size_t small_padding = 0;
  for (const WalkPacket& p : walk.packets)
    if (p.pes.stream_id == STREAM_PADDING && p.size == 6)
      ++small_padding;
  // Half the program rate is surplus: most of each interval goes to padding.
  EXPECT_GT(small_padding, 100u);
  EXPECT_EQ(walk.stream(0xBD, 0xFF900000), inputs.streams[0].data);
  for (const WalkPack& p : walk.packs)
    EXPECT_EQ(p.size, 16384u);
}

// Stream 0xE0 runs out long before 0xE1. Its 30000 bytes per second are then taken off the program
// rate of 80000, leaving 50000 from the next pack on.
TEST_F(MuxCoreTest, FinishedStreamLowersTheRateAndRenewsTheSystemHeader) {
  FakeInputs inputs;
  inputs.streams.push_back({settings(0xE0, 0, 30000, 2048, 4096, 16384), counting_bytes(8000, 5)});
  inputs.streams.push_back(
      {settings(0xE1, 0, 50000, 2048, 4096, 32768), counting_bytes(120000, 6)});
  PsWalk walk = run_and_walk(inputs, config_for(&inputs, 80000));
  // The pack after the last packet of stream 0xE0 has the lower rate and a
  // system header without that stream.
  std::size_t last_pack = walk.of(0xE0).back()->pack;
  // The checks below read the pack after this one, so it has to exist.
  ASSERT_LT(last_pack + 1, walk.packs.size());
  for (std::size_t i = 0; i < walk.packs.size(); ++i) {
    const PackHeader& h = walk.packs[i].header;
    bool has_system = h.system_header_length != 0;
    // A system header is due in two places: the first pack, and the first pack written after the
    // set of streams has changed.
    EXPECT_EQ(has_system, i == 0 || i == last_pack + 1) << i;
    EXPECT_EQ(h.program_mux_rate, i <= last_pack ? 80000u : 50000u) << i;
  }
  const SystemHeader& renewed = walk.packs[last_pack + 1].header.system_header;
  EXPECT_EQ(renewed.rate_bound, 50000u);
  EXPECT_EQ(renewed.video_bound, 1u);
  ASSERT_EQ(renewed.entry_count, 1);
  EXPECT_EQ(renewed.entries[0].stream_id, 0xE1u);
  // 32768 / 1024 = 32, the buffer of the stream that is left.
  EXPECT_EQ(renewed.entries[0].pstd_buffer_size_bound, 32u);
  EXPECT_EQ(walk.packs[0].header.system_header.entry_count, 2);
  EXPECT_EQ(walk.stream(0xE0), inputs.streams[0].data);
  EXPECT_EQ(walk.stream(0xE1), inputs.streams[1].data);
}

// Covers the three kinds of stamp in one run: none, PTS alone, and both. The start times decide
// the offsets: the stream that starts latest gets 0, the others the time by which they precede it.
TEST_F(MuxCoreTest, TimeStampsFollowClockDelayAndStartOffsets) {
  FakeInputs inputs;
  MuxStreamSettings late = settings(0xBD, 0xFF900000, 10000);
  late.start_time = 0.5;
  inputs.streams.push_back({settings(0xBD, 0xFF900001, 10000), counting_bytes(10000, 7)});
  inputs.streams.push_back({late, counting_bytes(10000, 8)});
  inputs.streams[0].mode = MUX_STAMP_NONE;
  inputs.streams.push_back({settings(0xBD, 0xFF900002, 10000), counting_bytes(10000, 9)});
  inputs.streams[2].mode = 7; // an unknown mode: PTS and DTS from the stream clock
  PsWalk walk = run_and_walk(inputs, config_for(&inputs, 30000));

  // D: three streams of 4096-byte packets at 30000 bytes per second.
  const double delay = 3 * 4096 * 27000000.0 / 30000;
  auto first = walk.of(0xBD, 0xFF900001);
  for (const WalkPacket* p : first)
    EXPECT_EQ(p->pes.pts_dts_flags, 0u);

  auto later = walk.of(0xBD, 0xFF900000);
  ASSERT_GE(later.size(), 2u);
  // Offset 0 (its start time is the latest); the clock runs with its payload.
  EXPECT_EQ(walk_pts(later[0]->pes), mux_time_90khz(delay));
  // The second stamp lies later by the playing time of the first payload at the stream's own rate,
  // not the program's. A full payload of 4073 bytes at 10000 per second adds 36657, giving 73521.
  EXPECT_EQ(walk_pts(later[1]->pes),
            mux_time_90khz(delay + mux_byte_ticks(later[0]->payload.size(), 10000)));

  auto both = walk.of(0xBD, 0xFF900002);
  ASSERT_FALSE(both.empty());
  EXPECT_EQ(both[0]->pes.pts_dts_flags, 3u);
  // Started 0.5 s before the latest stream: shifted by 0.5 s.
  EXPECT_EQ(walk_pts(both[0]->pes), mux_time_90khz(delay + 0.5 * 27000000.0));
  EXPECT_EQ(walk_dts(both[0]->pes), walk_pts(both[0]->pes));
  // Header size does not depend on the stamps carried.
  for (const WalkPacket* p : first)
    EXPECT_EQ(p->header, 23u);
}

// Packets of 100 to 1000 bytes don't divide a pack of 2048 evenly, yet every pack must come out at
// full size with the payload intact.
TEST_F(MuxCoreTest, SmallerPackSizesAndPaddingToTheMinimum) {
  FakeInputs inputs;
  inputs.streams.push_back({settings(0xBD, 0xFF900000, 10000, 100, 1000), counting_bytes(5000, 1)});
  PsWalk walk = run_and_walk(inputs, config_for(&inputs, 10000, 2048, 2048));
  for (const WalkPack& p : walk.packs)
    EXPECT_EQ(p.size, 2048u);
  EXPECT_EQ(walk.stream(0xBD, 0xFF900000), inputs.streams[0].data);
}

// The three results belong to the calls in the order they are made. The first one that isn't 0
// ends the case, and the fields behind it are not looked at.
struct ErrorCase {
  const char* name;
  MuxCoreConfig config;
  std::vector<MuxStreamSettings> streams;
  EngineResult open;
  EngineResult add;
  EngineResult run;
};

// Takes the size as a parameter so that a wrong one can be tested. The user pointer stays null
// until the loop below fills it in.
MuxCoreConfig plain_config(std::uint32_t size, std::uint32_t rate, std::uint32_t min_pack,
                           std::uint32_t max_pack) {
  MuxCoreConfig c = config_for(nullptr, rate, min_pack, max_pack);
  c.size = size;
  return c;
}

// Each case breaks one rule, and its result shows which call notices. Rates are summed as streams
// are added: 600 + 401 exceeds 1000 by one. A default packet maximum of 4096 can't go into a pack
// of 2048. A packet maximum of 22 passes the checks on adding and fails in the run, because the
// private header alone takes 23 bytes.
TEST_F(MuxCoreTest, CheckErrors) {
  MuxStreamSettings wrong_size = settings(0xE0, 0, 100);
  wrong_size.size = 48;
  const std::vector<ErrorCase> cases = {
      {"config size", plain_config(44, 1000, 16384, 16384), {}, ERR_INVALID_PARAMETER, 0, 0},
      {"zero rate", plain_config(40, 0, 16384, 16384), {}, ERR_INVALID_PARAMETER, 0, 0},
      {"pack above 65536", plain_config(40, 1000, 2048, 65537), {}, ERR_INVALID_PARAMETER, 0, 0},
      {"max pack below min", plain_config(40, 1000, 4096, 2048), {}, ERR_INVALID_PARAMETER, 0, 0},
      {"settings size",
       plain_config(40, 1000, 16384, 16384),
       {wrong_size},
       0,
       ERR_INVALID_PARAMETER,
       0},
      {"stream rate 0",
       plain_config(40, 1000, 16384, 16384),
       {settings(0xE0, 0, 0)},
       0,
       ERR_INVALID_PARAMETER,
       0},
      {"packet above pack",
       plain_config(40, 1000, 2048, 2048),
       {settings(0xE0, 0, 100)},
       0,
       ERR_INVALID_PARAMETER,
       0},
      {"packet max below min",
       plain_config(40, 1000, 16384, 16384),
       {settings(0xE0, 0, 100, 4096, 2048)},
       0,
       ERR_INVALID_PARAMETER,
       0},
      {"rates over program rate",
       plain_config(40, 1000, 16384, 16384),
       {settings(0xE0, 0, 600), settings(0xE1, 0, 401)},
       0,
       ERR_RATE_LIMIT_OVER,
       0},
      {"packet below header",
       plain_config(40, 1000, 16384, 16384),
       {settings(0xBD, 0xFF900000, 1000, 20, 22)},
       0,
       0,
       ERR_MULTIPLEX},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeInputs inputs;
    MuxCoreConfig config = c.config;
    // The inputs are made anew for each case, so the copied configuration is pointed at them here.
    config.user = &inputs;
    for (const MuxStreamSettings& s : c.streams)
      inputs.streams.push_back({s, counting_bytes(100, 1)});
    MuxCore* core = nullptr;
    ASSERT_EQ(mux_core_open(out_.c_str(), 1, &config, &core), c.open);
    if (c.open != 0) {
      // A refused open leaves no core, so there is nothing to run or close.
      EXPECT_EQ(core, nullptr);
      continue;
    }
    EngineResult add = 0;
    for (std::size_t i = 0; add == 0 && i < c.streams.size(); ++i)
      add = mux_core_add_stream(core, &c.streams[i]);
    EXPECT_EQ(add, c.add);
    if (add == 0) {
      EXPECT_EQ(mux_core_run(core), c.run);
    }
    // Closing succeeds after a failed add or run too; it doesn't repeat the earlier error.
    EXPECT_EQ(mux_core_close(core), 0);
  }
}

TEST_F(MuxCoreTest, ExistingOutputNeedsOverwrite) {
  write_text(out_, "keep");
  FakeInputs inputs;
  MuxCoreConfig config = config_for(&inputs, 1000);
  MuxCore* core = nullptr;
  EXPECT_EQ(mux_core_open(out_.c_str(), 0, &config, &core), ERR_FILE_ALREADY_EXIST);
  // The refusal must come before the file is touched: its old content is still there.
  EXPECT_EQ(read_text(out_), "keep");
}

} // namespace
