// Mux files: tokens, grammar, messages with their line numbers, the two
// readers (console and GUI), preparation of a job and the writer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/mux.h"
#include "engine/mux_file.h"
#include "engine/ps_syntax.h"
#include "engine/record.h"
#include "tests/mux/job_helpers.h"
#include "tests/support/files.h"
#include "tests/support/test_sink.h"

namespace {

// The tests write a mux file into a scratch folder, run it through engine code and compare the
// results and the text collected in the test sink. mux_script_read fills a MuxScript without
// opening the inputs, while mux_file_parse fills a job and opens each input as its line is read.
// mux_script_prepare turns a script into a job, and mux_script_write and mux_script_save put a
// script back into a file. The sink is shared by the whole program, so SetUp clears it, and tests
// that make several runs clear it again between them.
class MuxFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Errors and messages left by an earlier test would otherwise end up in this test's
    // comparisons.
    test_sink_reset();
    write_text(dir_.file("d.bin"), "data bytes");
    write_text(dir_.file("e.bin"), "more");
  }
  // Writes the mux file (the word DIR stands for the scratch folder).
  std::string mux_file(std::string text) {
    // The search starts again from the beginning after each replacement, so the loop ends only if
    // the scratch path does not itself contain DIR.
    for (std::size_t at; (at = text.find("DIR")) != std::string::npos;)
      text.replace(at, 3, dir_.path());
    write_text(path_, text);
    return path_;
  }
  std::string line_error(int line, const std::string& message) const {
    return path_ + " (" + std::to_string(line) + ") : " + message + "\n";
  }

  ScratchDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::string path_ = dir_.file("a.mux");
};

struct GrammarCase {
  const char* name;
  const char* text;
  int line;            // 0: the file is read without error
  const char* message; // the error of the GUI reader
};

// Grammar errors, the same in both readers (no input is opened before them).
const GrammarCase kGrammarCases[] = {
    {"only_zms_and_end", "zms\nend\n", 2, "need a stream"},
    {"empty_file", "", 0, "need 'zms'"},
    {"no_zms", "\n# comment\nrate 5\n", 3, "need 'zms'"},
    {"zms_quoted", "\"zms\"\n", 1, "need 'zms'"},
    {"zms_then_word", "zms x\n", 1, "need new line"},
    {"rate_without_number", "zms\n rate fast\n", 2, "need a number"},
    {"rate_twice_on_line", "zms\n rate 5 6\n", 2, "need new line"},
    {"unknown_word", "zms\n\n\t# c\n  speed 5\n", 4, "unexpected token [zms]"},
    {"stray_colon", "zms\n:\n", 2, "unexpected token [zms]"},
    {"end_of_file_at_top", "zms\nrate 1\n", 2, "unexpected token [zms]"},
    {"video_16", "zms\nstream video:16\n", 2, "invalid stream no (video)"},
    {"data_65536", "zms\nstream data:65536\n", 2, "invalid stream no"},
    {"audio_kind", "zms\nstream audio:0\n", 2, "invalid stream id"},
    {"kind_missing", "zms\nstream\n", 2, "invalid stream id"},
    {"number_without_colon", "zms\nstream pcm 1\n", 2, "need ':'"},
    {"colon_without_number", "zms\nstream pcm:\n", 2, "need stream no"},
    {"colon_with_word", "zms\nstream pcm:one\n", 2, "need stream no"},
    {"stream_line_tail", "zms\nstream pcm:1 x\n", 2, "need new line"},
    {"no_input_line", "zms\nstream data\n rate 5\n", 3, "need 'input'"},
    {"input_digits", "zms\nstream data\n input 01.m2v\n", 3, "need stream input file"},
    {"input_keyword", "zms\nstream data\n input end\n", 3, "need stream input file"},
    {"unknown_in_stream", "zms\nstream data\ninput \"DIR/d.bin\"\n foo 1\n", 4,
     "unexpected token [stream]"},
    {"stream_setting_at_top", "zms\nmin_packet_size 5\n", 2, "unexpected token [zms]"},
    {"packet_size_word", "zms\nstream data\ninput \"DIR/d.bin\"\nmax_packet_size big\n", 4,
     "need a number"},
    {"block_end_tail", "zms\nstream data\ninput \"DIR/d.bin\"\nend end\n", 4, "need new line"},
    // A line of more than 1023 characters is read in two pieces; the second
    // piece is counted as a line of its own and is no comment.
    {"long_comment", "zms\n#%LONG%\nend\n", 3, "unexpected token [zms]"},
    {"crlf_lines", "zms\r\nstream data\r\ninput \"DIR/d.bin\"\r\nend\r\nend\r\n", 0, ""},
    {"comment_after_value",
     "zms\nrate 5 # the rate\nstream data # x\ninput \"DIR/d.bin\"#x\nend\nend\n", 0, ""},
    {"nothing_read_after_end", "zms\nstream data\ninput \"DIR/d.bin\"\nend\nend\ngarbage :\n", 0,
     ""},
};

