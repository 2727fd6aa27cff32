// The kelmux command line end to end: help texts, usage errors, exit statuses.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

const std::string kVersion = "kelmux Version 1.00 10/01/1999\n";
// Goes to standard error without the version line, for bad command lines and also when kelmux has
// no arguments and no kelmuxw to start.
const std::string kUsage = "kelmux [command] [option] [target]\n"
                           "'help' or 'h' command for help\n";

// Also the answer when the help target is unknown, when two targets are given, and when the target
// is h itself. The spacing is part of the expected output, so realigning a column here breaks the
// comparison.
const std::string kGeneralHelp = "kelmux [command] [option] [target]\n"
                                 "command:\n"
                                 "i (info)    show file information\n"
                                 "c (convert) convert duv streaming file\n"
                                 "e (encode)  encode hek streaming file\n"
                                 "m (mux)     mux program stream\n"
                                 "d (demux)   demux program stream\n"
                                 "h (help)    show help message\n"
                                 "\n"
                                 "kelmux h [command] show command help message\n";

const std::string kInfoHelp = "kelmux info ([options]) [input file]\n"
                              "options:\n"
                              "-v     verbose message\n"
                              "-zms   ZMS (MPEG2 Program Stream) file\n"
                              "-duv   DUV Video file\n"
                              "-ads   ADS Audio file\n"
                              "-video MPEG Video file\n"
                              "-wave  Windows Wave file\n"
                              "-aiff  Macintosh AIFF file\n";

const std::string kConvertHelp = "kelmux convert ([options]) [input file] ([output file])\n"
                                 "options:\n"
                                 "-o                 overwrite output file\n"
                                 "-d [directory]     specify output directory\n"
                                 "-v                 verbose message\n"
                                 "-zms(:[stream no]) ZMS (MPEG2 Program Stream) file\n"
                                 "-video             MPEG Video file (default)\n";

const std::string kEncodeHelp = "kelmux encode ([options]) [input file] ([output file])\n"
                                "options:\n"
                                "-o             overwrite output file\n"
                                "-d [directory] specify output directory\n"
                                "-v             verbose message\n"
                                "-a             ADPCM compression\n"
                                "-aiff          Macintosh AIFF file\n"
                                "-wave          Windows Wave file\n"
                                "-raw           Raw PCM file\n"
                                "-8             8 bit sample\n"
                                "-16            16 bit sample\n"
                                "-le            little endian sample\n"
                                "-be            big endian sample\n"
                                "-st            stereo sample\n"
                                "-mn            mono sample\n"
                                "-sn            signed sample\n"
                                "-us            unsigned sample\n"
                                "-sr:[rate]     specify sampling rate\n"
                                "-is:[size]     specify interleave size\n"
                                "-sba:[address] specify loop start block address\n"
                                "-eba:[address] specify loop end block address\n";

const std::string kMuxHelp = "kelmux mux ([options]) [mux file] ([output file])\n"
                             "options:\n"
                             "-o             overwrite output file\n"
                             "-d [directory] specify output directory\n"
                             "-v             verbose message\n";

const std::string kDemuxHelp = "kelmux demux ([options]) [input file]\n"
                               "options:\n"
                               "-o                   overwrite output file\n"
                               "-d [directory]       specify output directory\n"
                               "-v                   verbose message\n"
                               "-video(:[stream_no]) output MPEG Video stream only\n"
                               "-audio(:[stream_no]) output MPEG Audio stream only\n"
                               "-duv(:[stream_no])   output DUV Video stream only\n"
                               "-pcm(:[stream_no])   output PCM Audio stream only\n"
                               "-adpcm(:[stream_no]) output ADPCM Audio stream only\n"
                               "-data(:[stream_no])  output Data stream only\n";

// Builds a row in the field order name, arguments, input files, standard output, standard error,
// status. Successful help is the version line, an empty line, then the text, with nothing on
// standard error.
CliCase help_case(std::string name, std::vector<std::string> args, const std::string& text) {
  return {std::move(name), std::move(args), {}, kVersion + "\n" + text, "", 0};
}

// The mirror of help_case: standard output must stay empty, so even the version line is an error
// here. The status is written as -1, which a parent process sees as 255, since only the low eight
// bits of an exit status reach it.
CliCase usage_case(std::string name, std::vector<std::string> args) {
  return {std::move(name), std::move(args), {}, "", kUsage, -1};
}

