// Failure notes: the file a failure concerns and its cause, as the file
// wrappers and temporary files note them and the reports show them; and the
// wrappers' handling of files that cannot seek.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "engine/engine_file.h"
#include "engine/error_text.h"
#include "engine/failure_note.h"
#include "engine/temp_file.h"
#include "tests/support/files.h"
#include "tests/support/test_sink.h"

namespace {

// Notes and captured output belong to no object and outlive a test, so both are cleared before
// each one; a leftover note could otherwise change the file name or cause in the next report.
class FailureNote : public testing::Test {
protected:
  void SetUp() override {
    forget_failure_notes();
    test_sink_reset();
  }
};

TEST_F(FailureNote, NoteNamesTheFileOfItsCodeOnce) {
  note_failed_file("out/a_video_0.m2v", ERR_FILE_ALREADY_EXIST);
  note_failed_file("later.m2v", ERR_FILE_ALREADY_EXIST); // the first note holds
  // The report looks for a note with its own result code and, finding one, prints the noted name
  // instead of a.zms.
  report_file_result("a.zms", ERR_FILE_ALREADY_EXIST);
  EXPECT_EQ(test_sink().errors, "file name: out/a_video_0.m2v\nfile already exist\n");
  // Reported and forgotten: the next failure names the caller's file.
  test_sink_reset();
  report_file_result("a.zms", ERR_FILE_ALREADY_EXIST);
  EXPECT_EQ(test_sink().errors, "file name: a.zms\nfile already exist\n");
}

TEST_F(FailureNote, NoteOfAnotherCodeIsNotShown) {
  note_failed_file("/tmp", ERR_DISK_FULL);
  note_failure_cause("too many open files", ERR_OPERATION_FAILED);
  // Neither note carries this code, so the caller's name is printed and no cause follows. The
  // report drops both kinds of note all the same.
  report_file_result("a.zms", ERR_PS_PACK_START);
  EXPECT_EQ(test_sink().errors, "file name: a.zms\ninvalid program stream file\n");
  EXPECT_EQ(noted_failed_file(ERR_DISK_FULL), nullptr); // forgotten by the report
}

TEST_F(FailureNote, CauseFollowsTheMessage) {
  // Called for its side effect too: besides returning the code, it notes the cause that the report
  // prints as its last line.
  EXPECT_EQ(map_system_error(EMFILE), ERR_OPERATION_FAILED);
  report_file_result("d.dat", ERR_OPERATION_FAILED);
  EXPECT_EQ(test_sink().errors, "file name: d.dat\noperation failed\ntoo many open files\n");
  test_sink_reset();
  EXPECT_EQ(map_system_error(ENFILE), ERR_OPERATION_FAILED);
  // Without a file name the report starts at the message, and the cause still follows.
  report_result(ERR_OPERATION_FAILED);
  EXPECT_EQ(test_sink().errors, "operation failed\ntoo many open files\n");
}

TEST_F(FailureNote, SuccessForgetsTheNotes) {
  note_failed_file("x", ERR_DISK_FULL);
  note_failure_cause("too many open files", ERR_DISK_FULL);
  // Result 0 prints no failure but clears the notes, so an error that was overcome cannot colour a
  // later report.
  report_file_result("a.zms", 0);
  EXPECT_EQ(noted_failed_file(ERR_DISK_FULL), nullptr);
  EXPECT_EQ(noted_failure_cause(ERR_DISK_FULL), nullptr);
}

// A pipe holding data, its write end closed, opened through /dev/fd.
struct PipeFile {
  // All the data is written before anyone reads, so it must fit into the pipe's buffer or the
  // write would block forever.
  PipeFile(const std::string& data) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(fds[1]);
    // The path names a descriptor of this process, so fds[0] must stay open until open_read has
    // its own; closing it earlier would also lose the pipe's last reader.
    EXPECT_EQ(open_read(("/dev/fd/" + std::to_string(fds[0])).c_str(), &file), 0);
    ::close(fds[0]);
  }
  // If the open failed, file is still null, which file_close accepts.
  ~PipeFile() { file_close(file); }
  EngineFile* file = nullptr;
};

std::string read_all(EngineFile* file) {
  // Texts longer than 64 bytes would come back cut. A shorter one ends the read early, and the
  // count trims the padding.
  std::string text(64, '\0');
  std::size_t count = 0;
  EXPECT_EQ(file_read_full(file, text.data(), text.size(), &count), 0);
  text.resize(count);
  return text;
}