// Joins the scratch folder and helpers of MuxFileTest with gtest's parameters, so each row of the
// table runs as a test with its own folder.
class MuxGrammarTest : public MuxFileTest, public ::testing::WithParamInterface<GrammarCase> {};

std::string expand_long(std::string text) {
  std::size_t at = text.find("%LONG%");
  // Rows without the mark pass through unchanged.
  if (at != std::string::npos)
    text.replace(at, 6, std::string(1500, 'x'));
  return text;
}

// Runs one row through both readers and expects the same result and the same error text from each.
TEST_P(MuxGrammarTest, ScriptReaderAndConsoleReaderAgree) {
  const GrammarCase& c = GetParam();
  std::string path = mux_file(expand_long(c.text));
  std::string expected = c.line == 0 && c.message[0] == 0 ? "" : line_error(c.line, c.message);

  MuxScript script{};
  // The empty expected text doubles as the expected return value: a reader returns true exactly
  // when it has nothing to report.
  EXPECT_EQ(mux_script_read(path.c_str(), &script), expected.empty());
  EXPECT_EQ(test_sink().errors, expected);

  // Clears the first reader's error so that the second one is compared on its own.
  test_sink_reset();
  JobPtr job = new_job();
  EXPECT_EQ(mux_file_parse(path.c_str(), job.get()), expected.empty());
  EXPECT_EQ(test_sink().errors, expected);
}

// The row's name becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MuxGrammarTest, ::testing::ValuesIn(kGrammarCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers what the script reader accepts and how it stores it. Neither input file exists in the
// scratch folder, so the success also shows that this reader does not open them.
TEST_F(MuxFileTest, ScriptReaderCollectsSettingsAndStreams) {
  std::string path = mux_file("# made by hand\n"
                              "zms\n"
                              "  rate 100\n"
                              "  min_pack_size 2048\n"
                              "  max_pack_size 12k\n"
                              "  stream video\n"
                              "    input \"DIR/with space.m2v\"\n"
                              "    rate 600\n"
                              "    rate 700\n"
                              "    min_packet_size -1\n"
                              "  end\n"
                              "  stream adpcm:65535\n"
                              "    input plain.ads\n"
                              "    max_packet_size +4096\n"
                              "  end\n"
                              "  rate 900\n"
                              "end");
  MuxScript script{};
  ASSERT_TRUE(mux_script_read(path.c_str(), &script)) << test_sink().errors;
  EXPECT_EQ(script.rate, 900u); // a rate after a block is the program rate
  EXPECT_EQ(script.min_pack_size, 2048u);
  // The text is 12k: the number ends at the k, which is neither applied as a factor nor reported.
  EXPECT_EQ(script.max_pack_size, 12u);
  ASSERT_EQ(script.streams.size(), 2u);
  const MuxScriptStream& v = script.streams[0];
  EXPECT_EQ(v.kind, MuxStreamKind::video);
  // A stream line without a colon and number gets number 0.
  EXPECT_EQ(v.number, 0u);
  // Quotes allow a space in the path and are not part of the stored text.
  EXPECT_EQ(v.input, dir_.path() + "/with space.m2v");
  // The block sets 600 and then 700; the later line wins.
  EXPECT_EQ(v.rate, 700u);
  // A minus sign is accepted and the value wraps to 32 unsigned bits, so -1 becomes the largest
  // value.
  EXPECT_EQ(v.min_packet_size, 0xFFFFFFFFu);
  const MuxScriptStream& a = script.streams[1];
  EXPECT_EQ(a.kind, MuxStreamKind::adpcm);
  // The highest number a stream of this kind can have; the grammar table shows 65536 refused for a
  // data stream.
  EXPECT_EQ(a.number, 65535u);
  EXPECT_EQ(a.input, "plain.ads");
  // A leading plus sign is accepted too.
  EXPECT_EQ(a.max_packet_size, 4096u);
}

