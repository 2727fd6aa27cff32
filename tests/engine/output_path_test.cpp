/*
 * Checks how the engine joins an output folder and a file name, takes the extension and base name
 * out of a path, and compares text without regard to case. set_output_directory stores a folder
 * that make_output_path and output_directory read later, so the folder is state that outlives a
 * test. The two tests that set it end by setting the empty string, which makes make_output_path
 * return the bare name again.
 */
#include <gtest/gtest.h>
#include <string>

#include "engine/output_path.h"

namespace {

struct JoinCase {
  const char* directory;
  const char* name;
  const char* expected;
};

TEST(OutputPath, JoinsTheOutputFolderAndTheName) {
  const JoinCase cases[] = {
      {"out", "x.zms", "out/x.zms"},
      {"out/", "x.zms", "out/x.zms"},
      {"", "x.zms", "x.zms"},
      {"/abs/dir", "a/b.ads", "/abs/dir/a/b.ads"},
  };
  for (const JoinCase& c : cases) {
    ASSERT_EQ(set_output_directory(c.directory), 0);
    std::string path;
    ASSERT_EQ(make_output_path(path, c.name), 0);
    EXPECT_EQ(path, c.expected) << c.directory << " + " << c.name;
  }
  set_output_directory("");
}

TEST(OutputPath, LongPathsAreRefusedNeverCut) {
  // The folder itself just fits, but the join needs six more characters for "/x.zms", so here
  // make_output_path refuses and leaves its output string alone.
  std::string longest(max_path_length(), 'd');
  EXPECT_EQ(set_output_directory(longest), 0);
  std::string path = "unchanged";
  EXPECT_EQ(make_output_path(path, "x.zms"), ERR_INVALID_PARAMETER);
  EXPECT_EQ(path, "unchanged");

  EXPECT_EQ(set_output_directory(longest + "d"), ERR_INVALID_PARAMETER);
  EXPECT_EQ(output_directory(), longest); // the refused path did not replace it

  ASSERT_EQ(set_output_directory(std::string(300, 'e')), 0); // past the old 260-byte limit
  ASSERT_EQ(make_output_path(path, "x.zms"), 0);
  EXPECT_EQ(path, std::string(300, 'e') + "/x.zms");
  set_output_directory("");
}

TEST(OutputPath, FileExtensionTakesTheTextAfterTheLastDot) {
  // The search for the dot ignores slashes, hence "v/name" from "dir.v/name"; a path without a dot
  // comes back whole.
  const std::pair<const char*, const char*> cases[] = {
      {"movie.m2v", "m2v"}, {"a.b.WAV", "WAV"}, {"dir.v/name", "v/name"},
      {"name", "name"},     {"trailing.", ""},  {"/x/y.zms", "zms"},
  };
  for (const auto& [path, ext] : cases)
    EXPECT_STREQ(file_extension(path), ext) << path;
}

TEST(OutputPath, BaseNameStopsAtTheFirstDotOfTheLastComponent) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/movie.part1.m2v", "movie"},
      {"movie.zms", "movie"},
      {"dir.v/name", "name"},
      {"noext", "noext"},
      {"dir/", ""},
      {".hidden", ""},
  };
  for (const auto& [path, base] : cases) {
    // The junk proves that base_name replaces the old text even when the result is empty.
    std::string out = "junk";
    base_name(out, path);
    EXPECT_EQ(out, base) << path;
  }
}

TEST(OutputPath, CaseInsensitiveComparison) {
  EXPECT_TRUE(equal_ignoring_case("WaV", "wav"));
  EXPECT_TRUE(equal_ignoring_case("", ""));
  EXPECT_FALSE(equal_ignoring_case("aif", "aiff"));
  EXPECT_FALSE(equal_ignoring_case("m2v", "m2w"));
}

} // namespace