// Gives the rows of the table. A new row needs a name of its own, because gtest refuses duplicate
// test names in a suite.
std::vector<CliCase> cases() {
  // The two lists sit on either side of the option limit: 32 options are accepted and 33 are a
  // usage error. The leading "h" is the command and does not count, so the vectors hold 33 and 34
  // strings. Since help ignores unknown options such as -x, only their number can make the second
  // list fail.
  std::vector<std::string> many_options(33, "-x");
  many_options.insert(many_options.begin(), "h");
  std::vector<std::string> enough_options(32, "-x");
  enough_options.insert(enough_options.begin(), "h");
  // Rows with -v expect the version line alone, without the empty line or any help text, even when
  // a command is named. In the last row "file name: " takes 11 characters, so 255 - 11 = 244 of
  // the 5000 x's are expected before the line break.
  return {
      help_case("help_long", {"help"}, kGeneralHelp),
      help_case("help_short", {"h"}, kGeneralHelp),
      help_case("help_unknown_target", {"h", "x"}, kGeneralHelp),
      help_case("help_two_targets", {"h", "d", "e"}, kGeneralHelp),
      help_case("help_info", {"h", "info"}, kInfoHelp),
      help_case("help_i", {"h", "i"}, kInfoHelp),
      help_case("help_convert", {"h", "convert"}, kConvertHelp),
      help_case("help_c", {"h", "c"}, kConvertHelp),
      help_case("help_encode", {"h", "encode"}, kEncodeHelp),
      help_case("help_e", {"h", "e"}, kEncodeHelp),
      help_case("help_mux", {"h", "mux"}, kMuxHelp),
      help_case("help_m", {"h", "m"}, kMuxHelp),
      help_case("help_demux", {"help", "demux"}, kDemuxHelp),
      help_case("help_d", {"h", "d"}, kDemuxHelp),
      help_case("help_help", {"h", "h"}, kGeneralHelp),
      help_case("help_options_ignored", {"h", "-o", "-zz", "d"}, kDemuxHelp),
      help_case("help_32_options", enough_options, kGeneralHelp),
      {"help_verbose", {"h", "-v"}, {}, kVersion, "", 0},
      {"help_verbose_with_command", {"h", "d", "-v"}, {}, kVersion, "", 0},
      usage_case("unknown_word", {"x"}),
      usage_case("command_word_case_sensitive", {"H"}),
      usage_case("option_as_command", {"-v"}),
      usage_case("d_last", {"h", "-d"}),
      usage_case("three_targets", {"h", "a", "b", "c"}),
      usage_case("33_options", many_options),
      // The refused folder is named on a file-name line of 255 characters.
      {"output_folder_too_long",
       {"h", "-d", std::string(5000, 'x')},
       {},
       "",
       "file name: " + std::string(255 - 11, 'x') + "\ninvalid parameter\n",
       -1},
  };
}

class CliTable : public testing::TestWithParam<CliCase> {};

TEST_P(CliTable, OutputAndStatus) { expect_cli_case(GetParam()); }

// The rows run as separate tests under the prefix Kelmux, so one failing command line does not
// hide the others.
INSTANTIATE_TEST_SUITE_P(Kelmux, CliTable, testing::ValuesIn(cases()), CliCaseName());

// kelmux without arguments starts kelmuxw from its own folder, in the caller's
// folder, without arguments, waits for it and exits 0.
TEST(GuiStart, NoArgumentsStartsTheGuiBesideTheProgramAndWaits) {
  // Two folders keep the place of the program apart from the place it is called from; with one
  // folder the check on the working folder could not tell them apart.
  ScratchDir install, work;
  std::filesystem::copy_file(kelmux_path(), install.file("kelmux"));
  std::filesystem::permissions(install.file("kelmux"), std::filesystem::perms::owner_all);
  write_text(install.file("kelmuxw"), "#!/bin/sh\nsleep 0.2\n"
                                      "{ pwd; echo \"args=$#\"; } > \"$PWD/gui-ran\"\n"
                                      "exit 3\n");
  // The script was written as plain text and needs the execute permission before it can be
  // started.
  std::filesystem::permissions(install.file("kelmuxw"), std::filesystem::perms::owner_all);

  ProcessResult r = run_process({install.file("kelmux")}, work.path());
  // The script ended with 3, so 0 here shows that the GUI's own status is not passed on.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // Written after a pause: present only because kelmux waited for the GUI.
  ASSERT_TRUE(file_exists(work.file("gui-ran")));
  // canonical() resolves symbolic links in the scratch path, so the script's pwd is expected to
  // print the physical folder.
  EXPECT_EQ(read_text(work.file("gui-ran")),
            std::filesystem::canonical(work.path()).string() + "\nargs=0\n");
}

// Only kelmux is copied, so there is no kelmuxw beside it to start. The result must match a usage
// error from the table, with 255 being the -1 written there.
TEST(GuiStart, WithoutTheGuiNoArgumentsIsAUsageError) {
  ScratchDir install;
  std::filesystem::copy_file(kelmux_path(), install.file("kelmux"));
  ProcessResult r = run_process({install.file("kelmux")}, install.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kUsage);
}

} // namespace