TEST_F(MuxFileTest, LastLineWithoutLineEnd) {
  std::string path = mux_file("zms\nstream data\ninput \"DIR/d.bin\"\nend\nend");
  MuxScript script{};
  EXPECT_TRUE(mux_script_read(path.c_str(), &script));
  EXPECT_EQ(test_sink().errors, "");
  JobPtr job = new_job();
  EXPECT_FALSE(mux_file_parse(path.c_str(), job.get()));
  EXPECT_EQ(test_sink().errors, line_error(5, "need new line"));
}

TEST_F(MuxFileTest, StreamIdsOfEveryKind) {
  struct IdCase {
    MuxStreamKind kind;
    std::uint32_t number, stream_id, sub_stream_id;
  };
  // Video adds its number to 0xE0 and has no sub id. The other kinds share 0xBD and add the number
  // to a base of their own, as in 0xFFC00000 + 3 for duv. The number fills the low 16 bits: pcm
  // 65535 gives 0xFFA0FFFF, and one more would be 0xFFA10000, where the adpcm ids begin.
  const IdCase cases[] = {{MuxStreamKind::video, 0, 0xE0, 0},
                          {MuxStreamKind::video, 15, 0xEF, 0},
                          {MuxStreamKind::duv, 3, 0xBD, 0xFFC00003},
                          {MuxStreamKind::adpcm, 2, 0xBD, 0xFFA10002},
                          {MuxStreamKind::pcm, 65535, 0xBD, 0xFFA0FFFF},
                          {MuxStreamKind::data, 7, 0xBD, 0xFF900007}};
  for (const IdCase& c : cases) {
    std::uint32_t id = 0, sub = 0;
    mux_stream_ids(c.kind, c.number, &id, &sub);
    EXPECT_EQ(id, c.stream_id);
    EXPECT_EQ(sub, c.sub_stream_id);
  }
}

// The console reader adds and opens the inputs while it reads, so the job is complete, sizes
// included, when it returns.
TEST_F(MuxFileTest, ConsoleReaderFillsTheJobLineByLine) {
  std::string path = mux_file("zms\n"
                              "max_pack_size 8192\n"
                              "stream data:1\n"
                              "input \"DIR/d.bin\"\n"
                              "rate 0\n"
                              "max_packet_size 1000\n"
                              "end\n"
                              "stream duv:1\n"
                              "input \"DIR/e.bin\"\n"
                              "rate 300\n"
                              "end\n"
                              "end\n");
  JobPtr job = new_job();
  ASSERT_TRUE(mux_file_parse(path.c_str(), job.get())) << test_sink().errors;
  EXPECT_EQ(job->max_pack_size, 8192u);
  // A fatal check, because the lines below index both inputs.
  ASSERT_EQ(job->inputs.size(), 2u);
  const MuxInput& d = *job->inputs[0];
  EXPECT_EQ(d.stream_id, 0xBDu);
  EXPECT_EQ(d.sub_stream_id, 0xFF900001u);
  // The length of "data bytes", written in SetUp; the second input holds the 4 bytes of "more".
  EXPECT_EQ(d.size, 10u);
  EXPECT_EQ(d.rate, 0u);
  EXPECT_EQ(d.max_packet_size, 1000u);
  // Both streams have the number 1, but the bases of their kinds keep the ids apart.
  EXPECT_EQ(job->inputs[1]->sub_stream_id, 0xFFC00001u);
  EXPECT_EQ(job->inputs[1]->rate, 300u);
  EXPECT_EQ(job->inputs[1]->size, 4u);
  // One message per input, in the order of the blocks in the file.
  EXPECT_EQ(test_sink().messages,
            (std::vector<std::string>{"check data stream...", "check duv video stream..."}));
}

