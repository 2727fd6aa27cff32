// The command line applied to the main window: the help dialog, the
// refusals with their messages before the window is shown, the RAW layout
// and output options going through the fields' own checks, and the
// conversion queued for the message loop that closes the window.
#include "player/ui/control_ids.h"
#include "player/ui/help_dialog.h"
#include "player/ui/wavory_program.h"
#include "tests/support/fixed_pitch.h"
#include "tests/support/qt_test_main.h"
#include "tests/wavory/main_window_support.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Expected text for options that cannot be read and for a file name too many; three refusal rows
// and the program test compare against it, so a change of wording in the program is followed here
// once.
const QString kInvalid =
    QStringLiteral("Invalid command line option. Run with '/?' to list all available options.");

// Built from the generic configuration folder. The program test removes this file first and looks
// for it afterwards.
QString settings_file() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         "/Tallowind/Wavory.ini";
}

} // namespace

// Each test parses its words against a new, unshown window and then looks at three places: the
// session that holds the values, the controls, and the log of message boxes. The media files are
// made once and serve the whole run.
class CommandLineTest : public QObject {
  Q_OBJECT

  std::unique_ptr<WindowMedia> media_;
  std::unique_ptr<WindowUnderTest> w_; // not shown, as at start

  // False means that the program should not go on, which covers the help dialog as well as each
  // refusal; the tests tell the two apart by the log of boxes.
  bool parse(const std::vector<std::string>& words) {
    return parse_command_line(w_->window, words);
  }

private slots:
  void initTestCase() { media_ = std::make_unique<WindowMedia>(); }
  // A new window for each test keeps options set by one test from reaching the next.
  void init() { w_ = std::make_unique<WindowUnderTest>(); }
  void cleanup() { w_.reset(); }