TEST_F(FailureNote, PeekedStartIsReadAgainFromAPipe) {
  PipeFile pipe("KWhd and the rest");
  EXPECT_FALSE(file_length_known(pipe.file));
  char start[4];
  std::size_t count = 0;
  // A pipe cannot seek back, so the four bytes taken here have to be handed out again by the
  // handle; the read below expects all 17.
  ASSERT_EQ(file_peek_start(pipe.file, start, sizeof start, &count), 0);
  EXPECT_EQ(std::string(start, count), "KWhd");
  EXPECT_EQ(read_all(pipe.file), "KWhd and the rest");
}

TEST_F(FailureNote, PeekedStartIsReadAgainFromAFile) {
  ScratchDir dir;
  write_text(dir.file("f"), "duvm and the rest");
  EngineFile* file = nullptr;
  ASSERT_EQ(open_read(dir.file("f").c_str(), &file), 0);
  EngineFilePtr owned(file);
  EXPECT_TRUE(file_length_known(file));
  char start[4];
  std::size_t count = 0;
  ASSERT_EQ(file_peek_start(file, start, sizeof start, &count), 0);
  EXPECT_EQ(std::string(start, count), "duvm");
  // Asking for seekability after the peek must not move the position: the read that follows still
  // begins at the first byte.
  EXPECT_EQ(file_require_seekable(file), 0);
  EXPECT_EQ(read_all(file), "duvm and the rest");
}

TEST_F(FailureNote, PipeThatMustSeekIsRefusedWithItsCause) {
  PipeFile pipe("data");
  // The refusal also notes its cause under the same code, which the next report prints after the
  // message.
  EXPECT_EQ(file_require_seekable(pipe.file), ERR_OPERATION_FAILED);
  report_file_result("/dev/stdin", ERR_OPERATION_FAILED);
  EXPECT_EQ(test_sink().errors,
            "file name: /dev/stdin\noperation failed\nnot a seekable file (a pipe or FIFO)\n");
}

// Points TMPDIR at a folder while it lives.
class Tmpdir {
public:
  // Declare it after the ScratchDir it points into: locals are destroyed in reverse order, so
  // TMPDIR is unset before the folder object goes.
  explicit Tmpdir(const std::string& folder) { ::setenv("TMPDIR", folder.c_str(), 1); }
  ~Tmpdir() { ::unsetenv("TMPDIR"); }
};

TEST_F(FailureNote, TemporaryFileThatCannotBeMadeNamesItsFolder) {
  ScratchDir dir;
  // The folder "none" is never created, so making a file in it fails.
  Tmpdir tmpdir(dir.file("none"));
  std::string path;
  EXPECT_EQ(temp_file_create(path, nullptr), ERR_FILE_NOT_EXIST);
  report_file_result("v.m2v", ERR_FILE_NOT_EXIST);
  EXPECT_EQ(test_sink().errors, "file name: " + dir.file("none") + "\nfile not exist\n");
}

TEST_F(FailureNote, TemporaryFileFailuresNameItsFolderWhoeverOpensIt) {
  ScratchDir dir;
  Tmpdir tmpdir(dir.path());
  std::string path;
  ASSERT_EQ(temp_file_create(path, nullptr), 0);
  EngineFile* file = nullptr;
  ASSERT_EQ(open_write(path.c_str(), 1, &file), 0);
  // The file was opened by its path alone, yet the handle knows it as temporary and blames the
  // folder, a name the user can recognize from TMPDIR.
  EXPECT_EQ(file->blame, dir.path());
  // A write that fails (the descriptor is closed behind the handle's back).
  ::close(file->fd);
  // A failed write gives the write error here, not the ERR_INVALID_PARAMETER that EBADF maps to.
  EXPECT_EQ(file_write_all(file, "x", 1), ERR_FILE_WRITE);
  // Keeps file_close from closing that descriptor number again, which might by then belong to
  // another file.
  file->fd = -1;
  file_close(file);
  // The note made by the failed write outlasts the handle, so the report after file_close still
  // names the folder and not out.zms.
  report_file_result("out.zms", ERR_FILE_WRITE);
  EXPECT_EQ(test_sink().errors, "file name: " + dir.path() + "\nfile write error\n");
  // Once removed, a file of that name is no temporary file any more.
  temp_file_remove(path);
  EXPECT_EQ(blamed_name(path), nullptr);
}

} // namespace