TEST_F(MuxFileTest, ConsoleReaderErrorsOfStreams) {
  struct StreamCase {
    const char* text;
    // These come from opening the input and carry no line number; the reader then adds its own
    // prefixed line after them.
    std::string lead; // lines shown before the prefixed one
    int line;
    const char* message;
  };
  // This file is not created, so opening it must fail.
  const std::string missing = dir_.file("none.bin");
  const StreamCase cases[] = {
      // The duplicate is reported on its stream line.
      {"zms\nstream data:1\ninput \"DIR/d.bin\"\nend\n\nstream data:1\n", "", 6,
       "duplex stream id"},
      // A missing input on its input line, nothing after it read.
      {"zms\nstream data\n\ninput \"DIR/none.bin\"\nfoo\n",
       "file name: " + missing + "\nfile not exist\n", 4, "invalid stream input file"},
      // c:\a.m2v unquoted is the text c and a colon: the input c is checked first.
      {"zms\nstream video\ninput c:\\a.m2v\n", "file name: c\nfile not exist\n", 3,
       "invalid stream input file"},
      {"zms\nstream pcm\ninput \"DIR/d.bin\"\n",
       "file name: " + dir_.file("d.bin") + "\ninvalid HEK streaming file\n", 3,
       "invalid stream input file"},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.text);
    test_sink_reset();
    std::string path = mux_file(c.text);
    // A job keeps the ids added to it and refuses them a second time, so each row starts with a
    // new one.
    JobPtr job = new_job();
    EXPECT_FALSE(mux_file_parse(path.c_str(), job.get()));
    EXPECT_EQ(test_sink().errors, c.lead + line_error(c.line, c.message));
  }
}

// An id is a duplicate only if its sub id matches as well: pcm:1 and adpcm:1 can stand in one job,
// even with the same input file.
TEST_F(MuxFileTest, PcmAndAdpcmOfOneNumberAreTwoStreams) {
  std::vector<std::uint8_t> ads(kAdsHeaderSize + 8, 0);
  AdsHeader header{};
  header.format = ADS_FORMAT_PCM;
  header.sampling_rate = 48000;
  header.channels = 2;
  header.interleave_size = 512;
  // Both loop fields get the mark for a file without a loop.
  header.loop_start = header.loop_end = kAdsNoLoop;
  header.body_size = 8;
  ads_header_write(header, ads.data());
  write_bytes(dir_.file("s.ads"), ads);
  std::string path = mux_file("zms\nstream pcm:1\ninput \"DIR/s.ads\"\nend\n"
                              "stream adpcm:1\ninput \"DIR/s.ads\"\nend\nend\n");
  JobPtr job = new_job();
  ASSERT_TRUE(mux_file_parse(path.c_str(), job.get())) << test_sink().errors;
  ASSERT_EQ(job->inputs.size(), 2u);
  EXPECT_EQ(job->inputs[0]->sub_stream_id, 0xFFA00001u);
  // The file's header says PCM, yet the adpcm block opens it: the id follows the word in the mux
  // file, not the header's format.
  EXPECT_EQ(job->inputs[1]->sub_stream_id, 0xFFA10001u);
  // 48000 samples x 2 channels x 2 bytes = 192000 bytes per second.
  EXPECT_EQ(job->inputs[0]->rate, 192000u);
  // The size counts the header along with the 8 bytes of body.
  EXPECT_EQ(job->inputs[0]->size, kAdsHeaderSize + 8);
  EXPECT_EQ(test_sink().messages,
            (std::vector<std::string>{"check hek auido stream...", "check hek auido stream..."}));
}

