// Outputs appear whole or not at all, in every program and for every kind of
// output. Each case first runs the program once in a folder of its own to
// learn the names and bytes of its outputs. Then, in the work folder, a file
// a user keeps stands at every one of those names; the run fails (a bad
// input, or a write past the file size limit) or gets SIGTERM while it
// writes; afterwards the folder holds exactly what it held, byte for byte,
// and TMPDIR is empty. Last, every output name is made a symbolic link to a
// file elsewhere and the good run replaces what the links name: the links
// stay and their targets hold the bytes of the first run.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/folder_snapshot.h"
#include "tests/e2e/guarded_run.h"
#include "tests/e2e/wait_until.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

enum class Program { kelmux, duvview, wavory };
enum class Failure { bad_input, write_limit, sigterm };

struct WholeCase {
  std::string name;
  Program program;
  std::vector<std::string> good; // succeeds, writing the outputs
  Failure failure;
  // Fails, or runs long enough to be stopped; "@name" is a long input, kept
  // in a folder of its own.
  std::vector<std::string> failing;
  long limit = 0;   // the file size limit of a write_limit run, in bytes
  int status = 255; // of the failing run
};

void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

// An ADPCM encode of 1 GiB of silence runs for minutes: a sparse raw file.
void lay_long_sound(const ScratchDir& dir) {
  write_text(dir.file("long.raw"), "");
  fs::resize_file(dir.file("long.raw"), std::uint64_t{1} << 30);
}

// A WAV file whose header counts 1 GiB of 16-bit stereo samples at 48 kHz,
// sparse: Wavory converts it for many seconds.
void lay_long_wave(const ScratchDir& dir) {
  Bytes wave = read_bytes(media_path("sine_48k_stereo.wav"));
  const std::uint32_t data_bytes = std::uint32_t{1} << 30;
  // The media file is a plain 44-byte header and its data.
  for (int i = 0; i < 4; ++i) {
    wave[40 + i] = static_cast<std::uint8_t>(data_bytes >> (8 * i));
    wave[4 + i] = static_cast<std::uint8_t>((data_bytes + 36) >> (8 * i));
  }
  write_bytes(dir.file("long.wav"), Bytes(wave.begin(), wave.begin() + 44));
  fs::resize_file(dir.file("long.wav"), 44 + std::uint64_t{data_bytes});
}

// A program stream of an intra-only video, many times over: a conversion
// into DUV that writes for a while.
void lay_long_program_stream(const ScratchDir& dir) {
  const Bytes once = read_bytes(media_path("duv_m2_vlc1_alt.mpg"));
  Bytes many;
  for (int i = 0; i < 400; ++i)
    many.insert(many.end(), once.begin(), once.end());
  write_bytes(dir.file("long.zms"), many);
}

// The inputs every case may use.
void lay_inputs(const ScratchDir& dir) {
  fs::copy_file(media_path("sine_48k_stereo.wav"), dir.file("sine.wav"));
  fs::copy_file(media_path("wavory/six_channels.wav"), dir.file("six.wav"));
  fs::copy_file(media_path("duv_m2_vlc1_alt.mpg"), dir.file("intra.zms"));
  fs::copy_file(media_path("intra_176x144.m2v"), dir.file("intra.m2v"));
  fs::copy_file(media_path("mpeg2_176x144_p.m2v"), dir.file("p.m2v"));
  fs::copy_file(media_path("av.mpg"), dir.file("av.zms"));
  write_text(dir.file("garbage.zms"), std::string(5000, 'g'));
  write_text(dir.file("ok.mux"), "zms\nstream video:0\ninput \"p.m2v\"\nend\nend\n");
  ASSERT_EQ(run_kelmux({"c", "intra.m2v", "pictures.duv"}, dir.path()).status, 0);
}

// The long inputs of the runs that are stopped.
void lay_long_inputs(const ScratchDir& dir) {
  lay_long_sound(dir);
  lay_long_wave(dir);
  lay_long_program_stream(dir);
}

