// The main window driven as a user drives it: which controls each input
// format and each state leaves usable, the fields with their messages and
// the records behind them, the format and stream lists, the output derived
// from the input, the file dialogs, Options, and Process! with its outcome.
#include "player/formats/conversion.h"
#include "player/formats/detect.h"
#include "player/ui/main_window.h"
#include "tests/support/qt_test_main.h"
#include "tests/wavory/main_window_support.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

namespace {

using F = FormatKind;

// The controls whose state the state table follows.
const QStringList kFollowed = {"cboInputFormat",
                               "txtInputFreq",
                               "txtInputSamples",
                               "txtInputChannels",
                               "txtInputInterleave",
                               "lblInputInterleaveBytes",
                               "txtInputHSkip",
                               "lblInputHSkip",
                               "lblInputStream",
                               "cboInputStream",
                               "cmdInputFile",
                               "cmdPlay",
                               "cmdStop",
                               "cmdPause",
                               "txtTimer",
                               "sldPosition",
                               "cboOutputFormat",
                               "txtOutputFreq",
                               "txtOutputSamples",
                               "txtOutputChannels",
                               "txtOutputInterleave",
                               "lblOutputInterleave",
                               "cmdOutputFile",
                               "cmdProcess",
                               "cmdOptions",
                               "cmdExit"};

} // namespace

// Qt Test runs each private slot as a test, except initTestCase, init, cleanup and the slots
// ending in _data, which feed rows to the slot of the same name. The helpers above the slots are
// ordinary members and are not run by themselves.
class MainWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<WindowMedia> media_;
  // Replaced by init() and destroyed by cleanup() around each test and each data row, so the
  // session, the box log and the widgets start fresh while media_ is shared by the whole run.
  std::unique_ptr<WindowUnderTest> w_;
  QWidget* focused() const { return QApplication::focusWidget(); }

  // A failed QVERIFY returns only from this helper. The test is marked as failed, but the calling
  // slot carries on with its next line.
  void open(const std::string& path) { QVERIFY(w_->open(path)); }

  // Names come back in the order of kFollowed, so an expected list must be put in that order
  // before it is compared. isEnabled() is also false for a control whose parent is disabled.
  QStringList disabled_followed() const {
    QStringList names;
    for (const QString& name : kFollowed)
      if (!w_->control(name.toLatin1().constData())->isEnabled())
        names << name;
    return names;
  }
  // Locked is a different state from disabled: a locked control stays enabled but ignores the
  // user's changes. In the rows of the state table no control is expected in both lists.
  QStringList locked_followed() const {
    QStringList names;
    for (const QString& name : kFollowed)
      if (w_->locked(name.toLatin1().constData()))
        names << name;
    return names;
  }

  // The output named without the dialog, as the command line names it.
  void name_output(const std::string& path) { w_->window.set_output_file(path, title_of(path)); }

