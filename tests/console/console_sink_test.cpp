/*
 * Checks what a phase of work prints on each output stream. Captions and asterisks go to standard
 * error, messages to standard output, and error reports to standard error whatever the verbosity.
 * A phase runs from begin_phase through rising show_progress calls to end_phase, which ends the
 * asterisk line. Verbosity outlives a single test, so each test sets it before capturing.
 */
#include <gtest/gtest.h>
#include <string>

#include "console/console_sink.h"
#include "engine/error_text.h"
#include "engine/progress_sink.h"

namespace {

struct Output {
  std::string out;
  std::string err;
};

// Runs a phase of `total` units reported one unit at a time and captures both streams.
template <class Work> Output capture(Work work) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  work();
  Output o;
  o.out = testing::internal::GetCapturedStdout();
  o.err = testing::internal::GetCapturedStderr();
  return o;
}

void run_phase(std::uint32_t total) {
  begin_phase("demux zms file...");
  // Counting from 0 through total makes total + 1 calls, so a total of 0 still calls
  // show_progress(0, 0), which must draw nothing.
  for (std::uint32_t current = 0; current <= total; ++current) {
    show_progress(current, total);
    EXPECT_EQ(poll_abort(), 0);
  }
  end_phase();
}

struct AsteriskCase {
  std::uint32_t total;
  std::size_t asterisks;
};

TEST(ConsoleSink, VerboseDrawsOneAsteriskPerFiftiethOfTheTotal) {
  // 102 and 99 draw more than 50: the step is rounded down. Below 50 units the
  // step would be 0; one asterisk per unit keeps the line finite.
  const AsteriskCase cases[] = {{100, 50}, {5000, 50}, {102, 51}, {99, 99}, {10, 10}, {0, 0}};
  console_set_verbosity(1);
  for (const AsteriskCase& c : cases) {
    Output o = capture([&] { run_phase(c.total); });
    EXPECT_EQ(o.err, "demux zms file...\n" + std::string(c.asterisks, '*') + "\n") << c.total;
    EXPECT_EQ(o.out, "");
  }
}

TEST(ConsoleSink, JumpsInProgressDrawEveryStepPassed) {
  console_set_verbosity(1);
  Output o = capture([] {
    begin_phase("interleaving...");
    show_progress(0, 1000);
    // The step is 1000 / 50 = 20, so this call alone draws 500 / 20 = 25 asterisks and the next
    // one the other 25.
    show_progress(500, 1000);
    show_progress(1000, 1000);
    end_phase();
  });
  EXPECT_EQ(o.err, "interleaving...\n" + std::string(50, '*') + "\n");
}

TEST(ConsoleSink, QuietShowsNoCaptionsAsterisksOrMessages) {
  console_set_verbosity(0);
  EXPECT_EQ(is_verbose(), 0);
  Output o = capture([] {
    run_phase(200);
    print_message("demux result:");
  });
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "");
}

TEST(ConsoleSink, MessageClosesAnOpenProgressLineOnStandardOutput) {
  console_set_verbosity(1);
  EXPECT_EQ(is_verbose(), 1);
  Output o = capture([] {
    begin_phase("check mpeg video stream...");
    show_progress(10, 100);
    print_message("stream id: 0xe0 sub stream id: 0x00000000");
    print_message("next");
    end_phase();
  });
  // The line break that closes the asterisks goes to the message's own stream, and only before the
  // first message. end_phase still writes its break to standard error.
  EXPECT_EQ(o.out, "\nstream id: 0xe0 sub stream id: 0x00000000\nnext\n");
  EXPECT_EQ(o.err, "check mpeg video stream...\n*****\n");
}

TEST(ConsoleSink, ErrorsGoToStandardErrorAfterClosingTheProgressLine) {
  console_set_verbosity(1);
  Output o = capture([] {
    begin_phase("start mux...");
    show_progress(4, 100);
    report_file_result("a.zms", ERR_PS_PACK_START);
  });
  EXPECT_EQ(o.err, "start mux...\n**\nfile name: a.zms\ninvalid program stream file\n");
  EXPECT_EQ(o.out, "");
  console_set_verbosity(0);
  // No leading line break is expected here, because the report above already closed its progress
  // line.
  o = capture([] { report_result(ERR_DISK_FULL); });
  EXPECT_EQ(o.err, "disk full\n");
}

} // namespace
