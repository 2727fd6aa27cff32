// kelmuxw's batch hooks, progress dialog, result log and Result dialog, with
// the GUI's ProgressSink and show_error under a real engine: the batch and
// phase lines, Cancel during a real ADPCM encode, Cancel after a file's last
// poll, a first file that fails before any phase, responsiveness during a
// ten-minute encode, Copy and Save.
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/error_text.h"
#include "engine/output_path.h"
#include "engine/progress_sink.h"
#include "gui/main_sheet.h"
#include "gui/pages/encode/encode_file.h"
#include "gui/progress/batch_hooks.h"
#include "gui/progress/batch_state.h"
#include "gui/progress/processing_dlg.h"
#include "gui/progress/progress_lines.h"
#include "gui/progress/result_dlg.h"
#include "gui/text_file.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/phase_progress_watch.h"
#include "tests/support/files.h"
#include "tests/support/fixed_pitch.h"
#include "tests/support/process.h"
#include "tests/support/qt_test_main.h"

namespace fs = std::filesystem;

namespace {

// KELMUX_MEDIA_DIR is a string supplied by the build. The ten-minute file keeps an encode running
// long enough to press Cancel in mid-phase or to collect timer ticks; the short one serves where a
// whole encode has to finish.
const std::string kLongWave = std::string(KELMUX_MEDIA_DIR) + "/long_10min_48k_stereo.wav";
const std::string kShortWave = std::string(KELMUX_MEDIA_DIR) + "/adpcm_mix.wav";

// Looks the dialog up afresh on each call, so it is for use between begin_batch and end_batch:
// after end_batch processing_dialog() is null.
QString text_of(const char* name) { return control<QLabel>(processing_dialog(), name)->text(); }

int bar_of(const char* name) { return control<QProgressBar>(processing_dialog(), name)->value(); }

// Reads the Result dialog's log once it shows (saving its screenshot when
// named), then closes it.
void read_result_log_when_shown(QString* log, const char* screenshot = nullptr) {
  // Call this before the code that opens the dialog, since that call does not return until the
  // dialog is closed. The lambda keeps the log pointer, so the caller's QString must still be
  // alive when the dialog shows.
  act_when_shown<CResultDlg>([log, screenshot](CResultDlg* dialog) {
    *log = control<QPlainTextEdit>(dialog, ctl::kResultLog)->toPlainText();
    if (screenshot != nullptr)
      save_screenshot(dialog, screenshot);
    QTest::mouseClick(control<QPushButton>(dialog, ctl::kClose), Qt::LeftButton);
  });
}

// Counts the processor time of the calling thread only, so it has to be called on the thread being
// measured. The cast comes before the multiplication to keep it in 64 bits; 2 s and 345678901 ns
// give 2345.
qint64 thread_cpu_milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// One file of a HEK Encode batch: the WAV into an ADPCM ADS file.
bool encode_adpcm(const char* input) {
  // No output path is passed: the tests set the folder with set_output_directory beforehand and
  // then find a.ads there for a.wav.
  return encode_file(input, {.file_type = EncodeFileType::wave, .adpcm = 1});
}

// Builds the text as the log holds it, with a newline at the end. The log adds an empty line after
// each error, so callers append one more "\n"; message boxes show the text without the final
// newline.
std::string with_file_name_line(const std::string& name, const std::string& message) {
  return "file name: " + name + "\n" + message + "\n";
}

// The working folder is path while this lives, then the earlier one again.
class WorkingFolder {
public:
  // The earlier folder is read in the initializer list, before the body changes it; read any
  // later, it would be the new folder.
  explicit WorkingFolder(const std::string& path) : earlier_(fs::current_path()) {
    fs::current_path(path);
  }
  ~WorkingFolder() { fs::current_path(earlier_); }
  // A copy would put the earlier folder back when it is destroyed, while the first object still
  // counts on the new one.
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
  fs::path earlier_;
};

// Takes the URLs the program hands to the desktop.
class UrlCatcher : public QObject {
  Q_OBJECT

public slots:
  // QDesktopServices finds this slot by the name "open" given as a string, so renaming it breaks
  // the handler without a compile error.
  void open(const QUrl& url) { urls.append(url); }

public:
  QList<QUrl> urls;
};

} // namespace

