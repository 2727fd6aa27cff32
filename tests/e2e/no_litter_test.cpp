// No command leaves a temporary file behind, whether it succeeds or fails:
// every case runs with TMPDIR pointed at an empty folder that must stay empty.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

// One kelmux run and the exit status it must end with. Every case gets the same inputs, so args
// can name any file that lay_inputs makes. The status keeps a case on its intended path: without
// it, a run that failed before doing any work would pass just by leaving TMPDIR empty.
struct LitterCase {
  std::string name;
  std::vector<std::string> args; // "@name" stands for the file name in the work folder
  int status;
};

// gtest finds this through the namespace of LitterCase, so the two must stay together; it makes a
// failing case print as its name.
void PrintTo(const LitterCase& c, std::ostream* os) { *os << c.name; }

// Input files of the cases, laid into the work folder.
void lay_inputs(const ScratchDir& work) {
  namespace fs = std::filesystem;
  fs::copy_file(media_path("intra_176x144.m2v"), work.file("intra.m2v"));
  fs::copy_file(media_path("av.mpg"), work.file("av.zms"));
  fs::copy_file(media_path("duv_m2_vlc1_alt.mpg"), work.file("intra.zms"));
  fs::copy_file(media_path("mpeg2_176x144_p.m2v"), work.file("p.m2v"));
  fs::copy_file(media_path("sine_48k_stereo.wav"), work.file("sine.wav"));
  fs::copy_file(media_path("mux_data.bin"), work.file("data.bin"));
  Bytes av = read_bytes(work.file("av.zms"));
  // Keeps half the stream plus 1001 bytes: 100,000 bytes would become 51,001. This is a cut only
  // while the source is longer than 2002 bytes; below that, resize would pad it with zeros.
  av.resize(av.size() / 2 + 1001);
  write_bytes(work.file("cut.zms"), av);
  write_text(work.file("garbage.zms"), std::string(5000, 'g'));
  write_text(work.file("broken.wav"), "RIFF\x10\0\0\0WAVEfmt ");
  write_text(work.file("ok.mux"), "zms\nstream video:0\ninput \"p.m2v\"\nend\n"
                                  "stream data:1\ninput \"data.bin\"\nrate 1000\nend\nend\n");
  // The first stream is valid and only the second names an absent file, so one good input stands
  // before the failure.
  write_text(work.file("missing.mux"), "zms\nstream video:0\ninput \"p.m2v\"\nend\n"
                                       "stream video:1\ninput \"absent.m2v\"\nend\nend\n");
  write_text(work.file("badvideo.mux"), "zms\nstream video:0\ninput \"garbage.zms\"\nend\nend\n");
  write_text(work.file("overrate.mux"),
             "zms\nrate 10\nstream video:0\ninput \"p.m2v\"\nend\nend\n");
}

// Writes to /dev/full fail for want of space, which brings a command to its failing write; these
// cases pass -o because the device exists before the run. A cut stream fails only in convert:
// demux and info are expected to end with 0 on it.
std::vector<LitterCase> cases() {
  return {
      {"convert_ok", {"c", "intra.m2v", "out.duv"}, 0},
      {"convert_zms_ok", {"c", "intra.zms", "out.duv"}, 0},
      {"convert_zms_p_picture", {"c", "av.zms", "out.duv"}, 255},
      {"convert_p_picture", {"c", "p.m2v", "out.duv"}, 255},
      {"convert_zms_cut", {"c", "cut.zms", "out.duv"}, 255},
      {"convert_zms_garbage", {"c", "garbage.zms", "out.duv"}, 255},
      {"convert_zms_wrong_stream", {"c", "-zms:5", "av.zms", "out.duv"}, 255},
      {"convert_zms_disk_full", {"c", "-o", "intra.zms", "/dev/full"}, 255},
      {"encode_adpcm_ok", {"e", "-a", "sine.wav", "out.ads"}, 0},
      {"encode_adpcm_broken", {"e", "-a", "broken.wav", "out.ads"}, 255},
      {"encode_adpcm_disk_full", {"e", "-a", "-o", "sine.wav", "/dev/full"}, 255},
      {"encode_adpcm_exists", {"e", "-a", "sine.wav", "sine.wav"}, 255},
      {"encode_adpcm_bad_option", {"e", "-a", "-is:48", "sine.wav", "out.ads"}, 255},
      {"mux_ok", {"m", "ok.mux", "out.zms"}, 0},
      {"mux_missing_input", {"m", "missing.mux", "out.zms"}, 255},
      {"mux_bad_video", {"m", "badvideo.mux", "out.zms"}, 255},
      {"mux_rate_over", {"m", "overrate.mux", "out.zms"}, 255},
      {"mux_disk_full", {"m", "-o", "ok.mux", "/dev/full"}, 255},
      {"demux_cut", {"d", "-d", "parts", "cut.zms"}, 0},
      {"demux_garbage", {"d", "garbage.zms"}, 255},
      {"info_video", {"i", "p.m2v"}, 0},
      {"info_zms_cut", {"i", "cut.zms"}, 0},
  };
}

class NoLitter : public testing::TestWithParam<LitterCase> {};

TEST_P(NoLitter, TmpdirStaysEmpty) {
  const LitterCase& c = GetParam();
  // Outputs such as out.duv land in work and are no litter; only what is put under TMPDIR reaches
  // tmp.
  ScratchDir work, tmp;
  lay_inputs(work);
  std::filesystem::create_directory(work.file("parts"));
  ProcessResult r = run_kelmux(c.args, work.path(), {"TMPDIR=" + tmp.path()});
  // Not an ASSERT, so the folder is still checked after an unexpected status.
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(tmp.list(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, NoLitter, testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
