/*
 * Checks the text that belongs to each result code and the way a reported result reaches the user.
 * error_text_append_line collects pending text, error_text_take hands it over and empties it, and
 * report_file_result puts the file name and message in front of the test sink, which records them.
 * Pending text and sink are shared by the tests, so each test that reports or appends resets one
 * of them first.
 */
#include <gtest/gtest.h>
#include <string>

#include "engine/error_text.h"
#include "engine/result.h"
#include "tests/support/test_sink.h"

namespace {

struct MessageCase {
  EngineResult code;
  const char* message;
};

TEST(ResultMessage, EveryCodeOfTheTable) {
  const MessageCase cases[] = {
      {-100, "invalid parameter"},
      {-99, "file already exist"},
      {-98, "file not exist"},
      {-97, "access denied"},
      {-96, "out of memory"},
      {-95, "disk full"},
      {-94, "file write error"},
      {-93, "file read error"},
      {-92, "operation failed"},
      {-91, "invalid wave file"},
      {-90, "invalid audio file"},
      {-89, "invalid audio file"},
      {-88, "invalid audio format"},
      {-87, "invalid aiff file"},
      {-86, "invalid program stream file"},
      {-85, "invalid program stream file"},
      {-84, "output buffer full"},
      {-83, "invalid program stream file"},
      {-82, "operation aborted"},
      {-81, "invalid program stream file"},
      {-80, "invalid program stream file"},
      {-79, "invalid program stream file"},
      {-78, "invalid program stream file"},
      {-77, "invalid program stream file"},
      {-76, "rate limit over"},
      {-75, "multiplex operation error"},
      {-74, "invalid video stream"},
      {-73, "video stream not compliant"},
      {-72, "invalid HEK streaming file"},
      {-71, "invalid DUV streaming file"},
      {-70, "invalid data file"},
      {-69, "not implement"},
  };
  for (const MessageCase& c : cases)
    EXPECT_STREQ(result_message(c.code), c.message) << c.code;
}

TEST(ResultMessage, CodesOutsideTheTableNameTheirValue) {
  // -68 and -101 lie just outside the two ends of the table, -69 and -100. Zero and
  // RESULT_END_OF_FILE have no message either, although the report functions treat both as
  // success.
  for (EngineResult code : {-68, -101, 5, 0, RESULT_END_OF_FILE}) {
    std::string expected = "unknown error code = " + std::to_string(code);
    EXPECT_EQ(result_message(code), expected);
  }
}

TEST(ReportResult, SuccessEmptiesThePendingText) {
  test_sink_reset();
  // Without this line the test could not tell a success that empties the pending text from one
  // that ignores it. The empty sink shows that the line was dropped and not displayed.
  error_text_append_line("stale");
  report_result(0);
  report_file_result("a.zms", RESULT_END_OF_FILE);
  EXPECT_EQ(error_text_take(), "");
  EXPECT_EQ(test_sink().errors, "");
}

TEST(ReportResult, FileResultShowsTheNameThenTheMessage) {
  test_sink_reset();
  report_file_result("a.zms", ERR_PS_PACK_START);
  EXPECT_EQ(test_sink().errors, "file name: a.zms\ninvalid program stream file\n");
  EXPECT_EQ(error_text_take(), ""); // show_error empties the pending text
}

TEST(ReportResult, PendingTextIsCutAt4095Characters) {
  error_text_clear();
  // Each append adds 3000 characters and a newline. The first line fits whole with 3001, and the
  // second is cut after 4095 - 3001 = 1094 characters.
  std::string line(3000, 'x');
  error_text_append_line(line.c_str());
  error_text_append_line(line.c_str());
  std::string text = error_text_take();
  EXPECT_EQ(text.size(), kErrorTextLimit);
  EXPECT_EQ(text.substr(0, 3001), line + "\n");
}

} // namespace