private slots:
  // Runs once, before the first init(), so the media exists when the _data slots and the tests ask
  // for its paths.
  void initTestCase() { media_ = std::make_unique<WindowMedia>(); }

  // Runs before each test and each data row. If the window does not show, Qt Test records the
  // failure here and skips the test body.
  void init() {
    w_ = std::make_unique<WindowUnderTest>();
    QVERIFY(w_->show());
  }

  void cleanup() { w_.reset(); }

  void starts_with_only_open_options_and_exit() {
    QCOMPARE(w_->window.windowTitle(), QStringLiteral("Wavory"));
    QCOMPARE(w_->window.minimumSize(), w_->window.maximumSize()); // not resizable
    // The whole list is compared, so a control enabled too early fails the test just as a missing
    // one does.
    QCOMPARE(w_->enabled(),
             (QStringList{"frmInput", "txtInputFile", "cmdInputFile", "cmdOptions", "cmdExit"}));
    QCOMPARE(focused(), w_->control("cmdInputFile"));
    QCOMPARE(w_->text("txtTimer"), QStringLiteral("0:00 / 0:00"));
  }

  // The item data is the FormatKind value. The other tests choose formats by position in the list,
  // so moving an item here changes what their numbers mean.
  void format_lists_carry_their_kinds() {
    QComboBox* input = w_->list("cboInputFormat");
    QCOMPARE(input->count(), 11);
    QCOMPARE(input->itemText(2), QStringLiteral("ZMS - Qel Movie Audio Stream - Compressed ADPCM"));
    QCOMPARE(input->itemText(7), QStringLiteral("LOM - Okaro Marl Sound - Compressed ADPCM"));
    QCOMPARE(input->itemText(10),
             QStringLiteral("AIFF - Apple Audio Interchange - Uncompressed PCM"));
    // In the input list position and kind are the same number, so position 8 is RawPcm and 9 is
    // RawAdpcm. The output list below does not have this property.
    for (int i = 0; i < input->count(); ++i)
      QCOMPARE(input->itemData(i).toInt(), i);
    QComboBox* output = w_->list("cboOutputFormat");
    QStringList texts;
    QList<int> kinds;
    for (int i = 0; i < output->count(); ++i) {
      texts << output->itemText(i);
      kinds << output->itemData(i).toInt();
    }
    // The output list holds only the kinds that can be written, so position and kind differ:
    // position 2 is kind 4 (WUK ADPCM) and position 5 is kind 9 (RAW ADPCM). AIFF, kind 10, can be
    // read but is not offered here.
    QCOMPARE(kinds, (QList<int>{0, 3, 4, 7, 8, 9}));
    QCOMPARE(texts, (QStringList{"WAV - Microsoft RIFF - Uncompressed PCM",
                                 "WUK - Okaro Qel Sound - Uncompressed PCM",
                                 "WUK - Okaro Qel Sound - Compressed ADPCM",
                                 "LOM - Okaro Marl Sound - Compressed ADPCM",
                                 "RAW - Raw Sound Data - Uncompressed PCM",
                                 "RAW - Raw Sound Data - Compressed ADPCM"}));
  }

  // One row for each kind of input, with the output kind the window should derive from it and the
  // controls it should disable or lock. The output_format column holds a FormatKind number, not a
  // list position.
  void each_format_leaves_its_fields_usable_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("output_format");
    QTest::addColumn<QStringList>("disabled");
    QTest::addColumn<QStringList>("locked");
    const QStringList no_stream = {"lblInputStream", "cboInputStream"};
    const QStringList no_offset = {"txtInputHSkip", "lblInputHSkip"};
    const QStringList no_interleave = {"txtInputInterleave", "lblInputInterleaveBytes"};
    const QStringList no_output_interleave = {"txtOutputInterleave", "lblOutputInterleave"};
    const QStringList fixed = {"cboInputFormat", "txtInputFreq", "txtInputSamples",
                               "txtInputChannels", "txtOutputSamples"};
    // Disabled in every row because nothing is playing and no output file is named yet. cmdPlay is
    // left out, so it is expected to be enabled as soon as a file is open.
    const QStringList idle = {"cmdStop", "cmdPause", "sldPosition", "cmdProcess"};
    QTest::newRow("wav") << "wav" << 0
                         << idle + no_interleave + no_offset + no_stream + no_output_interleave
                         << fixed;
    // AIFF input is treated as WAV input is, and converted into WAV.
    QTest::newRow("aiff") << "aiff" << 0
                          << idle + no_interleave + no_offset + no_stream + no_output_interleave
                          << fixed;
    // Stereo input has an interleave worth showing, so its field is enabled but locked, as the
    // file fixes the value. The output interleave is in neither list and must stay editable.
    QTest::newRow("wuk stereo adpcm") << "wuk_stereo" << 4 << idle + no_offset + no_stream
                                      << fixed + QStringList{"txtInputInterleave"};
    QTest::newRow("wuk mono pcm") << "wuk_mono" << 3
                                  << idle + no_interleave + no_offset + no_stream +
                                         no_output_interleave
                                  << fixed;
    // Kind 7 is LOM itself, so the file is offered back in its own format. Both interleave fields
    // are off.
    QTest::newRow("lom") << "lom" << 7
                         << idle + no_interleave + no_offset + no_stream + no_output_interleave
                         << fixed;
    // The only row without no_stream: the stream label and list are usable because the container
    // holds more than one stream to choose from.
    QTest::newRow("zms with two streams")
        << "zms" << 4 << idle + no_offset << fixed + QStringList{"txtInputInterleave"};
    // Nothing in the file fixes the parameters, so format, frequency, channels, interleave and
    // offset stay open to the user. Only the two sample size fields are locked.
    QTest::newRow("raw") << "raw" << 8 << idle + no_stream
                         << QStringList{"txtInputSamples", "txtOutputSamples"};
  }

  void each_format_leaves_its_fields_usable() {
    QFETCH(QString, file);
    QFETCH(int, output_format);
    QFETCH(QStringList, disabled);
    QFETCH(QStringList, locked);
    // Turns the short names used in the rows into real paths. at() throws on a name that is not in
    // the map, so a new row needs an entry here too.
    const std::map<QString, std::string> files = {{"wav", media_->wav_stereo},
                                                  {"wuk_stereo", media_->wuk_stereo_adpcm},
                                                  {"wuk_mono", media_->wuk_mono_pcm},
                                                  {"lom", media_->lom},
                                                  {"zms", media_->zms_two_streams},
                                                  {"raw", media_->raw},
                                                  {"aiff", media_path("tone_44k_stereo.aiff")}};
    open(files.at(file));
    // The rows build their lists group by group, for example cmdStop before txtInputInterleave,
    // while the helpers answer in kFollowed order. This sorts the expected names the same way. A
    // name that is not in kFollowed is dropped, so use only names from that list.
    const auto order = [](QStringList names) {
      QStringList in_order;
      for (const QString& name : kFollowed)
        if (names.contains(name))
          in_order << name;
      return in_order;
    };
    QCOMPARE(disabled_followed(), order(disabled));
    QCOMPARE(locked_followed(), order(locked));
    // The session and the list are checked separately, since the list could show one format while
    // the session would convert to another.
    QCOMPARE(static_cast<int>(w_->session.output.format), output_format);
    QCOMPARE(w_->list("cboOutputFormat")->currentData().toInt(), output_format);
    QCOMPARE(w_->list("cboInputFormat")->currentData().toInt(),
             static_cast<int>(w_->session.input.format));
    QVERIFY(w_->log.boxes.empty());
  }

  void opened_file_shows_its_parameters() {
    open(media_->wuk_stereo_adpcm);
    // A long path is shown shortened with an ellipsis (U+2026), and its length depends on where
    // the media lies, so either form passes. The full path is checked in the session instead.
    QVERIFY(w_->text("txtInputFile").endsWith(QStringLiteral("music.ads")) ||
            w_->text("txtInputFile").contains(QChar(0x2026)));
    QCOMPARE(w_->session.input.path, media_->wuk_stereo_adpcm);
    QCOMPARE(w_->text("txtInputFreq"), QStringLiteral("48000"));
    QCOMPARE(w_->text("txtInputSamples"), QStringLiteral("16"));
    QCOMPARE(w_->text("txtInputChannels"), QStringLiteral("2"));
    QCOMPARE(w_->text("lblInputChannelsInfo"), QStringLiteral("(Stereo)"));
    // Interleave fields show hexadecimal without a prefix, so this 20 means 0x20, or 32 bytes.
    QCOMPARE(w_->text("txtInputInterleave"), QStringLiteral("20"));
    QCOMPARE(w_->text("txtInputHSkip"), QString());
    QCOMPARE(w_->text("txtOutputFreq"), QStringLiteral("48000"));
    QCOMPARE(w_->text("txtOutputInterleave"), QStringLiteral("20"));
    QCOMPARE(w_->text("lblOutputChannelsInfo"), QStringLiteral("(Stereo)"));
    QCOMPARE(w_->session.output.path, std::string());

    // A second file in the same window must replace what the first one left. The mono file has no
    // interleave, so the 20 shown before has to be blanked in both fields.
    open(media_->wav_mono);
    QCOMPARE(w_->text("txtInputFreq"), QStringLiteral("22050"));
    QCOMPARE(w_->text("lblInputChannelsInfo"), QStringLiteral("(Mono)"));
    QCOMPARE(w_->text("txtInputInterleave"), QString());
    QCOMPARE(w_->text("txtOutputInterleave"), QString());
  }

  void refused_file_leaves_the_window_as_it_was() {
    open(media_->wav_stereo);
    // Calls open_input directly because a refusal is expected here, and open() would count it as a
    // failure.
    QVERIFY(!w_->window.open_input(media_path("wavory/six_channels.wav"), "six_channels.wav"));
    QCOMPARE(w_->log.take_texts(),
             QStringList{"Invalid WAV format.\n\nThe file has 6 channels: this utility only "
                         "accepts mono and stereo audio files."});
    QCOMPARE(w_->session.input.path, media_->wav_stereo);
    QCOMPARE(w_->text("txtInputFreq"), QStringLiteral("11025"));
  }

  // Leaving the field by Tab runs its check. A refused value shows a box owned by the field and
  // returns the focus there, yet the session already holds it: 8000 is stored although the lowest
  // accepted value is 11025.
  void frequency_out_of_range_keeps_the_focus_and_the_value() {
    open(media_->raw);
    type_and_tab(w_->edit("txtInputFreq"), "8000");
    QCOMPARE(w_->log.boxes.size(), std::size_t{1});
    QCOMPARE(w_->log.boxes[0].title, QStringLiteral("Input Frequency"));
    QCOMPARE(w_->log.boxes[0].text, QStringLiteral("Value must be between 11025 and 48000."));
    QCOMPARE(w_->log.boxes[0].owner, w_->control("txtInputFreq"));
    QCOMPARE(focused(), w_->control("txtInputFreq"));
    QCOMPARE(w_->session.input.sample_rate, 8000u);
    // The boxes were read in place and not taken out, so the log is emptied by hand before the
    // second attempt is checked for silence.
    w_->log.boxes.clear();
    type_and_tab(w_->edit("txtInputFreq"), "22050");
    QVERIFY(w_->log.boxes.empty());
    QCOMPARE(w_->session.input.sample_rate, 22050u);
    // The samples field is locked for RAW input but still enabled, so it remains a Tab stop.
    QCOMPARE(focused(), w_->control("txtInputSamples"));
  }

  void samples_field_takes_only_sixteen() {
    open(media_->raw);
    QVERIFY(w_->locked("txtInputSamples"));
    type_and_tab(w_->edit("txtInputSamples"), "8"); // locked: the keys are ignored
    QCOMPARE(w_->session.input.bits, std::uint16_t{16});
    QVERIFY(w_->log.boxes.empty());
    // The field's own check, should a value other than 16 reach it.
    QVERIFY(!w_->window.enter_field("txtInputSamples", "8"));
    // box_titles() leaves the boxes in the log and take_texts() empties it, so the titles have to
    // be read first.
    QCOMPARE(w_->box_titles(), QStringList{"Input Samples"});
    QCOMPARE(w_->log.take_texts(), QStringList{"Value can only be 16."});
  }

  void interleave_takes_hexadecimal_digits_and_skips_spaces() {
    open(media_->wuk_stereo_adpcm);
    QVERIFY(!w_->locked("txtOutputInterleave"));
    type_and_tab(w_->edit("txtOutputInterleave"), "1G");
    QCOMPARE(w_->box_titles(), QStringList{"Output Interleave"});
    QCOMPARE(w_->log.take_texts(), QStringList{"This field accepts a hexadecimal value only."});
    QCOMPARE(focused(), w_->control("txtOutputInterleave"));
    // The new text replaces the refused 1G. The space is dropped, which leaves 10, read as 0x10
    // (16 bytes) and written back without the space.
    type_and_tab(w_->edit("txtOutputInterleave"), "1 0");
    QVERIFY(w_->log.boxes.empty());
    QCOMPARE(w_->session.output.interleave, 0x10u);
    QCOMPARE(w_->text("txtOutputInterleave"), QStringLiteral("10"));
  }

  // The format column is a position in the output list, and an empty message means that the value
  // is accepted. The values are typed in hexadecimal, so 18 is 24 bytes, which leaves 8 over when
  // divided by 16.
  void interleave_checks_follow_the_output_format_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("adpcm 18") << 2 << "18"
                              << "Interleave for ADPCM compression must be a multiple of 0x10.";
    // Zero is a multiple of 0x10, so the multiple check alone would let it through. It needs its
    // own lower limit and message.
    QTest::newRow("adpcm 0") << 2 << "0"
                             << "Interleave for ADPCM compression must be at least 0x10.";
    QTest::newRow("pcm 3") << 1 << "3"
                           << "Interleave must be a multiple of 2 bytes.";
    // 8 is also below 0x10, but a value other than zero gets the message about multiples, not the
    // one about the minimum.
    QTest::newRow("raw adpcm 8") << 5 << "8"
                                 << "Interleave for ADPCM compression must be a multiple of 0x10.";
    // Zero is refused for ADPCM but accepted for PCM, where the value only has to be even.
    QTest::newRow("pcm 0") << 1 << "0" << QString();
    QTest::newRow("raw pcm 6") << 4 << "6" << QString();
  }

  void interleave_checks_follow_the_output_format() {
    QFETCH(int, format);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    open(media_->wav_stereo);
    choose_item(w_->list("cboOutputFormat"), format);
    type_and_tab(w_->edit("txtOutputInterleave"), typed);
    if (message.isEmpty()) {
      QVERIFY(w_->log.boxes.empty());
      // An accepted value lets Tab move on. cmdProcess cannot take the focus here, because it
      // stays disabled until an output file is named.
      QCOMPARE(focused(), w_->control("cmdOptions"));
      QCOMPARE(w_->session.output.interleave, typed.toUInt(nullptr, 16));
      return;
    }
    QCOMPARE(w_->log.take_texts(), QStringList{message});
    QCOMPARE(focused(), w_->control("txtOutputInterleave"));
    QCOMPARE(w_->session.output.interleave, typed.toUInt(nullptr, 16)); // kept until corrected
  }

  void lom_output_is_mono_only() {
    open(media_->wav_stereo);
    // Position 3 is LOM. The choice itself brings the output down to one channel although the
    // input is stereo, and with one channel there is nothing to interleave, so that field goes off
    // as well.
    choose_item(w_->list("cboOutputFormat"), 3);
    QCOMPARE(w_->session.output.format, F::LomAdpcm);
    QCOMPARE(w_->text("txtOutputChannels"), QStringLiteral("1"));
    QCOMPARE(w_->text("lblOutputChannelsInfo"), QStringLiteral("(Mono)"));
    QVERIFY(!w_->control("txtOutputInterleave")->isEnabled());
    type_and_tab(w_->edit("txtOutputChannels"), "2");
    QCOMPARE(w_->box_titles(), QStringList{"Error"});
    QCOMPARE(w_->log.take_texts(), QStringList{"The LOM format is limited to Mono only."});
    QCOMPARE(focused(), w_->control("txtOutputChannels"));
    type_and_tab(w_->edit("txtOutputChannels"), "1");
    QVERIFY(w_->log.boxes.empty());
    // Leaving LOM with a stereo input gives the output its two channels back.
    choose_item(w_->list("cboOutputFormat"), 1);
    QCOMPARE(w_->session.output.channels, std::uint16_t{2});
    QCOMPARE(w_->text("lblOutputChannelsInfo"), QStringLiteral("(Stereo)"));
    QVERIFY(w_->control("txtOutputInterleave")->isEnabled());
  }

  // The interleave belongs to stereo output only. Entering one channel disables the field and its
  // label and blanks the text, and entering two enables them again.
  void output_channels_show_and_hide_the_interleave() {
    open(media_->wav_stereo);
    choose_item(w_->list("cboOutputFormat"), 4); // RAW PCM, stereo
    QVERIFY(w_->control("txtOutputInterleave")->isEnabled());
    type_and_tab(w_->edit("txtOutputChannels"), "1");
    QCOMPARE(w_->text("lblOutputChannelsInfo"), QStringLiteral("(Mono)"));
    QVERIFY(!w_->control("txtOutputInterleave")->isEnabled());
    QVERIFY(!w_->control("lblOutputInterleave")->isEnabled());
    QCOMPARE(w_->text("txtOutputInterleave"), QString());
    type_and_tab(w_->edit("txtOutputChannels"), "2");
    QVERIFY(w_->control("txtOutputInterleave")->isEnabled());
    QVERIFY(!w_->locked("txtOutputInterleave")); // RAW: the user sets it
    choose_item(w_->list("cboOutputFormat"), 1); // WUK PCM
    // Entering the channels is what locks the field for WUK. Choosing WUK PCM alone leaves it
    // open, as switching_to_adpcm_keeps_whole_blocks relies on when it types an interleave right
    // after that choice.
    type_and_tab(w_->edit("txtOutputChannels"), "2");
    QVERIFY(w_->locked("txtOutputInterleave"));
    QVERIFY(w_->log.boxes.empty());
  }

  void switching_to_adpcm_keeps_whole_blocks() {
    open(media_->wav_stereo);
    choose_item(w_->list("cboOutputFormat"), 1); // WUK PCM
    // 0x208 is 520 bytes, fine for PCM but not a multiple of 0x10. The change to ADPCM rounds it
    // down to 0x200 (512) without a message.
    type_and_tab(w_->edit("txtOutputInterleave"), "208");
    choose_item(w_->list("cboOutputFormat"), 2); // WUK ADPCM
    QCOMPARE(w_->session.output.interleave, 0x200u);
    QCOMPARE(w_->text("txtOutputInterleave"), QStringLiteral("200"));
    choose_item(w_->list("cboOutputFormat"), 4); // RAW PCM
    // Rounding 6 down to a multiple of 0x10 would give 0, which ADPCM refuses, so the result is
    // raised to the smallest allowed value, 0x10.
    type_and_tab(w_->edit("txtOutputInterleave"), "6");
    choose_item(w_->list("cboOutputFormat"), 5); // RAW ADPCM
    QCOMPARE(w_->text("txtOutputInterleave"), QStringLiteral("10"));
    QVERIFY(w_->log.boxes.empty());
  }

  // A file opened as RAW may only move between the two RAW formats. Any refused choice must put
  // the list back on the format the session still holds.
  void raw_input_takes_only_raw_formats() {
    open(media_->raw);
    QCOMPARE(w_->session.input.format, F::RawPcm);
    type_and_tab(w_->edit("txtInputInterleave"), "18");
    choose_item(w_->list("cboInputFormat"), 0); // WAV
    QCOMPARE(w_->log.take_texts(),
             QStringList{"File format is unknown - only RAW options are available."});
    QCOMPARE(w_->list("cboInputFormat")->currentIndex(), 8);
    QCOMPARE(w_->session.input.format, F::RawPcm);
    // The 0x18 typed under RAW PCM is 24 bytes, so this change rounds it down to one block of
    // 0x10, by the same rule the output side follows.
    choose_item(w_->list("cboInputFormat"), 9);
    QCOMPARE(w_->session.input.format, F::RawAdpcm);
    QCOMPARE(w_->session.input.interleave, 0x10u); // whole ADPCM blocks
    QCOMPARE(w_->text("txtInputInterleave"), QStringLiteral("10"));
    QVERIFY(w_->log.boxes.empty());
  }

  void locked_format_list_keeps_its_format() {
    open(media_->wav_stereo);
    // Unlike the refusal for a RAW file, a locked list ignores the choice without a message, and
    // both the list and the session stay on WAV.
    choose_item(w_->list("cboInputFormat"), 8);
    QCOMPARE(w_->list("cboInputFormat")->currentIndex(), 0);
    QCOMPARE(w_->session.input.format, F::WavPcm);
    QVERIFY(w_->log.boxes.empty());
  }

  void raw_channels_and_offset_change_the_input() {
    open(media_->raw);
    // Taken before any field is changed, as the reference for the data length below.
    const std::uint64_t size = w_->session.input.file_size;
    type_and_tab(w_->edit("txtInputChannels"), "1");
    QCOMPARE(w_->text("lblInputChannelsInfo"), QStringLiteral("(Mono)"));
    QVERIFY(!w_->control("txtInputInterleave")->isEnabled());
    type_and_tab(w_->edit("txtInputChannels"), "2");
    QVERIFY(w_->control("txtInputInterleave")->isEnabled());
    QVERIFY(!w_->locked("txtInputInterleave"));
    // The offset is typed in hexadecimal: 2C is 44 bytes. The data length must shrink with it to
    // the file size less 44, or reading would run past the end of the file.
    type_and_tab(w_->edit("txtInputHSkip"), "2C");
    QCOMPARE(w_->session.input.data_offset, 0x2Cu);
    QCOMPARE(w_->session.input.data_length, size - 0x2C);
    QVERIFY(w_->log.boxes.empty());
  }

  void second_zms_stream_shows_its_parameters() {
    open(media_->zms_two_streams);
    QComboBox* streams = w_->list("cboInputStream");
    QCOMPARE(streams->count(), 2);
    // Both streams hold one second of sound (the sources sox and ffmpeg made).
    QCOMPARE(streams->itemText(0), QStringLiteral("00  ADPCM 22050 Hz stereo 0:01"));
    QCOMPARE(streams->itemText(1), QStringLiteral("01  PCM 44100 Hz mono 0:01"));
    QCOMPARE(w_->session.input.format, F::ZmsAdpcm);
    QCOMPARE(w_->text("txtInputFreq"), QStringLiteral("22050"));
    QCOMPARE(w_->text("txtInputChannels"), QStringLiteral("2"));
    // The list is not refilled: the item chosen is the same object's.
    QSignalSpy refilled(streams->model(), &QAbstractItemModel::rowsRemoved);
    choose_item(streams, 1);
    QCOMPARE(refilled.count(), 0);
    QCOMPARE(streams->count(), 2);
    QCOMPARE(streams->currentIndex(), 1);
    QCOMPARE(w_->session.streams.selected, std::uint16_t{1});
    QCOMPARE(w_->session.input.format, F::ZmsPcm);
    QCOMPARE(w_->text("txtInputFreq"), QStringLiteral("44100"));
    QCOMPARE(w_->text("txtInputChannels"), QStringLiteral("1"));
    QCOMPARE(w_->text("lblInputChannelsInfo"), QStringLiteral("(Mono)"));
    QVERIFY(!w_->control("txtInputInterleave")->isEnabled());
    QVERIFY(w_->control("cboInputStream")->isEnabled());
    // The output is derived again from the chosen stream: it was ADPCM for stream 00 and becomes
    // WUK PCM at 44100 Hz for stream 01.
    QCOMPARE(w_->session.output.format, F::WukPcm);
    QCOMPARE(w_->text("txtOutputFreq"), QStringLiteral("44100"));
    QVERIFY(w_->log.boxes.empty());
  }

  void open_dialog_offers_its_filters() {
    // The handler has to be in place before the click, because the dialog holds up click() until
    // the handler closes it. The lines after the click can then read the result at once.
    when_dialog_opens<QFileDialog>([this](QFileDialog* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Open input audio file"));
      QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
      QCOMPARE(dialog->nameFilters(),
               (QStringList{"Common Audio Extensions (*.wav *.aif *.aiff *.aifc *.zms *.ads *.wuk "
                            "*.lom *.vas *.stz *.xa2 *.raw *.pcm *.adpcm)",
                            "All Files (*)"}));
      QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("All Files (*)"));
      dialog->selectFile(QString::fromStdString(media_->lom));
      // QFileDialog::accept() is protected, while QDialog::accept() is public. The cast makes the
      // call possible, and since the method is virtual the file dialog's own version still runs.
      static_cast<QDialog*>(dialog)->accept(); // as the Open or Save button does
    });
    w_->click("cmdInputFile");
    QCOMPARE(w_->session.input.path, media_->lom);
    QCOMPARE(w_->session.input.format, F::LomAdpcm);
    QCOMPARE(w_->text("txtInputFreq"), QStringLiteral("32000"));
  }

  // Filter and suffix depend on the container and not on the compression, so both WUK formats lead
  // to the same pair.
  void save_as_dialog_follows_the_output_format_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("wav") << 0 << "Microsoft WAV Files (*.wav)"
                         << "wav";
    QTest::newRow("wuk pcm") << 1 << "Okaro Sound Files (*.wuk)"
                             << "wuk";
    QTest::newRow("wuk adpcm") << 2 << "Okaro Sound Files (*.wuk)"
                               << "wuk";
    QTest::newRow("lom") << 3 << "LOM Files (*.lom)"
                         << "lom";
    QTest::newRow("raw adpcm") << 5 << "Raw Sound Files (*.raw)"
                               << "raw";
  }

  void save_as_dialog_follows_the_output_format() {
    QFETCH(int, format);
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    ScratchDir dir;
    open(media_->wav_mono);
    choose_item(w_->list("cboOutputFormat"), format);
    when_dialog_opens<QFileDialog>([&](QFileDialog* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Save As output audio file"));
      QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
      QCOMPARE(dialog->nameFilters(),
               (QStringList{"Microsoft WAV Files (*.wav)", "Okaro Sound Files (*.wuk)",
                            "LOM Files (*.lom)", "Raw Sound Files (*.raw)", "All Files (*)"}));
      QCOMPARE(dialog->selectedNameFilter(), filter);
      QCOMPARE(dialog->defaultSuffix(), suffix);
      // With this option unset the dialog asks before it replaces an existing file.
      QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
      // Named without a suffix on purpose. The dialog adds the default one, so the WAV row ends as
      // named.wav in both the path and the title.
      dialog->selectFile(QString::fromStdString(dir.file("named")));
      static_cast<QDialog*>(dialog)->accept(); // as the Open or Save button does
    });
    w_->click("cmdOutputFile");
    QCOMPARE(w_->session.output.path, dir.file("named." + suffix.toStdString()));
    QCOMPARE(w_->session.output.title, "named." + suffix.toStdString());
    QVERIFY(w_->control("cmdProcess")->isEnabled());
  }

  // Converts the same file twice, once through the controls and once by calling the library, and
  // expects identical bytes. The frequency is changed from 11025 to 22050 so that a typed value
  // has to reach the converter too.
  void process_writes_what_the_library_writes() {
    ScratchDir dir;
    open(media_->wav_stereo);
    choose_item(w_->list("cboOutputFormat"), 2); // WUK ADPCM
    type_and_tab(w_->edit("txtOutputFreq"), "22050");
    name_output(dir.file("window.wuk"));
    w_->click("cmdProcess");
    QCOMPARE(w_->log.boxes.size(), std::size_t{1});
    QCOMPARE(w_->log.boxes[0].title, QString());
    QCOMPARE(w_->log.boxes[0].text, QStringLiteral("File conversion complete!"));
    QCOMPARE(w_->log.boxes[0].icon, QMessageBox::Information);
    QVERIFY(w_->window.isVisible());

    // The same conversion straight through the library.
    AudioSession library;
    QVERIFY(detect_input_file(library, media_->wav_stereo, "sox_11025_2.wav"));
    // Starts from the input's parameters and then sets by hand what the window should have arrived
    // at. The interleave must equal the one the window derives for WUK ADPCM, 0x10, or the two
    // files differ.
    library.output = library.input;
    library.output.format = F::WukAdpcm;
    library.output.sample_rate = 22050;
    library.output.interleave = 0x10;
    library.output.path = dir.file("library.wuk");
    QVERIFY(convert_file(library));
    const Bytes written = read_bytes(dir.file("window.wuk"));
    // Without this, two empty or unreadable results would compare as equal and the test would
    // pass.
    QVERIFY(written.size() > 40);
    QVERIFY(written == read_bytes(dir.file("library.wuk")));
  }

  void failed_conversion_is_not_called_complete() {
    ScratchDir dir;
    open(media_->wav_stereo);
    // The folder named missing is never created, so opening the output fails. The list below must
    // hold that one text only, which also shows that no completion message follows the failure.
    name_output(dir.file("missing/out.wav"));
    w_->click("cmdProcess");
    QCOMPARE(w_->log.take_texts(),
             QStringList{"Unable to open output file.\n\nReason:\nNo such file or directory"});
  }

  void process_refuses_an_invalid_field() {
    ScratchDir dir;
    open(media_->wav_stereo);
    choose_item(w_->list("cboOutputFormat"), 2); // WUK ADPCM
    name_output(dir.file("out.wuk"));
    // A value no typing could leave behind: the field's own check refuses it.
    w_->session.output.interleave = 0x18;
    w_->click("cmdProcess");
    QCOMPARE(w_->log.take_texts(),
             QStringList{"Interleave for ADPCM compression must be a multiple of 0x10."});
    QCOMPARE(focused(), w_->control("txtOutputInterleave"));
    QVERIFY(!file_exists(dir.file("out.wuk")));
  }

  void convert_and_exit_closes_with_the_outcome() {
    ScratchDir dir;
    open(media_->wav_mono);
    // In this mode success closes the window without the completion box and sets exit status 0. A
    // failure still shows its box, then closes with 255.
    w_->window.set_convert_and_exit(true);
    QSignalSpy closed(&w_->window, &MainWindow::closed);
    name_output(dir.file("out.wav"));
    w_->click("cmdProcess");
    QCOMPARE(closed.count(), 1);
    QCOMPARE(w_->window.exit_status(), 0);
    QVERIFY(!w_->window.isVisible());
    QVERIFY(w_->log.boxes.empty());

    // The first run closed the window, so it is shown again before its button can be clicked. The
    // spy keeps counting, which is why the second close brings the total to 2.
    w_->window.show();
    name_output(dir.file("missing/out.wav"));
    w_->click("cmdProcess");
    QCOMPARE(closed.count(), 2);
    QCOMPARE(w_->window.exit_status(), 255);
    QCOMPARE(w_->log.boxes.size(), std::size_t{1}); // the failure, never "complete"
  }

  // The value is typed without Tab, so it is still unchecked when Exit is clicked. Exit must skip
  // the check that would otherwise refuse 8000 and keep the user in the field.
  void exit_with_an_invalid_field_closes_silently() {
    open(media_->raw);
    QSignalSpy closed(&w_->window, &MainWindow::closed);
    QTest::mouseClick(w_->edit("txtInputFreq"), Qt::LeftButton);
    w_->edit("txtInputFreq")->selectAll();
    QTest::keyClicks(w_->edit("txtInputFreq"), "8000");
    w_->click("cmdExit");
    QCOMPARE(closed.count(), 1);
    QVERIFY(w_->log.boxes.empty());
  }

  // The counterpart of the Exit test: a click on any ordinary button such as Options first commits
  // the field being left. 99999 is above 48000, so the click is swallowed and the focus returns.
  // No dialog handler is set, because none should open.
  void a_click_elsewhere_commits_the_field_first() {
    open(media_->raw);
    QTest::mouseClick(w_->edit("txtInputFreq"), Qt::LeftButton);
    w_->edit("txtInputFreq")->selectAll();
    QTest::keyClicks(w_->edit("txtInputFreq"), "99999");
    w_->click("cmdOptions"); // refused: the options window does not open
    QCOMPARE(w_->box_titles(), QStringList{"Input Frequency"});
    QCOMPARE(focused(), w_->control("txtInputFreq"));
  }

  void options_window_holds_the_main_window() {
    bool main_was_disabled = false;
    when_dialog_opens<QDialog>([&](QDialog* options) {
      QCOMPARE(options->windowTitle(), QStringLiteral("Wavory Options"));
      // Has to be read while the dialog is open, as the main window is enabled again afterwards.
      // The flag starts as false, so the test also fails if the dialog never appears.
      main_was_disabled = !w_->window.isEnabled();
      QTest::mouseClick(options->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
    });
    w_->click("cmdOptions");
    QVERIFY(main_was_disabled);
    QVERIFY(w_->window.isEnabled());
    // Asks the window for its own focus widget and not the application, so the result does not
    // depend on whether the window is active again yet.
    QCOMPARE(w_->window.focusWidget(), w_->control("cmdOptions"));
  }

  // The options are changed before the file is opened, because the RAW defaults are applied when a
  // file is detected. Accepting the dialog stores 22050 in the settings, and the RAW file opened
  // next shows it as its frequency.
  void options_reach_the_next_detection() {
    when_dialog_opens<QDialog>([](QDialog* options) {
      QLineEdit* frequency = options->findChild<QLineEdit*>("txtRAWUFreq");
      QTest::mouseClick(frequency, Qt::LeftButton);
      frequency->selectAll();
      QTest::keyClicks(frequency, "22050");
      QTest::mouseClick(options->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    w_->click("cmdOptions");
    QCOMPARE(w_->session.settings.raw_pcm_frequency, 22050u);
    open(media_->raw);
    QCOMPARE(w_->text("txtInputFreq"), QStringLiteral("22050"));
  }

  void screenshot() {
    // Under names a user would give them.
    const ScratchDir folder(user_home(), "Movies");
    const std::string movie = folder.file("intro.zms");
    // A copy is used so that the shared media keeps its own name and place. copy_file returns
    // false if nothing was copied.
    QVERIFY(std::filesystem::copy_file(media_->zms_two_streams, movie));
    open(movie);
    name_output(folder.file("intro_music.wuk"));
    save_screenshot(&w_->window, "wavory_main");
  }
};

KELMUX_QTEST_MAIN(MainWindowTest)
#include "main_window_qtest.moc"
