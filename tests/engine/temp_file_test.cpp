/*
 * Checks that temporary files land in the folder named by TMPDIR, are private to their owner and
 * disappear on removal. Each test first points TMPDIR at a folder of its own through TmpdirScope,
 * then creates files either through the TempFile object, which removes its file when destroyed, or
 * through the free functions, where the caller removes it.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "engine/temp_file.h"
#include "tests/support/files.h"

namespace {

// Points TMPDIR at a scratch folder for the life of the object.
class TmpdirScope {
public:
  // The old value is copied into a string before setenv runs, because the pointer from getenv may
  // not survive the change.
  explicit TmpdirScope(const std::string& dir) {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_)
      old_ = old;
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TmpdirScope() {
    // An unset variable and an empty one are different, so had_ decides between restoring and
    // unsetting.
    if (had_)
      ::setenv("TMPDIR", old_.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

private:
  bool had_ = false;
  std::string old_;
};

TEST(TempFile, CreatedInTmpdirPrivateAndRemovedWithItsOwner) {
  ScratchDir dir;
  TmpdirScope scope(dir.path());
  std::string path;
  {
    TempFile temp;
    ASSERT_EQ(temp.create(), 0);
    path = temp.path();
    // rfind with position 0 can match at the very start alone, which makes this a prefix test.
    EXPECT_EQ(path.rfind(dir.path() + "/", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u); // nobody else may read our intermediate data
    ASSERT_EQ(file_write_all(temp.file(), "abc", 3), 0);
    // Writing left the position behind the three bytes; without the seek the read would start at
    // the end of the file.
    ASSERT_EQ(file_seek(temp.file(), 0, SeekOrigin::start), 0);
    char back[3];
    std::size_t n = 0;
    ASSERT_EQ(file_read(temp.file(), back, 3, &n), 0);
    EXPECT_EQ(std::string(back, n), "abc");
  }
  EXPECT_FALSE(file_exists(path));
  EXPECT_TRUE(dir.list().empty());
}

TEST(TempFile, NamesAreFreshAndRemoveIsIdempotent) {
  ScratchDir dir;
  TmpdirScope scope(dir.path());
  std::string a, b;
  ASSERT_EQ(temp_file_create(a, nullptr), 0);
  ASSERT_EQ(temp_file_create(b, nullptr), 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(dir.list().size(), 2u);
  temp_file_remove(a);
  temp_file_remove(a); // empty path: nothing happens
  temp_file_remove(b);
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(dir.list().empty());
}

TEST(TempFile, UnwritableTmpdirFailsWithAResult) {
  TmpdirScope scope("/nonexistent-kelmux-dir");
  std::string path;
  EXPECT_EQ(temp_file_create(path, nullptr), ERR_FILE_NOT_EXIST);
  EXPECT_TRUE(path.empty());
}

} // namespace
