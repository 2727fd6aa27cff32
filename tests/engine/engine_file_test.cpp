/*
 * Runs the engine's file wrappers on real files and compares the result codes, positions and bytes
 * they give back. Failures are provoked through the system itself: absent paths, permission bits,
 * a device that is full, a descriptor already closed. Cases about permissions do their open in a
 * forked child, since root is not held back by permission bits, and the child's exit status
 * carries the result to the parent.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/engine_file.h"
#include "tests/support/files.h"

namespace {

// Runs work in a child without root's rights (as nobody when the tests run as
// root) and gives back the result code it returned.
template <class Work> EngineResult run_unprivileged(Work work) {
  // The child leaves through _exit, so the destructors and exit handlers it inherited from the
  // test run don't run a second time there.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first: once the user is no longer root, setgid would be refused.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(1);
    ::_exit(static_cast<int>(-work()));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The child exits with the negated code and an exit status keeps 8 bits, so codes from 0 down to
  // -255 come back intact: -5 leaves as 5 and returns as -5. The positive 1 marks a child that did
  // not exit normally.
  return WIFEXITED(status) ? -WEXITSTATUS(status) : 1;
}

TEST(EngineFile, MissingFileIsFileNotExist) {
  ScratchDir dir;
  // Not null on purpose, so the check below proves that a failed open_read clears the pointer.
  EngineFile* file = reinterpret_cast<EngineFile*>(1);
  EXPECT_EQ(open_read(dir.file("absent").c_str(), &file), ERR_FILE_NOT_EXIST);
  EXPECT_EQ(file, nullptr);
  // Overwriting is allowed here, so the missing parent folders alone cause the failure; open_write
  // does not create them.
  EXPECT_EQ(open_write(dir.file("no/such/dir/x").c_str(), 1, &file), ERR_FILE_NOT_EXIST);
  EXPECT_EQ(file, nullptr);
}

TEST(EngineFile, ExistingFileWithoutOverwriteStaysUntouched) {
  ScratchDir dir;
  write_text(dir.file("out.ads"), "keep me");
  EngineFile* file = nullptr;
  EXPECT_EQ(open_write(dir.file("out.ads").c_str(), 0, &file), ERR_FILE_ALREADY_EXIST);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(read_text(dir.file("out.ads")), "keep me");

  ASSERT_EQ(open_write(dir.file("out.ads").c_str(), 1, &file), 0);
  EXPECT_EQ(file_close(file), 0);
  EXPECT_EQ(read_text(dir.file("out.ads")), ""); // overwrite truncates
}

TEST(EngineFile, ReadOnlyFolderIsAccessDenied) {
  ScratchDir dir;
  std::string locked = dir.file("locked");
  ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
  // The unprivileged child must be able to pass through the scratch folder. Otherwise it could be
  // refused there, and the same code would come back without the locked folder being tested.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  std::string target = locked + "/new.zms";
  EngineResult r = run_unprivileged([&] {
    EngineFile* file = nullptr;
    return open_write(target.c_str(), 1, &file);
  });
  EXPECT_EQ(r, ERR_ACCESS_DENIED);
  EXPECT_FALSE(file_exists(target));
}

TEST(EngineFile, UnreadableFileIsAccessDenied) {
  ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  std::string secret = dir.file("secret.wav");
  write_text(secret, "RIFF");
  ASSERT_EQ(::chmod(secret.c_str(), 0), 0);
  EngineResult r = run_unprivileged([&] {
    EngineFile* file = nullptr;
    return open_read(secret.c_str(), &file);
  });
  EXPECT_EQ(r, ERR_ACCESS_DENIED);
}

TEST(EngineFile, FolderIsNoFileToRead) {
  ScratchDir dir;
  EngineFile* file = nullptr;
  // A plain read-only open() of a folder succeeds on Linux, so passing on its result would not be
  // enough to give this code.
  EXPECT_EQ(open_read(dir.path().c_str(), &file), ERR_ACCESS_DENIED);
  EXPECT_EQ(file, nullptr);
}

TEST(EngineFile, FullDiskIsDiskFull) {
  EngineFile* file = nullptr;
  // Opening /dev/full succeeds; it is the writes that fail with ENOSPC.
  ASSERT_EQ(open_write("/dev/full", 1, &file), 0);
  const char data[4096] = {};
  // Starts at 99 so that the 0 expected below must come from file_write.
  std::size_t count = 99;
  EXPECT_EQ(file_write(file, data, sizeof data, &count), ERR_DISK_FULL);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(file_write_all(file, data, sizeof data), ERR_DISK_FULL);
  file_close(file);
}

TEST(EngineFile, WriteSeekTellReadAndEndOfFile) {
  ScratchDir dir;
  EngineFile* file = nullptr;
  ASSERT_EQ(open_write(dir.file("f.bin").c_str(), 0, &file), 0);
  // Closes the handle on every way out, including an ASSERT that returns early; the raw pointer
  // stays in use below.
  EngineFilePtr owner(file);
  std::size_t count = 0;
  ASSERT_EQ(file_write(file, "0123456789", 10, &count), 0);
  EXPECT_EQ(count, 10u);

  std::int64_t position = -1, length = -1;
  ASSERT_EQ(file_tell(file, &position), 0);
  EXPECT_EQ(position, 10);
  ASSERT_EQ(file_length(file, &length), 0);
  EXPECT_EQ(length, 10);

  // Four back from the end of 10 bytes is position 6. The read asks for 8 and gets 4, which still
  // counts as success; only the next read, with nothing left, reports the end of the file.
  ASSERT_EQ(file_seek(file, -4, SeekOrigin::end), 0);
  char buffer[8] = {};
  ASSERT_EQ(file_read(file, buffer, sizeof buffer, &count), 0);
  EXPECT_EQ(std::string(buffer, count), "6789");
  EXPECT_EQ(file_read(file, buffer, sizeof buffer, &count), RESULT_END_OF_FILE);
  EXPECT_EQ(count, 0u);

  ASSERT_EQ(file_seek(file, 2, SeekOrigin::start), 0);
  // 2 + 3 puts the position at 5. Five bytes are left for a buffer of 8, and file_read_full
  // returns 0 with the short count.
  ASSERT_EQ(file_seek(file, 3, SeekOrigin::current), 0);
  ASSERT_EQ(file_read_full(file, buffer, sizeof buffer, &count), 0);
  EXPECT_EQ(std::string(buffer, count), "56789");
  EXPECT_EQ(file_seek(file, -1, SeekOrigin::start), ERR_INVALID_PARAMETER);
}

TEST(EngineFile, CreatedFilesGetReadAndWritePermissionAsTheUmaskAllows) {
  ScratchDir dir;
  mode_t old = ::umask(022);
  EngineFile* file = nullptr;
  ASSERT_EQ(open_write(dir.file("p").c_str(), 0, &file), 0);
  file_close(file);
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("p").c_str(), &st), 0);
  // 0666 without the bits of umask 022 is 0644.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(EngineFile, SystemErrorsMapOntoResultCodes) {
  const std::pair<int, EngineResult> cases[] = {
      {ENOENT, ERR_FILE_NOT_EXIST},     {EACCES, ERR_ACCESS_DENIED}, {EPERM, ERR_ACCESS_DENIED},
      {EEXIST, ERR_FILE_ALREADY_EXIST}, {ENOSPC, ERR_DISK_FULL},     {EBADF, ERR_INVALID_PARAMETER},
      {EINVAL, ERR_INVALID_PARAMETER},  {EIO, ERR_OPERATION_FAILED}, {EMFILE, ERR_OPERATION_FAILED},
  };
  for (const auto& [error, code] : cases)
    EXPECT_EQ(map_system_error(error), code) << error;
}

TEST(EngineFile, CloseFreesEvenAnInvalidHandle) {
  EXPECT_EQ(file_close(nullptr), 0);
  ScratchDir dir;
  EngineFile* file = nullptr;
  ASSERT_EQ(open_write(dir.file("c").c_str(), 0, &file), 0);
  ::close(file->fd); // someone closed the descriptor behind our back
  // The descriptor is gone, so the result is the one listed above for EBADF. The handle counts as
  // freed and is not touched again.
  EXPECT_EQ(file_close(file), ERR_INVALID_PARAMETER);
}

} // namespace