std::vector<WholeCase> cases() {
  using P = Program;
  using F = Failure;
  const std::vector<std::string> encode_pcm{"e", "-o", "sine.wav", "out.ads"};
  const std::vector<std::string> encode_adpcm{"e", "-o", "-a", "sine.wav", "out.ads"};
  const std::vector<std::string> convert{"c", "-o", "intra.zms", "out.duv"};
  const std::vector<std::string> y4m{"pictures.duv", "out.y4m"};
  const std::vector<std::string> png{"--frame", "0", "pictures.duv", "out.png"};
  const auto wavory = [](const char* type, const char* input, const char* output) {
    return std::vector<std::string>{"/OT" + std::string(type), input, output};
  };
  return {
      {"kelmux_encode_pcm_bad_input",
       P::kelmux,
       encode_pcm,
       F::bad_input,
       {"e", "-o", "six.wav", "out.ads"}},
      {"kelmux_encode_pcm_write_limit", P::kelmux, encode_pcm, F::write_limit, encode_pcm, 40960},
      {"kelmux_encode_adpcm_write_limit", P::kelmux, encode_adpcm, F::write_limit, encode_adpcm,
       16384},
      {"kelmux_encode_adpcm_sigterm",
       P::kelmux,
       encode_adpcm,
       F::sigterm,
       {"e", "-o", "-a", "-raw", "-sr:48000", "@long.raw", "out.ads"}},
      {"kelmux_convert_bad_input",
       P::kelmux,
       convert,
       F::bad_input,
       {"c", "-o", "garbage.zms", "out.duv"}},
      {"kelmux_convert_write_limit", P::kelmux, convert, F::write_limit, convert, 1024},
      {"kelmux_convert_sigterm",
       P::kelmux,
       convert,
       F::sigterm,
       {"c", "-o", "@long.zms", "out.duv"}},
      {"kelmux_mux_write_limit",
       P::kelmux,
       {"m", "-o", "ok.mux", "out.zms"},
       F::write_limit,
       {"m", "-o", "ok.mux", "out.zms"},
       4096},
      {"kelmux_demux_write_limit",
       P::kelmux,
       {"d", "-o", "av.zms"},
       F::write_limit,
       {"d", "-o", "av.zms"},
       4096},
      {"kelmux_demux_bad_input",
       P::kelmux,
       {"d", "-o", "av.zms"},
       F::bad_input,
       {"d", "-o", "garbage.zms"}},
      {"duvview_y4m_write_limit", P::duvview, y4m, F::write_limit, y4m, 16384, 1},
      {"duvview_png_write_limit", P::duvview, png, F::write_limit, png, 1024, 1},
      {"wavory_wav_write_limit", P::wavory, wavory("WAVU", "sine.wav", "out.wav"), F::write_limit,
       wavory("WAVU", "sine.wav", "out.wav"), 16384},
      {"wavory_wuk_sigterm", P::wavory, wavory("WUKC", "sine.wav", "out.wuk"), F::sigterm,
       wavory("WUKC", "@long.wav", "out.wuk")},
      {"wavory_lom_write_limit", P::wavory, wavory("LOMC", "sine.wav", "out.lom"), F::write_limit,
       wavory("LOMC", "sine.wav", "out.lom"), 4096},
  };
}