// Qt Test runs each private slot as a test of its own, with init before it and cleanup after it,
// also for each data row. The _data slots only supply rows to the test of the same name.
class ProgressTest : public QObject {
  Q_OBJECT

private slots:
  // Error text left by an earlier test is cleared first, and each test gets a new main sheet. A
  // failed check here keeps the test itself from running.
  void init() {
    error_text_clear();
    sheet_ = std::make_unique<CMainSheet>();
    sheet_->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet_.get()));
  }
  void cleanup() { sheet_.reset(); }

  void progressLines_data() {
    QTest::addColumn<bool>("batch");
    // The counts are 64-bit so that one column holds both the batch's int values and the phase's
    // full unsigned 32-bit range.
    QTest::addColumn<qint64>("current");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("percent");
    QTest::newRow("first of four") << true << 1LL << 4LL << "1/4 (0 %)" << 0;
    // The batch percentage counts files finished before the current one: (3 - 1) * 100 / 3 is 66,
    // so the last file does not show 100 %.
    QTest::newRow("third of three") << true << 3LL << 3LL << "3/3 (66 %)" << 66;
    // With no file started, current - 1 would be -1; the percentage has to stay at 0.
    QTest::newRow("none started") << true << 0LL << 4LL << "0/4 (0 %)" << 0;
    // A total of zero must not be divided by; the text still shows the counts as given.
    QTest::newRow("no files") << true << 1LL << 0LL << "1/0 (0 %)" << 0;
    // Unlike the batch line, a phase line with a total of zero is empty.
    QTest::newRow("phase without total") << false << 0LL << 0LL << "" << 0;
    QTest::newRow("phase one third") << false << 1LL << 3LL << "1/3 (33 %)" << 33;
    // Percentages are cut off, not rounded: 99900 / 1000 is 99, so 100 % appears only when the
    // phase is complete.
    QTest::newRow("phase just short") << false << 999LL << 1000LL << "999/1000 (99 %)" << 99;
    QTest::newRow("phase at the largest counts")
        << false << 4294967295LL << 4294967295LL << "4294967295/4294967295 (100 %)" << 100;
    // Fails if the product is taken in 32 bits: 2147483648 * 100 is an exact multiple of 2^32 and
    // would wrap to 0, giving 0 % in place of 50 %.
    QTest::newRow("phase of a large total")
        << false << 2147483648LL << 4294967295LL << "2147483648/4294967295 (50 %)" << 50;
  }

  void progressLines() {
    QFETCH(bool, batch);
    QFETCH(qint64, current);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    QFETCH(int, percent);
    if (batch) {
      QCOMPARE(batch_text(static_cast<int>(current), static_cast<int>(total)), text);
      QCOMPARE(batch_percent(static_cast<int>(current), static_cast<int>(total)), percent);
    } else {
      const auto c = static_cast<std::uint32_t>(current);
      const auto t = static_cast<std::uint32_t>(total);
      QCOMPARE(phase_text(c, t), text);
      QCOMPARE(phase_percent(c, t), percent);
    }
  }

  void fourFilesOfTwoPhasesEach() {
    const QStringList batch_lines{"1/4 (0 %)", "2/4 (25 %)", "3/4 (50 %)", "4/4 (75 %)"};
    QTabWidget* contents = control<QTabWidget>(sheet_.get(), "pages");
    begin_batch(4);
    // begin_batch creates the dialog but leaves it hidden; the first begin_phase shows it.
    QVERIFY(!processing_dialog()->isVisible());
    for (int file = 0; file < 4; ++file) {
      const std::string path = "/in/file" + std::to_string(file) + ".wav";
      QVERIFY(next_batch_file(path.c_str()));
      begin_phase("first phase");
      CProcessingDlg* dialog = processing_dialog();
      QVERIFY(dialog->isVisible());
      QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
      // During a batch the tab widget is disabled and the sheet around it is not, so both states
      // are checked.
      QVERIFY(!contents->isEnabled());
      QVERIFY(sheet_->isEnabled());
      QCOMPARE(text_of(ctl::kFileName), QString::fromStdString(path));
      QCOMPARE(text_of(ctl::kBatchLine), batch_lines[file]);
      // Files finished so far out of four: the third file (file = 2) gives 50.
      QCOMPARE(bar_of(ctl::kBatchBar), file * 25);
      QCOMPARE(text_of(ctl::kCaption), QString("first phase"));
      QCOMPARE(text_of(ctl::kPhaseLine), QString());
      // 5 and 9 of 1000 are 0.5 % and 0.9 %, both cut to the 0 % the bar already has. The line is
      // rewritten only when the whole percentage changes, so it stays empty.
      for (std::uint32_t current : {5u, 9u}) {
        show_progress(current, 1000);
        QCOMPARE(text_of(ctl::kPhaseLine), QString());
        QCOMPARE(bar_of(ctl::kPhaseBar), 0);
      }
      show_progress(10, 1000);
      QCOMPARE(text_of(ctl::kPhaseLine), QString("10/1000 (1 %)"));
      QCOMPARE(bar_of(ctl::kPhaseBar), 1);
      show_progress(19, 1000); // still 1 %: the line keeps its counts
      QCOMPARE(text_of(ctl::kPhaseLine), QString("10/1000 (1 %)"));
      end_phase();
      // The second phase must start from an empty line and a zero bar, or the first phase's
      // 10/1000 and 1 % would remain until its first change of percentage.
      begin_phase("second phase");
      QCOMPARE(text_of(ctl::kCaption), QString("second phase"));
      QCOMPARE(text_of(ctl::kPhaseLine), QString());
      QCOMPARE(bar_of(ctl::kPhaseBar), 0);
      show_progress(1000, 1000);
      QCOMPARE(text_of(ctl::kPhaseLine), QString("1000/1000 (100 %)"));
      end_phase();
    }
    end_batch();
    // The dialog is gone, not merely hidden, and the pages can be used again.
    QVERIFY(processing_dialog() == nullptr);
    QVERIFY(shown_window<CProcessingDlg>() == nullptr);
    QVERIFY(contents->isEnabled());
    // The log outlives the batch. It holds each path followed by its phase captions; progress
    // counts do not enter it.
    QCOMPARE(QString::fromStdString(result_log().text()),
             QString("/in/file0.wav\nfirst phase\nsecond phase\n"
                     "/in/file1.wav\nfirst phase\nsecond phase\n"
                     "/in/file2.wav\nfirst phase\nsecond phase\n"
                     "/in/file3.wav\nfirst phase\nsecond phase\n"));
  }

  void progressWithoutAnOpenDialogDoesNothing() {
    // There is no dialog object at all here, so both calls must cope with a null
    // processing_dialog().
    show_progress(1, 2); // no batch at all
    end_phase();
    begin_batch(1);
    QVERIFY(next_batch_file("/in/a.wav"));
    // Now the dialog exists but is hidden; a report must neither show it nor disable the pages.
    show_progress(3, 4); // the engine reports before its first phase
    end_phase();
    QVERIFY(!processing_dialog()->isVisible());
    QVERIFY(control<QTabWidget>(sheet_.get(), "pages")->isEnabled());
    QCOMPARE(poll_abort(), 0);
    begin_phase("late phase");
    // The 3/4 reported before the phase began must not turn up in its line.
    QCOMPARE(text_of(ctl::kPhaseLine), QString());
    end_batch();
    show_progress(5, 6); // and after the batch
  }

  void escapeCloseBoxAndCancelAllRequestCancellation_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close box") << 2;
  }

  void escapeCloseBoxAndCancelAllRequestCancellation() {
    QFETCH(int, way);
    begin_batch(1);
    QVERIFY(next_batch_file("/in/a.wav"));
    begin_phase("phase");
    CProcessingDlg* dialog = processing_dialog();
    // The key press and mouse click below need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QPushButton* cancel = control<QPushButton>(dialog, ctl::kCancel);
    QCOMPARE(poll_abort(), 0);
    // close() returns false because the dialog refuses the close event and takes it as a request
    // to cancel; the dialog must last until the batch ends.
    if (way == 0)
      QTest::mouseClick(cancel, Qt::LeftButton);
    else if (way == 1)
      QTest::keyClick(dialog, Qt::Key_Escape);
    else
      QVERIFY(!dialog->close());
    QVERIFY(dialog->isVisible());
    // Cancel is disabled once pressed, while the request waits for the next poll.
    QVERIFY(!cancel->isEnabled());
    QCOMPARE(poll_abort(), ERR_ABORTED);
    QCOMPARE(poll_abort(), 0); // the poll cleared the request
    end_batch();
  }

  void showErrorShowsThePendingLinesAboveTheDialogAndLogsAll() {
    // Has to exist before the first error is reported, so that the boxes are recorded as calls.
    BoxRecorder boxes;
    begin_batch(1);
    QVERIFY(next_batch_file("/in/a.wav"));
    // Reported before any phase, so the dialog is still hidden and the box belongs to the main
    // sheet. The error after begin_phase gets the dialog as its parent.
    report_file_result("/out/a.ads", ERR_FILE_ALREADY_EXIST);
    begin_phase("phase");
    report_result(ERR_DISK_FULL);
    QCOMPARE(boxes.calls.size(), 2);
    QCOMPARE(boxes.calls[0].text, QString("file name: /out/a.ads\nfile already exist"));
    QCOMPARE(boxes.calls[0].title, QString("kelmux GUI"));
    QCOMPARE(boxes.calls[0].icon, QMessageBox::Warning);
    QCOMPARE(boxes.calls[0].parent, sheet_.get());
    QCOMPARE(boxes.calls[1].text, QString("disk full"));
    QCOMPARE(boxes.parent_classes[1], QString("CProcessingDlg"));
    end_batch();
    // Each error in the log is followed by an empty line, which the boxes do not show.
    QCOMPARE(result_log().text(), "/in/a.wav\n" +
                                      with_file_name_line("/out/a.ads", "file already exist") +
                                      "\nphase\ndisk full\n\n");
  }

  // The files are named from the scratch folder ("Music/a.wav"), as a user's
  // own folder would show in the screenshots.
  void cancelDuringTheSecondFileOfARealEncode() {
    ScratchDir scratch;
    fs::create_directory(scratch.file("Music"));
    fs::copy_file(kShortWave, scratch.file("Music/a.wav"));
    // A link spares copying the ten-minute file; the encoder reads through it.
    fs::create_symlink(kLongWave, scratch.file("Music/b.wav"));
    // Declared after scratch and so destroyed before it: the process leaves the folder before the
    // scratch object goes.
    const WorkingFolder working(scratch.path());
    // A relative output folder works only because the working folder was changed above; it is why
    // the error names Music/b.ads.
    QCOMPARE(set_output_directory("Music"), 0);

    // Cancel once the second file's first channel is a fifth done.
    bool pressed = false;
    const PhaseProgressWatch watch([&](CProcessingDlg* dialog, int percent) {
      // The first condition allows a single press. The batch line tells the second file from the
      // first, whose phases pass 20 % as well.
      if (pressed || !text_of(ctl::kBatchLine).startsWith("2/2") || percent < 20)
        return;
      // Taken before the click, since the click disables the Cancel button.
      save_screenshot(dialog, "kelmuxw_progress");
      pressed = true;
      QTest::mouseClick(control<QPushButton>(dialog, ctl::kCancel), Qt::LeftButton);
    });
    BoxRecorder boxes;
    const std::vector<std::string> inputs{"Music/a.wav", "Music/b.wav"};
    QVERIFY(!run_file_batch(inputs, [](const char* input) { return encode_adpcm(input); }));
    QVERIFY(pressed);
    QString log;
    read_result_log_when_shown(&log, "kelmuxw_result");
    show_result_log();

    QCOMPARE(boxes.calls.size(), 1);
    QCOMPARE(boxes.calls[0].text, QString("file name: Music/b.ads\noperation aborted"));
    QCOMPARE(boxes.calls[0].icon, QMessageBox::Information);
    // The dialog no longer exists after the batch, so its recorded class name is compared, not a
    // pointer.
    QCOMPARE(boxes.parent_classes[0], QString("CProcessingDlg"));
    // The second file's lines stop at channel 0: no channel 1 and no interleaving, which shows the
    // encode ended at the cancel.
    const std::string expected = inputs[0] + "\nencode HEK streaming (ads) file\n" +
                                 "encode ADPCM channel = 0\nencode ADPCM channel = 1\n" +
                                 "interleaving...\n" + inputs[1] +
                                 "\nencode HEK streaming (ads) file\nencode ADPCM channel = 0\n" +
                                 with_file_name_line("Music/b.ads", "operation aborted") + "\n";
    QCOMPARE(log.toStdString(), expected);

    // The first output is the console's encode of the same file.
    ScratchDir reference;
    // The reference goes into a folder of its own, because an output file that already exists
    // makes an encode fail.
    ProcessResult r = run_kelmux({"e", "-a", scratch.file("Music/a.wav"), reference.file("a.ads")});
    QCOMPARE(r.status, 0);
    QVERIFY(read_bytes(scratch.file("Music/a.ads")) == read_bytes(reference.file("a.ads")));
    // The aborted encode leaves nothing: no output, no temporary file.
    QCOMPARE(QDir(QString::fromStdString(scratch.file("Music")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"a.ads", "a.wav", "b.wav"}));
  }

  void cancelAfterTheLastPollEndsTheBatchBeforeTheNextFile() {
    ScratchDir scratch;
    fs::copy_file(kShortWave, scratch.file("a.wav"));
    fs::copy_file(kShortWave, scratch.file("b.wav"));
    QCOMPARE(set_output_directory(scratch.path()), 0);
    BoxRecorder boxes;
    int files_run = 0;
    const bool done =
        run_file_batch({scratch.file("a.wav"), scratch.file("b.wav")}, [&](const char* input) {
          ++files_run;
          // The encode has completed, and true is returned despite the click. With no poll left in
          // this file, the batch itself must notice the request before it starts the next one.
          const bool encoded = encode_adpcm(input);
          // Pressed after the engine's last poll of this file.
          QTest::mouseClick(control<QPushButton>(processing_dialog(), ctl::kCancel),
                            Qt::LeftButton);
          return encoded;
        });
    QVERIFY(!done);
    QCOMPARE(files_run, 1);
    // The finished output is kept, although the batch as a whole reports failure.
    QVERIFY(file_exists(scratch.file("a.ads")));
    QVERIFY(!file_exists(scratch.file("b.ads")));
    QCOMPARE(boxes.calls.size(), 1);
    // There is no file name line, because the cancel did not interrupt any file.
    QCOMPARE(boxes.calls[0].text, QString("operation aborted"));
    QCOMPARE(boxes.calls[0].icon, QMessageBox::Information);
    QVERIFY(result_log().text().ends_with("interleaving...\noperation aborted\n\n"));

    // The request left from that batch does not reach the next one.
    QVERIFY(run_file_batch({scratch.file("b.wav")},
                           [](const char* input) { return encode_adpcm(input); }));
    QVERIFY(file_exists(scratch.file("b.ads")));
  }

  void firstFileFailingBeforeAnyPhaseNeverShowsTheDialog() {
    ScratchDir scratch;
    fs::copy_file(kShortWave, scratch.file("a.wav"));
    fs::copy_file(kShortWave, scratch.file("b.wav"));
    // The existing output makes the first encode fail before its first phase; its content is
    // checked at the end to prove it was not overwritten.
    write_text(scratch.file("a.ads"), "keep");
    QCOMPARE(set_output_directory(scratch.path()), 0);
    bool dialog_seen = false;
    // Looks for the dialog every millisecond, so that even a brief appearance is noticed whenever
    // events are handled.
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this,
            [&] { dialog_seen |= shown_window<CProcessingDlg>() != nullptr; });
    watcher.start(1);
    // The timer fires only while events are processed, so the recorder processes them while the
    // box is up and then looks once more itself.
    BoxRecorder boxes([&](const MessageBoxCall&) {
      QCoreApplication::processEvents();
      dialog_seen |= shown_window<CProcessingDlg>() != nullptr;
    });
    const std::vector<std::string> inputs{scratch.file("a.wav"), scratch.file("b.wav")};
    QVERIFY(!run_file_batch(inputs, [](const char* input) { return encode_adpcm(input); }));
    QString log;
    read_result_log_when_shown(&log);
    show_result_log();
    watcher.stop();

    QVERIFY(!dialog_seen);
    QCOMPARE(boxes.calls.size(), 1);
    QCOMPARE(boxes.calls[0].text, QString::fromStdString(with_file_name_line(scratch.file("a.ads"),
                                                                             "file already exist"))
                                      .trimmed());
    QCOMPARE(boxes.calls[0].parent, sheet_.get());
    // The "encode HEK" line reaches the log even though the dialog was never opened.
    QCOMPARE(log.toStdString(),
             inputs[0] + "\nencode HEK streaming (ads) file\n" +
                 with_file_name_line(scratch.file("a.ads"), "file already exist") + "\n");
    QCOMPARE(read_text(scratch.file("a.ads")), std::string("keep"));
    QVERIFY(!file_exists(scratch.file("b.ads")));
  }

  // Gaps are measured in the window thread's own processor time, so a
  // machine busy with other work does not count against the program; the
  // wall-clock gap is reported beside it.
  void staysResponsiveDuringATenMinuteEncode() {
    ScratchDir scratch;
    QCOMPARE(set_output_directory(scratch.path()), 0);
    QElapsedTimer clock;
    // -1 means no tick yet: the first tick only sets the starting point. Ticks at 120, 131 and 145
    // ms of processor time then give a longest gap of 14.
    qint64 last_cpu = -1;
    qint64 last_wall = -1;
    qint64 longest_cpu_gap = 0;
    qint64 longest_wall_gap = 0;
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
      // Time before the dialog appears and after it goes is not measured.
      if (processing_dialog() == nullptr || !processing_dialog()->isVisible())
        return;
      const qint64 cpu = thread_cpu_milliseconds();
      const qint64 wall = clock.elapsed();
      if (last_cpu >= 0) {
        longest_cpu_gap = std::max(longest_cpu_gap, cpu - last_cpu);
        longest_wall_gap = std::max(longest_wall_gap, wall - last_wall);
      }
      last_cpu = cpu;
      last_wall = wall;
      ++ticks;
    });
    clock.start();
    // Its ticks arrive only when the running batch lets this thread handle events, so a long gap
    // means the window was stuck for that long.
    ticker.start(10);
    QVERIFY(run_file_batch({kLongWave}, [](const char* input) { return encode_adpcm(input); }));
    ticker.stop();
    qInfo("%d timer events in %lld ms; longest gap %lld ms of processor time, %lld ms of wall time",
          ticks, clock.elapsed(), longest_cpu_gap, longest_wall_gap);
    // With too few ticks the longest gap would stay near 0 and the limit below would pass without
    // proving anything.
    QVERIFY(ticks >= 10);
    QVERIFY2(longest_cpu_gap <= 100, qPrintable(QString("gap of %1 ms").arg(longest_cpu_gap)));
  }

  void resultDialogShowsTheLogInAFixedPitchFont() {
    // The dialog is a local object with the sheet as its parent. It is destroyed at the end of the
    // test, before cleanup destroys the sheet, so it is not deleted twice.
    CResultDlg dialog("/in/a.wav\nfile name: /out/a.ads\nfile already exist\n\n", "/out",
                      sheet_.get());
    auto* view = control<QPlainTextEdit>(&dialog, ctl::kResultLog);
    QVERIFY(view->isReadOnly());
    QCOMPARE(view->toPlainText(), dialog.log());
    QVERIFY(shows_fixed_pitch(view->font()));
    QVERIFY(columns_line_up(view->font(), dialog.log()));
    // pointSizeF() is -1 for a font sized in pixels, so this also requires a size in points.
    QVERIFY(view->font().pointSizeF() >= 8);
    QCOMPARE(dialog.windowTitle(), QString("Result"));
    QCOMPARE(control<QPushButton>(&dialog, ctl::kSave)->text(), QString("&Save..."));
    QCOMPARE(control<QPushButton>(&dialog, ctl::kCopy)->text(), QString("&Copy"));
    // The shortcut letter is o, since &Copy already uses C.
    QCOMPARE(control<QPushButton>(&dialog, ctl::kClose)->text(), QString("Cl&ose"));
  }

  // The desktop's file manager gets the batch's output folder; without one,
  // the current folder, where the outputs went.
  void openOutputFolderShowsWhereTheOutputsWent() {
    UrlCatcher catcher;
    // From here on, file URLs go to the catcher and no file manager is started.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    CResultDlg dialog("log\n", "/home/user/Videos", sheet_.get());
    QTest::mouseClick(control<QPushButton>(&dialog, "openOutputFolder"), Qt::LeftButton);
    CResultDlg current("log\n", QString(), sheet_.get());
    QTest::mouseClick(control<QPushButton>(&current, "openOutputFolder"), Qt::LeftButton);
    // Removed before the checks, which may return early; the handler must not outlive the local
    // catcher.
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls, QList<QUrl>({QUrl("file:///home/user/Videos"),
                                        QUrl::fromLocalFile(QDir::currentPath())}));
  }

  void copyPutsTheLogOnTheClipboardUnlessEmpty() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Known content, so that a copy of an empty log would show up as a change.
    clipboard->setText("before");
    CResultDlg empty(QString(), QString(), sheet_.get());
    QTest::mouseClick(control<QPushButton>(&empty, ctl::kCopy), Qt::LeftButton);
    QCOMPARE(clipboard->text(), QString("before"));

    const QString log("/in/a.wav\nencode HEK streaming (ads) file\n");
    CResultDlg dialog(log, QString(), sheet_.get());
    QTest::mouseClick(control<QPushButton>(&dialog, ctl::kCopy), Qt::LeftButton);
    QCOMPARE(clipboard->text(), log);
  }

  void saveWritesTheLogExactlyWithTheDefaultExtension() {
    ScratchDir scratch;
    // Longer than the new log, so leftover text would show if the old file were not cut off on
    // saving.
    write_text(scratch.file("log.txt"), "an older and much longer text than the log");
    const QString log("/in/a.wav\nfile name: /out/a.ads\nfile already exist\n\n");
    CResultDlg dialog(log, QString(), sheet_.get());
    // Both handlers are set up before the click on Save, which does not return until the file
    // dialog is done.
    act_when_shown<QFileDialog>([&](QFileDialog* chooser) {
      chooser->setDirectory(QString::fromStdString(scratch.path()));
      // Given without an extension: the dialog adds .txt, which then meets the existing log.txt
      // and brings up the question about replacing it.
      chooser->selectFile("log");
      // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
      // file dialog's own version still runs, with its extension and overwrite handling.
      static_cast<QDialog*>(chooser)->accept();
    });
    // Replacing the existing file is confirmed.
    act_when_shown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    QTest::mouseClick(control<QPushButton>(&dialog, ctl::kSave), Qt::LeftButton);
    QCOMPARE(read_text(scratch.file("log.txt")), log.toStdString());
  }

  void saveReportsAWriteFailure() {
    BoxRecorder boxes;
    ScratchDir scratch;
    // The folder "missing" is never created, so the file cannot be opened for writing.
    const QString path = QString::fromStdString(scratch.file("missing/log.txt"));
    QVERIFY(!write_text_file(sheet_.get(), path, "text"));
    QCOMPARE(boxes.calls.size(), 1);
    QCOMPARE(boxes.calls[0].text, "file name: " + path + "\nfile not exist");
  }

private:
  std::unique_ptr<CMainSheet> sheet_;
};

// The generated include after this line has to follow the classes, because it holds the Q_OBJECT
// code for classes defined in this source file.
KELMUX_QTEST_MAIN(ProgressTest)
#include "progress_qtest.moc"