  void help_dialog_lists_the_options() {
    // What the dialog shows, read while it is open; then Exit closes it.
    QString title, text;
    // The starting values are the opposite of what is expected (false for true, -1 for 0), so a
    // dialog that is never read cannot pass the checks below.
    bool read_only = false, fixed_pitch = false, columns = false, tab_past_first_column = false;
    int scroll_across = -1, scroll_down = -1;
    // Queued before parse() is called, because the dialog keeps parse() from returning until it is
    // closed; the timer then fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
      QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
      QWidget* dialog = QApplication::activeModalWidget();
      title = dialog->windowTitle();
      if (auto* edit = dialog->findChild<QPlainTextEdit*>(kHelpTextId)) {
        text = edit->toPlainText();
        read_only = edit->isReadOnly();
        fixed_pitch = shows_fixed_pitch(edit->font());
        columns = columns_line_up(edit->font(), text);
        // "OutputFile" with its quotes is the longest entry of the first column. A tab stop beyond
        // its width makes each description start at the same place.
        tab_past_first_column = edit->tabStopDistance() >
                                QFontMetricsF(edit->font()).horizontalAdvance("\"OutputFile\"");
        scroll_across = edit->horizontalScrollBar()->maximum();
        scroll_down = edit->verticalScrollBar()->maximum();
      }
      save_screenshot(dialog, "wavory_command_line_help");
      // Closing the dialog is what lets parse() return to the checks below.
      QTest::mouseClick(dialog->findChild<QPushButton*>(kHelpExitId), Qt::LeftButton);
    });
    QVERIFY(!parse({"/?"}));
    QCOMPARE(title, QStringLiteral("Wavory Command Line Help"));
    // The output types take two lines; the second starts with a tab and a blank to sit under the
    // first one's text.
    QCOMPARE(text.split('\n'),
             (QStringList{"Valid command line options:", "", "/IFnnnnn\tInput frequency",
                          "/ICn\tInput channels", "/IIxxxx\tInput interleave (hex)",
                          "/IHxxxx\tInput headerskip (hex)", "/ISn\tInput stream (from 0)",
                          "/OTtttt\tOutput type (WAVU, LOMC,", "\t WUKU, WUKC, RAWU, RAWC)",
                          "/OFnnnnn\tOutput frequency", "/OCn\tOutput channels",
                          "/OIxxxx\tOutput interleave (hex)",
                          "\"InputFile\"\tInput file to play/convert",
                          "\"OutputFile\"\tOutput file to convert to"}));
    QVERIFY(read_only);
    QVERIFY(fixed_pitch);
    QVERIFY(columns);
    QVERIFY(tab_past_first_column);
    // A maximum of 0 means that the scroll bar has nothing to scroll.
    QCOMPARE(scroll_across, 0); // every line shows whole
    QCOMPARE(scroll_down, 0);
    QVERIFY(!w_->window.isVisible());
    // Help also returns false, but unlike a refusal it leaves no message box.
    QVERIFY(w_->log.boxes.empty());
  }

  // Each row is a command line with the one box it must raise. IN, RAW and SIX_CHANNELS are
  // replaced by real paths in the test itself. A value out of range is titled with its field's
  // caption, the other refusals with "Error".
  void refusals_give_their_message_data() {
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"/xy5"} << "Error" << kInvalid;
    QTest::newRow("frequency without value") << QStringList{"/of"} << "Error" << kInvalid;
    // IN is taken as the input and a.wav as the output, which leaves no place for b.wav.
    QTest::newRow("third file name") << QStringList{"IN", "a.wav", "b.wav"} << "Error" << kInvalid;
    QTest::newRow("missing input") << QStringList{"/nonexistent/in.wav"} << "Error"
                                   << "Input audio file not found, or cannot be accessed.";
    QTest::newRow("refused input")
        << QStringList{"SIX_CHANNELS"} << "Error"
        << "Invalid WAV format.\n\nThe file has 6 channels: this utility only accepts mono and "
           "stereo audio files.";
    QTest::newRow("raw channels out of range") << QStringList{"RAW", "/IC3"} << "Input Channels"
                                               << "Value must be between 1 and 2.";
    // The value is hexadecimal: 0x101 is 257, an odd number of bytes.
    QTest::newRow("raw interleave of odd bytes") << QStringList{"RAW", "/II101"} << "Error"
                                                 << "Interleave must be a multiple of 2 bytes.";
    QTest::newRow("output frequency out of range")
        << QStringList{"IN", "out.wav", "/OF8000"} << "Output Frequency"
        << "Value must be between 11025 and 48000.";
    // 0x18 is 24, one and a half times the 0x10 bytes that the interleave must be a multiple of.
    QTest::newRow("adpcm interleave of part blocks")
        << QStringList{"IN", "out.wuk", "/OTWUKC", "/OI18"} << "Error"
        << "Interleave for ADPCM compression must be a multiple of 0x10.";
    QTest::newRow("lom in stereo") << QStringList{"IN", "out.lom", "/OTLOMC", "/OC2"} << "Error"
                                   << "The LOM format is limited to Mono only.";
  }

  void refusals_give_their_message() {
    QFETCH(QStringList, words);
    QFETCH(QString, title);
    QFETCH(QString, message);
    std::vector<std::string> line;
    // Words other than the three names go through unchanged, options included.
    for (const QString& word : words)
      line.push_back(word == "IN"             ? media_->wav_stereo
                     : word == "RAW"          ? media_->raw
                     : word == "SIX_CHANNELS" ? media_path("wavory/six_channels.wav")
                                              : word.toStdString());
    QVERIFY(!parse(line));
    // Comparing with lists of one entry also proves that no second box followed the first.
    QCOMPARE(w_->box_titles(), QStringList{title});
    QCOMPARE(w_->log.take_texts(), QStringList{message});
    QVERIFY(!w_->window.isVisible());
  }

  // Runs the whole program object instead of the fixture's window; the box it raises still arrives
  // in the fixture's log.
  void program_refusing_its_command_line_shows_and_saves_nothing() {
    // A file left by an earlier run would make the last check fail, so it goes first.
    QFile::remove(settings_file());
    WavoryProgram program;
    QVERIFY(!program.start({"/xy5"}));
    QVERIFY(!program.window()->isVisible());
    QCOMPARE(w_->log.take_texts(), QStringList{kInvalid});
    QVERIFY(!QFile::exists(settings_file()));
  }

  // The options stand before the file name and still reach its fields. Skip and interleave are
  // read as hexadecimal (2C is 44, 20 is 32), frequency and channels as decimal.
  void raw_options_go_into_the_fields_in_order() {
    QVERIFY(parse({"/IH2C", "/II20", "/IC1", "/IF22050", media_->raw}));
    QCOMPARE(w_->session.input.sample_rate, 22050u);
    QCOMPARE(w_->text("txtInputFreq"), QStringLiteral("22050"));
    QCOMPARE(w_->session.input.channels, std::uint16_t{1});
    QCOMPARE(w_->session.input.interleave, 0x20u);
    // Mono leaves the field disabled; the value given still goes in.
    QVERIFY(!w_->window.record("txtInputInterleave").window->isEnabled());
    QCOMPARE(w_->session.input.data_offset, 0x2Cu);
    // The data is what remains of the file after the 44 skipped bytes.
    QCOMPARE(w_->session.input.data_length, w_->session.input.file_size - 0x2C);
    QVERIFY(w_->log.boxes.empty());
  }

  // A WAV file keeps its own 11025 Hz and two channels. Even /II1, an odd interleave that a RAW
  // input could not take, raises no message here.
  void raw_options_leave_other_formats_alone() {
    QVERIFY(parse({media_->wav_stereo, "/IF22050", "/IC1", "/II1", "/IH99"}));
    QCOMPARE(w_->session.input.sample_rate, 11025u);
    QCOMPARE(w_->session.input.channels, std::uint16_t{2});
    QCOMPARE(w_->session.input.header_skip, 0u);
    QVERIFY(w_->log.boxes.empty());
  }

  void output_options_set_the_output_and_queue_the_conversion() {
    ScratchDir dir;
    const std::string out = dir.file("out.raw");
    // The values pass the fields' checks: 22050 lies between 11025 and 48000, and 0x40 is a
    // multiple of the 0x10 needed for ADPCM.
    QVERIFY(parse({media_->wav_stereo, out, "/OTRAWC", "/OF22050", "/OI40"}));
    QCOMPARE(w_->session.output.path, out);
    QCOMPARE(w_->session.output.title, std::string("out.raw"));
    QCOMPARE(w_->session.output.format, FormatKind::RawAdpcm);
    // Checked beside the session, so that the format shown and the format stored cannot drift
    // apart.
    QCOMPARE(find_control<QComboBox>(w_->window, "cboOutputFormat")->currentData().toInt(), 9);
    QCOMPARE(w_->session.output.sample_rate, 22050u);
    QCOMPARE(w_->session.output.interleave, 0x40u);
    QVERIFY(w_->window.record("cmdProcess").window->isEnabled());
    QVERIFY(!file_exists(out)); // queued: nothing runs before the message loop

    // The spy must be in place before QTRY_COMPARE runs the event loop, since that is what starts
    // the queued conversion and closes the window.
    QSignalSpy closed(&w_->window, &MainWindow::closed);
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(w_->window.exit_status(), 0);
    QVERIFY(read_bytes(out).size() > 0);
    QVERIFY(w_->log.boxes.empty()); // no "File conversion complete!" on the way out
  }

  // Parsing succeeds without a message, but with no input there is nothing to convert: the output
  // path stays empty and the button disabled.
  void output_alone_is_ignored_without_input() {
    QVERIFY(parse({"/OTWUKC", "/OI20"}));
    QCOMPARE(w_->session.output.path, std::string());
    QVERIFY(!w_->window.record("cmdProcess").window->isEnabled());
  }
};

// The class with Q_OBJECT is defined in a source file, so its generated .moc has to be included
// below for the test to link.
KELMUX_QTEST_MAIN(CommandLineTest)
#include "command_line_qtest.moc"