// The program's path and the arguments it runs with.
std::vector<std::string> command(Program program, const std::vector<std::string>& args) {
  std::vector<std::string> argv;
  switch (program) {
  case Program::kelmux:
    argv = {kelmux_path()};
    break;
  case Program::duvview:
    argv = {DUVVIEW_BIN};
    break;
  case Program::wavory:
    argv = {WAVORY_BIN, "-platform", "offscreen"};
    break;
  }
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// TMPDIR and, for Wavory, a settings and runtime folder of the test's own.
std::vector<std::string> environment(const ScratchDir& tmp, const ScratchDir& home) {
  fs::create_directories(home.file("runtime"));
  fs::permissions(home.file("runtime"), fs::perms::owner_all);
  return {"TMPDIR=" + tmp.path(), "XDG_CONFIG_HOME=" + home.file("config"),
          "XDG_RUNTIME_DIR=" + home.file("runtime")};
}

ProcessResult run(Program program, const std::vector<std::string>& args, const ScratchDir& work,
                  const std::vector<std::string>& env) {
  return run_process(command(program, args), work.path(), env);
}

// The names of a folder that start with "." (the outputs being written).
bool holds_hidden_file(const ScratchDir& dir) {
  for (const std::string& name : dir.list())
    if (name.starts_with("."))
      return true;
  return false;
}

// Stops the program as soon as its output is being written, makes sure it
// still is, and sends SIGTERM.
ProcessResult run_until_terminated(Program program, const std::vector<std::string>& args,
                                   const ScratchDir& work, const std::vector<std::string>& env) {
  StartedProcess started(command(program, args), work.path(), env);
  EXPECT_TRUE(wait_until([&] { return holds_hidden_file(work); }, 60)) << "nothing was written";
  ::kill(started.pid(), SIGSTOP);
  EXPECT_TRUE(holds_hidden_file(work)) << "the run ended before it could be stopped";
  ::kill(started.pid(), SIGTERM);
  ::kill(started.pid(), SIGCONT);
  return started.wait(60);
}

ProcessResult run_failing(const WholeCase& c, const ScratchDir& work,
                          const std::vector<std::string>& env) {
  switch (c.failure) {
  case Failure::bad_input:
    break;
  case Failure::write_limit: {
    const std::vector<std::string> argv = command(c.program, c.failing);
    Guard guard;
    guard.file_size = c.limit;
    guard.env = env;
    return run_guarded(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()), work.path(),
                       guard)
        .result;
  }
  case Failure::sigterm:
    return run_until_terminated(c.program, c.failing, work, env);
  }
  return run(c.program, c.failing, work, env);
}

class WholeOutputs : public testing::TestWithParam<WholeCase> {};

TEST_P(WholeOutputs, FailureLeavesTheOldFileAndSuccessReplacesIt) {
  const WholeCase& c = GetParam();
  ScratchDir reference, work, elsewhere, tmp, home;
  ASSERT_NO_FATAL_FAILURE(lay_inputs(reference));
  ASSERT_NO_FATAL_FAILURE(lay_inputs(work));
  ScratchDir long_inputs;
  if (c.failure == Failure::sigterm)
    lay_long_inputs(long_inputs);
  WholeCase failing = c;
  for (std::string& arg : failing.failing)
    if (arg.starts_with("@"))
      arg = long_inputs.file(arg.substr(1));
  const std::vector<std::string> env = environment(tmp, home);

  const std::vector<std::string> inputs = reference.list();
  ProcessResult r = run(c.program, c.good, reference, env);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> outputs;
  for (const std::string& name : reference.list())
    if (std::find(inputs.begin(), inputs.end(), name) == inputs.end())
      outputs.push_back(name);
  ASSERT_FALSE(outputs.empty());

  for (const std::string& name : outputs)
    write_text(work.file(name), "a file the user keeps at " + name);
  const auto before = snapshot(work);
  r = run_failing(failing, work, env);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(snapshot(work), before);
  EXPECT_EQ(tmp.list(), std::vector<std::string>{});

  for (const std::string& name : outputs) {
    fs::rename(work.file(name), elsewhere.file(name));
    fs::create_symlink(elsewhere.file(name), work.file(name));
  }
  const std::vector<std::string> names = work.list();
  r = run(c.program, c.good, work, env);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(work.list(), names);
  for (const std::string& name : outputs) {
    EXPECT_TRUE(fs::is_symlink(work.file(name))) << name;
    EXPECT_EQ(read_bytes(elsewhere.file(name)), read_bytes(reference.file(name))) << name;
  }
  EXPECT_EQ(tmp.list(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, WholeOutputs, testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// A new output gets the permissions a new file gets; one that replaces a
// file keeps that file's permissions.
TEST(WholeOutputs, PermissionsOfANewFileOrOfTheFileReplaced) {
  ScratchDir work, tmp;
  fs::copy_file(media_path("sine_48k_stereo.wav"), work.file("sine.wav"));
  const std::vector<std::string> env{"TMPDIR=" + tmp.path()};
  const std::vector<std::string> encode{
      "sh", "-c", "umask 027; exec \"$@\"", "sh", kelmux_path(), "e", "-o", "sine.wav", "out.ads"};
  ASSERT_EQ(run_process(encode, work.path(), env).status, 0);
  EXPECT_EQ(fs::status(work.file("out.ads")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::permissions(work.file("out.ads"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  ASSERT_EQ(run_process(encode, work.path(), env).status, 0);
  EXPECT_EQ(fs::status(work.file("out.ads")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
}

} // namespace