TEST_F(MuxFileTest, MissingMuxFile) {
  std::string path = dir_.file("none.mux");
  JobPtr job = new_job();
  EXPECT_FALSE(mux_file_parse(path.c_str(), job.get()));
  EXPECT_EQ(test_sink().errors, path + " (0) : cannot open direction file\n");
  test_sink_reset();
  MuxScript script{};
  EXPECT_FALSE(mux_script_read(path.c_str(), &script));
  EXPECT_EQ(test_sink().errors, "file name: " + path + "\nfile not exist\n");
}

TEST_F(MuxFileTest, PrepareAddsChecksAndOverridesNonzeroValues) {
  MuxScript script{};
  script.rate = 5000;
  script.max_pack_size = 4096;
  // The values after the input are the smallest packet size, the largest packet size and the rate,
  // in that order; swapping two would still compile.
  script.streams.push_back({MuxStreamKind::data, 2, dir_.file("d.bin"), 0, 1000, 0});
  script.streams.push_back({MuxStreamKind::duv, 2, dir_.file("e.bin"), 100, 0, 400});
  JobPtr job = new_job();
  ASSERT_TRUE(mux_script_prepare(script, job.get())) << test_sink().errors;
  EXPECT_EQ(job->rate, 5000u);
  EXPECT_EQ(job->max_pack_size, 4096u);
  ASSERT_EQ(job->inputs.size(), 2u);
  EXPECT_EQ(job->inputs[0]->sub_stream_id, 0xFF900002u);
  EXPECT_EQ(job->inputs[0]->max_packet_size, 1000u);
  EXPECT_EQ(job->inputs[0]->min_packet_size, 0u);
  EXPECT_EQ(job->inputs[1]->min_packet_size, 100u);
  EXPECT_EQ(job->inputs[1]->rate, 400u);
}

// A script has no lines to point to, so the messages stand alone. The order differs from the
// console reader too: "invalid stream input file" comes before the file name and the reason, not
// after them.
TEST_F(MuxFileTest, PrepareFailuresHaveNoLinePrefix) {
  JobPtr job = new_job();
  MuxScript dup{};
  dup.streams.push_back({MuxStreamKind::data, 1, dir_.file("d.bin"), 0, 0, 0});
  dup.streams.push_back({MuxStreamKind::data, 1, dir_.file("d.bin"), 0, 0, 0});
  EXPECT_FALSE(mux_script_prepare(dup, job.get()));
  EXPECT_EQ(test_sink().errors, "duplex stream id\n");

  test_sink_reset();
  // The first job already holds a stream from the refused script, so the second case gets a job of
  // its own.
  JobPtr other = new_job();
  MuxScript missing{};
  missing.streams.push_back({MuxStreamKind::duv, 0, dir_.file("none"), 0, 0, 0});
  EXPECT_FALSE(mux_script_prepare(missing, other.get()));
  EXPECT_EQ(test_sink().errors,
            "invalid stream input file\nfile name: " + dir_.file("none") + "\nfile not exist\n");
}

TEST_F(MuxFileTest, WriterLayoutAndReadBack) {
  MuxScript script{};
  script.rate = 800;
  script.streams.push_back({MuxStreamKind::video, 0, "c:/m.m2v", 0, 0, 600});
  std::string out = dir_.file("w.mux");
  ASSERT_TRUE(mux_script_write(script, out.c_str()));
  // Settings of 0 are left out, here both pack sizes and both packet sizes, but the stream number
  // is written even when it is 0. A blank line comes before the block.
  EXPECT_EQ(read_text(out), "zms\n\trate 800\n\n\tstream video:0\n\t\tinput \"c:/m.m2v\"\n"
                            "\t\trate 600\n\tend\nend\n");

  MuxScript full{};
  full.min_pack_size = 2048;
  full.max_pack_size = 8192;
  // Uses the highest number, a path with a space and three different values, so that a swapped
  // field or a lost quote shows up when the file is read back.
  full.streams.push_back({MuxStreamKind::pcm, 65535, "a b.ads", 1, 2, 3});
  full.streams.push_back({MuxStreamKind::data, 4, "x", 0, 0, 9});
  ASSERT_TRUE(mux_script_write(full, out.c_str()));
  MuxScript back{};
  ASSERT_TRUE(mux_script_read(out.c_str(), &back)) << test_sink().errors;
  EXPECT_EQ(back.min_pack_size, 2048u);
  EXPECT_EQ(back.max_pack_size, 8192u);
  // The rate of 0 was not written, and the reader leaves the field at 0.
  EXPECT_EQ(back.rate, 0u);
  ASSERT_EQ(back.streams.size(), 2u);
  // The fixed bound relies on the fatal size check just above.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back.streams[i].kind, full.streams[i].kind);
    EXPECT_EQ(back.streams[i].number, full.streams[i].number);
    EXPECT_EQ(back.streams[i].input, full.streams[i].input);
    EXPECT_EQ(back.streams[i].min_packet_size, full.streams[i].min_packet_size);
    EXPECT_EQ(back.streams[i].max_packet_size, full.streams[i].max_packet_size);
    EXPECT_EQ(back.streams[i].rate, full.streams[i].rate);
  }
}

// A failed write leaves the file as it was and nothing beside it.
TEST_F(MuxFileTest, WriterFailures) {
  // The cast makes a value that is no stream kind, which the writer has to refuse.
  MuxScript bad{};
  bad.streams.push_back({static_cast<MuxStreamKind>(5), 0, "x", 0, 0, 0});
  // A folder of its own, because dir_ already holds d.bin and e.bin and the listing below must
  // show only what the writer left.
  ScratchDir dir;
  std::string out = dir.file("w.mux");
  EXPECT_EQ(mux_script_save(bad, out.c_str()), ERR_INVALID_PARAMETER);
  EXPECT_FALSE(file_exists(out));
  write_text(out, "the old text");
  // The same refusal as a bool: mux_script_write returns false where mux_script_save returns the
  // error code.
  EXPECT_FALSE(mux_script_write(bad, out.c_str()));
  EXPECT_EQ(read_text(out), "the old text");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"w.mux"});
  // The script is empty here, so the error comes from the folder that does not exist.
  EXPECT_EQ(mux_script_save(MuxScript{}, dir.file("no/such/dir.mux").c_str()), ERR_FILE_NOT_EXIST);
}

// The file written replaces the old one as a whole, keeping its
// permissions; a symbolic link is written through.
TEST_F(MuxFileTest, WriterReplacesTheFileItNames) {
  ScratchDir dir;
  MuxScript script{};
  script.streams.push_back({MuxStreamKind::data, 1, "x.bin", 0, 0, 100});
  const std::string out = dir.file("w.mux");
  // Much longer than the new text, so any remainder of the old file would show in the comparison.
  write_text(out, std::string(10000, '#') + "\n");
  ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
  // The target is relative, so it is looked up in the folder that holds the link.
  ASSERT_EQ(::symlink("w.mux", dir.file("link.mux").c_str()), 0);
  ASSERT_EQ(mux_script_save(script, dir.file("link.mux").c_str()), 0);
  EXPECT_EQ(read_text(out),
            "zms\n\n\tstream data:1\n\t\tinput \"x.bin\"\n\t\trate 100\n\tend\nend\n");
  struct stat st {};
  // lstat looks at the name itself without following a link. For link.mux below, this tells a link
  // that was kept from one replaced by a regular file.
  ASSERT_EQ(::lstat(out.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::lstat(dir.file("link.mux").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // Exactly two names: no temporary file stays behind.
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"link.mux", "w.mux"}));

  // A new file gets the permissions the umask leaves.
  const mode_t mask = ::umask(027);
  ASSERT_EQ(mux_script_save(script, dir.file("new.mux").c_str()), 0);
  ::umask(mask);
  ASSERT_EQ(::stat(dir.file("new.mux").c_str(), &st), 0);
  // 0666 without the bits of the umask 027 is 0640.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

} // namespace
