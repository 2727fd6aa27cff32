// The main window driven as a user drives it: which controls each input
// format and each state leaves usable, the fields with their messages and
// the records behind them, the format and stream lists, the output derived
// from the input, the file dialogs, Options, and Process! with its outcome.
#include "player/formats/conversion.h"
#include "player/formats/detect.h"
#include "player/ui/main_window.h"
#include "tests/support/qt_test_main.h"
#include "tests/wavory/main_window_support.h"

#include <QDir>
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
                               "txtTimer",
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

// Runs the action once the modal dialog it opens is up, with that dialog.
template <typename Dialog> void when_dialog_opens(std::function<void(Dialog*)> action) {
  QTimer::singleShot(0, [action] {
    QTRY_VERIFY(qobject_cast<Dialog*>(QApplication::activeModalWidget()) != nullptr);
    action(qobject_cast<Dialog*>(QApplication::activeModalWidget()));
  });
}

} // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<WindowMedia> media_;
  std::unique_ptr<AudioSession> session_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<BoxLog> log_;

  template <typename T = QWidget> T* control(const char* name) const {
    return find_control<T>(*window_, name);
  }
  QLineEdit* edit(const char* name) const { return control<QLineEdit>(name); }
  QComboBox* list(const char* name) const { return control<QComboBox>(name); }
  QString text(const char* name) const {
    if (auto* label = qobject_cast<QLabel*>(control(name)))
      return label->text();
    return edit(name)->text();
  }
  bool locked(const char* name) const { return window_->record(name).flags & CF_LOCKED; }
  void click(const char* name) const { QTest::mouseClick(control(name), Qt::LeftButton); }
  QWidget* focused() const { return QApplication::focusWidget(); }

  void open(const std::string& path) { QVERIFY(window_->open_input(path, title_of(path))); }

  QStringList disabled_followed() const {
    QStringList names;
    for (const QString& name : kFollowed)
      if (!control(name.toLatin1().constData())->isEnabled())
        names << name;
    return names;
  }
  QStringList locked_followed() const {
    QStringList names;
    for (const QString& name : kFollowed)
      if (locked(name.toLatin1().constData()))
        names << name;
    return names;
  }

  // The output named without the dialog, as the command line names it.
  void name_output(const std::string& path) { window_->set_output_file(path, title_of(path)); }

  QStringList box_titles() const {
    QStringList titles;
    for (const BoxRequest& box : log_->boxes)
      titles << box.title;
    return titles;
  }

private slots:
  void initTestCase() { media_ = std::make_unique<WindowMedia>(); }

  void init() {
    log_ = std::make_unique<BoxLog>();
    session_ = std::make_unique<AudioSession>();
    window_ = std::make_unique<MainWindow>(*session_);
    set_main_window(window_.get());
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }

  void cleanup() {
    window_.reset();
    session_.reset();
    set_main_window(nullptr);
    log_.reset();
  }

  void starts_with_only_open_options_and_exit() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("Wavory"));
    QCOMPARE(window_->minimumSize(), window_->maximumSize()); // not resizable
    QStringList usable;
    for (const auto& record : window_->controls().records())
      if (record->window->isEnabled())
        usable << QString::fromStdString(record->name);
    QCOMPARE(usable,
             (QStringList{"frmInput", "txtInputFile", "cmdInputFile", "cmdOptions", "cmdExit"}));
    QCOMPARE(focused(), control("cmdInputFile"));
    QCOMPARE(text("txtTimer"), QStringLiteral("00:00"));
    QCOMPARE(control<QPushButton>("cmdOutputFile")->focusPolicy(), Qt::NoFocus);
  }

  void format_lists_carry_their_kinds() {
    QComboBox* input = list("cboInputFormat");
    QCOMPARE(input->count(), 10);
    QCOMPARE(input->itemText(2), QStringLiteral("ZMS - Qel Movie Audio Stream - Compressed ADPCM"));
    QCOMPARE(input->itemText(7), QStringLiteral("LOM - Okaro Marl Sound - Compressed ADPCM"));
    for (int i = 0; i < input->count(); ++i)
      QCOMPARE(input->itemData(i).toInt(), i);
    QComboBox* output = list("cboOutputFormat");
    QStringList texts;
    QList<int> kinds;
    for (int i = 0; i < output->count(); ++i) {
      texts << output->itemText(i);
      kinds << output->itemData(i).toInt();
    }
    QCOMPARE(kinds, (QList<int>{0, 3, 4, 7, 8, 9}));
    QCOMPARE(texts, (QStringList{"WAV - Microsoft RIFF - Uncompressed PCM",
                                 "WUK - Okaro Qel Sound - Uncompressed PCM",
                                 "WUK - Okaro Qel Sound - Compressed ADPCM",
                                 "LOM - Okaro Marl Sound - Compressed ADPCM",
                                 "RAW - Raw Sound Data - Uncompressed PCM",
                                 "RAW - Raw Sound Data - Compressed ADPCM"}));
  }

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
    const QStringList idle = {"cmdStop", "txtTimer", "cmdProcess"};
    QTest::newRow("wav") << "wav" << 0
                         << idle + no_interleave + no_offset + no_stream + no_output_interleave
                         << fixed;
    QTest::newRow("wuk stereo adpcm") << "wuk_stereo" << 4 << idle + no_offset + no_stream
                                      << fixed + QStringList{"txtInputInterleave"};
    QTest::newRow("wuk mono pcm") << "wuk_mono" << 3
                                  << idle + no_interleave + no_offset + no_stream +
                                         no_output_interleave
                                  << fixed;
    QTest::newRow("lom") << "lom" << 7
                         << idle + no_interleave + no_offset + no_stream + no_output_interleave
                         << fixed;
    QTest::newRow("zms with two streams")
        << "zms" << 4 << idle + no_offset << fixed + QStringList{"txtInputInterleave"};
    QTest::newRow("raw") << "raw" << 8 << idle + no_stream
                         << QStringList{"txtInputSamples", "txtOutputSamples"};
  }

  void each_format_leaves_its_fields_usable() {
    QFETCH(QString, file);
    QFETCH(int, output_format);
    QFETCH(QStringList, disabled);
    QFETCH(QStringList, locked);
    const std::map<QString, std::string> files = {
        {"wav", media_->wav_stereo},        {"wuk_stereo", media_->wuk_stereo_adpcm},
        {"wuk_mono", media_->wuk_mono_pcm}, {"lom", media_->lom},
        {"zms", media_->zms_two_streams},   {"raw", media_->raw}};
    open(files.at(file));
    const auto order = [](QStringList names) {
      QStringList in_order;
      for (const QString& name : kFollowed)
        if (names.contains(name))
          in_order << name;
      return in_order;
    };
    QCOMPARE(disabled_followed(), order(disabled));
    QCOMPARE(locked_followed(), order(locked));
    QCOMPARE(static_cast<int>(session_->output.format), output_format);
    QCOMPARE(list("cboOutputFormat")->currentData().toInt(), output_format);
    QCOMPARE(list("cboInputFormat")->currentData().toInt(),
             static_cast<int>(session_->input.format));
    QVERIFY(log_->boxes.empty());
  }

  void opened_file_shows_its_parameters() {
    open(media_->wuk_stereo_adpcm);
    QVERIFY(text("txtInputFile").endsWith(QStringLiteral("music.ads")) ||
            text("txtInputFile").contains(QChar(0x2026)));
    QCOMPARE(session_->input.path, media_->wuk_stereo_adpcm);
    QCOMPARE(text("txtInputFreq"), QStringLiteral("48000"));
    QCOMPARE(text("txtInputSamples"), QStringLiteral("16"));
    QCOMPARE(text("txtInputChannels"), QStringLiteral("2"));
    QCOMPARE(text("lblInputChannelsInfo"), QStringLiteral("(Stereo)"));
    QCOMPARE(text("txtInputInterleave"), QStringLiteral("20"));
    QCOMPARE(text("txtInputHSkip"), QString());
    QCOMPARE(text("txtOutputFreq"), QStringLiteral("48000"));
    QCOMPARE(text("txtOutputInterleave"), QStringLiteral("20"));
    QCOMPARE(text("lblOutputChannelsInfo"), QStringLiteral("(Stereo)"));
    QCOMPARE(session_->output.path, std::string());

    open(media_->wav_mono);
    QCOMPARE(text("txtInputFreq"), QStringLiteral("22050"));
    QCOMPARE(text("lblInputChannelsInfo"), QStringLiteral("(Mono)"));
    QCOMPARE(text("txtInputInterleave"), QString());
    QCOMPARE(text("txtOutputInterleave"), QString());
  }

  void refused_file_leaves_the_window_as_it_was() {
    open(media_->wav_stereo);
    QVERIFY(!window_->open_input(media_path("wavory/eight_bit.wav"), "eight_bit.wav"));
    QCOMPARE(log_->take_texts(),
             QStringList{"Invalid WAV format.\n\nThis utility only accepts 16bit audio files."});
    QCOMPARE(session_->input.path, media_->wav_stereo);
    QCOMPARE(text("txtInputFreq"), QStringLiteral("11025"));
  }

  void frequency_out_of_range_keeps_the_focus_and_the_value() {
    open(media_->raw);
    type_and_tab(edit("txtInputFreq"), "8000");
    QCOMPARE(log_->boxes.size(), std::size_t{1});
    QCOMPARE(log_->boxes[0].title, QStringLiteral("Input Frequency"));
    QCOMPARE(log_->boxes[0].text, QStringLiteral("Value must be between 11025 and 48000."));
    QCOMPARE(log_->boxes[0].owner, control("txtInputFreq"));
    QCOMPARE(focused(), control("txtInputFreq"));
    QCOMPARE(session_->input.sample_rate, 8000u);
    log_->boxes.clear();
    type_and_tab(edit("txtInputFreq"), "22050");
    QVERIFY(log_->boxes.empty());
    QCOMPARE(session_->input.sample_rate, 22050u);
    QCOMPARE(focused(), control("txtInputSamples"));
  }

  void samples_field_takes_only_sixteen() {
    open(media_->raw);
    QVERIFY(locked("txtInputSamples"));
    type_and_tab(edit("txtInputSamples"), "8"); // locked: the keys are ignored
    QCOMPARE(session_->input.bits, std::uint16_t{16});
    QVERIFY(log_->boxes.empty());
    // The field's own check, should a value other than 16 reach it.
    QVERIFY(!window_->enter_field("txtInputSamples", "8"));
    QCOMPARE(box_titles(), QStringList{"Input Samples"});
    QCOMPARE(log_->take_texts(), QStringList{"Value can only be 16."});
  }

  void interleave_takes_hexadecimal_digits_and_skips_spaces() {
    open(media_->wuk_stereo_adpcm);
    QVERIFY(!locked("txtOutputInterleave"));
    type_and_tab(edit("txtOutputInterleave"), "1G");
    QCOMPARE(box_titles(), QStringList{"Output Interleave"});
    QCOMPARE(log_->take_texts(), QStringList{"This field accepts a hexadecimal value only."});
    QCOMPARE(focused(), control("txtOutputInterleave"));
    type_and_tab(edit("txtOutputInterleave"), "1 0");
    QVERIFY(log_->boxes.empty());
    QCOMPARE(session_->output.interleave, 0x10u);
    QCOMPARE(text("txtOutputInterleave"), QStringLiteral("10"));
  }

  void interleave_checks_follow_the_output_format_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("adpcm 18") << 2 << "18"
                              << "Interleave for ADPCM compression must be a multiple of 0x10.";
    QTest::newRow("adpcm 0") << 2 << "0"
                             << "Interleave for ADPCM compression must be at least 0x10.";
    QTest::newRow("pcm 3") << 1 << "3"
                           << "Interleave must be a multiple of 2 bytes.";
    QTest::newRow("raw adpcm 8") << 5 << "8"
                                 << "Interleave for ADPCM compression must be a multiple of 0x10.";
    QTest::newRow("pcm 0") << 1 << "0" << QString();
    QTest::newRow("raw pcm 6") << 4 << "6" << QString();
  }

  void interleave_checks_follow_the_output_format() {
    QFETCH(int, format);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    open(media_->wav_stereo);
    choose_item(list("cboOutputFormat"), format);
    type_and_tab(edit("txtOutputInterleave"), typed);
    if (message.isEmpty()) {
      QVERIFY(log_->boxes.empty());
      QCOMPARE(focused(), control("cmdOptions"));
      QCOMPARE(session_->output.interleave, typed.toUInt(nullptr, 16));
      return;
    }
    QCOMPARE(log_->take_texts(), QStringList{message});
    QCOMPARE(focused(), control("txtOutputInterleave"));
    QCOMPARE(session_->output.interleave, typed.toUInt(nullptr, 16)); // kept until corrected
  }

  void lom_output_is_mono_only() {
    open(media_->wav_stereo);
    choose_item(list("cboOutputFormat"), 3);
    QCOMPARE(session_->output.format, F::LomAdpcm);
    QCOMPARE(text("txtOutputChannels"), QStringLiteral("1"));
    QCOMPARE(text("lblOutputChannelsInfo"), QStringLiteral("(Mono)"));
    QVERIFY(!control("txtOutputInterleave")->isEnabled());
    type_and_tab(edit("txtOutputChannels"), "2");
    QCOMPARE(box_titles(), QStringList{"Error"});
    QCOMPARE(log_->take_texts(), QStringList{"The LOM format is limited to Mono only."});
    QCOMPARE(focused(), control("txtOutputChannels"));
    type_and_tab(edit("txtOutputChannels"), "1");
    QVERIFY(log_->boxes.empty());
    // Leaving LOM with a stereo input gives the output its two channels back.
    choose_item(list("cboOutputFormat"), 1);
    QCOMPARE(session_->output.channels, std::uint16_t{2});
    QCOMPARE(text("lblOutputChannelsInfo"), QStringLiteral("(Stereo)"));
    QVERIFY(control("txtOutputInterleave")->isEnabled());
  }

  void output_channels_show_and_hide_the_interleave() {
    open(media_->wav_stereo);
    choose_item(list("cboOutputFormat"), 4); // RAW PCM, stereo
    QVERIFY(control("txtOutputInterleave")->isEnabled());
    type_and_tab(edit("txtOutputChannels"), "1");
    QCOMPARE(text("lblOutputChannelsInfo"), QStringLiteral("(Mono)"));
    QVERIFY(!control("txtOutputInterleave")->isEnabled());
    QVERIFY(!control("lblOutputInterleave")->isEnabled());
    QCOMPARE(text("txtOutputInterleave"), QString());
    type_and_tab(edit("txtOutputChannels"), "2");
    QVERIFY(control("txtOutputInterleave")->isEnabled());
    QVERIFY(!locked("txtOutputInterleave")); // RAW: the user sets it
    choose_item(list("cboOutputFormat"), 1); // WUK PCM
    type_and_tab(edit("txtOutputChannels"), "2");
    QVERIFY(locked("txtOutputInterleave"));
    QVERIFY(log_->boxes.empty());
  }

  void switching_to_adpcm_keeps_whole_blocks() {
    open(media_->wav_stereo);
    choose_item(list("cboOutputFormat"), 1); // WUK PCM
    type_and_tab(edit("txtOutputInterleave"), "208");
    choose_item(list("cboOutputFormat"), 2); // WUK ADPCM
    QCOMPARE(session_->output.interleave, 0x200u);
    QCOMPARE(text("txtOutputInterleave"), QStringLiteral("200"));
    choose_item(list("cboOutputFormat"), 4); // RAW PCM
    type_and_tab(edit("txtOutputInterleave"), "6");
    choose_item(list("cboOutputFormat"), 5); // RAW ADPCM
    QCOMPARE(text("txtOutputInterleave"), QStringLiteral("10"));
    QVERIFY(log_->boxes.empty());
  }

  void raw_input_takes_only_raw_formats() {
    open(media_->raw);
    QCOMPARE(session_->input.format, F::RawPcm);
    type_and_tab(edit("txtInputInterleave"), "18");
    choose_item(list("cboInputFormat"), 0); // WAV
    QCOMPARE(log_->take_texts(),
             QStringList{"File format is unknown - only RAW options are available."});
    QCOMPARE(list("cboInputFormat")->currentIndex(), 8);
    QCOMPARE(session_->input.format, F::RawPcm);
    choose_item(list("cboInputFormat"), 9);
    QCOMPARE(session_->input.format, F::RawAdpcm);
    QCOMPARE(session_->input.interleave, 0x10u); // whole ADPCM blocks
    QCOMPARE(text("txtInputInterleave"), QStringLiteral("10"));
    QVERIFY(log_->boxes.empty());
  }

  void locked_format_list_keeps_its_format() {
    open(media_->wav_stereo);
    choose_item(list("cboInputFormat"), 8);
    QCOMPARE(list("cboInputFormat")->currentIndex(), 0);
    QCOMPARE(session_->input.format, F::WavPcm);
    QVERIFY(log_->boxes.empty());
  }

  void raw_channels_and_offset_change_the_input() {
    open(media_->raw);
    const std::uint64_t size = session_->input.file_size;
    type_and_tab(edit("txtInputChannels"), "1");
    QCOMPARE(text("lblInputChannelsInfo"), QStringLiteral("(Mono)"));
    QVERIFY(!control("txtInputInterleave")->isEnabled());
    type_and_tab(edit("txtInputChannels"), "2");
    QVERIFY(control("txtInputInterleave")->isEnabled());
    QVERIFY(!locked("txtInputInterleave"));
    type_and_tab(edit("txtInputHSkip"), "2C");
    QCOMPARE(session_->input.data_offset, 0x2Cu);
    QCOMPARE(session_->input.data_length, size - 0x2C);
    QVERIFY(log_->boxes.empty());
  }

  void second_zms_stream_shows_its_parameters() {
    open(media_->zms_two_streams);
    QComboBox* streams = list("cboInputStream");
    QCOMPARE(streams->count(), 2);
    QCOMPARE(streams->itemText(0), QStringLiteral("00"));
    QCOMPARE(streams->itemText(1), QStringLiteral("01"));
    QCOMPARE(session_->input.format, F::ZmsAdpcm);
    QCOMPARE(text("txtInputFreq"), QStringLiteral("22050"));
    QCOMPARE(text("txtInputChannels"), QStringLiteral("2"));
    // The list is not refilled: the item chosen is the same object's.
    QSignalSpy refilled(streams->model(), &QAbstractItemModel::rowsRemoved);
    choose_item(streams, 1);
    QCOMPARE(refilled.count(), 0);
    QCOMPARE(streams->count(), 2);
    QCOMPARE(streams->currentIndex(), 1);
    QCOMPARE(session_->streams.selected, std::uint16_t{1});
    QCOMPARE(session_->input.format, F::ZmsPcm);
    QCOMPARE(text("txtInputFreq"), QStringLiteral("44100"));
    QCOMPARE(text("txtInputChannels"), QStringLiteral("1"));
    QCOMPARE(text("lblInputChannelsInfo"), QStringLiteral("(Mono)"));
    QVERIFY(!control("txtInputInterleave")->isEnabled());
    QVERIFY(control("cboInputStream")->isEnabled());
    QCOMPARE(session_->output.format, F::WukPcm);
    QCOMPARE(text("txtOutputFreq"), QStringLiteral("44100"));
    QVERIFY(log_->boxes.empty());
  }

  void open_dialog_offers_its_filters() {
    when_dialog_opens<QFileDialog>([this](QFileDialog* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Open input audio file"));
      QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
      QCOMPARE(dialog->nameFilters(),
               (QStringList{"Common Audio Extensions (*.wav *.zms *.ads *.wuk *.lom *.vas *.xa2 "
                            "*.raw *.pcm *.adpcm)",
                            "All Files (*)"}));
      QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("All Files (*)"));
      dialog->selectFile(QString::fromStdString(media_->lom));
      static_cast<QDialog*>(dialog)->accept(); // as the Open or Save button does
    });
    click("cmdInputFile");
    QCOMPARE(session_->input.path, media_->lom);
    QCOMPARE(session_->input.format, F::LomAdpcm);
    QCOMPARE(text("txtInputFreq"), QStringLiteral("32000"));
  }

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
    choose_item(list("cboOutputFormat"), format);
    when_dialog_opens<QFileDialog>([&](QFileDialog* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Save As output audio file"));
      QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
      QCOMPARE(dialog->nameFilters(),
               (QStringList{"Microsoft WAV Files (*.wav)", "Okaro Sound Files (*.wuk)",
                            "LOM Files (*.lom)", "Raw Sound Files (*.raw)", "All Files (*)"}));
      QCOMPARE(dialog->selectedNameFilter(), filter);
      QCOMPARE(dialog->defaultSuffix(), suffix);
      QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
      dialog->selectFile(QString::fromStdString(dir.file("named")));
      static_cast<QDialog*>(dialog)->accept(); // as the Open or Save button does
    });
    click("cmdOutputFile");
    QCOMPARE(session_->output.path, dir.file("named." + suffix.toStdString()));
    QCOMPARE(session_->output.title, "named." + suffix.toStdString());
    QVERIFY(control("cmdProcess")->isEnabled());
  }

  void process_writes_what_the_library_writes() {
    ScratchDir dir;
    open(media_->wav_stereo);
    choose_item(list("cboOutputFormat"), 2); // WUK ADPCM
    type_and_tab(edit("txtOutputFreq"), "22050");
    name_output(dir.file("window.wuk"));
    click("cmdProcess");
    QCOMPARE(log_->boxes.size(), std::size_t{1});
    QCOMPARE(log_->boxes[0].title, QString());
    QCOMPARE(log_->boxes[0].text, QStringLiteral("File conversion complete!"));
    QCOMPARE(log_->boxes[0].icon, QMessageBox::Information);
    QVERIFY(window_->isVisible());

    // The same conversion straight through the library.
    AudioSession library;
    QVERIFY(detect_input_file(library, media_->wav_stereo, "sox_11025_2.wav"));
    library.output = library.input;
    library.output.format = F::WukAdpcm;
    library.output.sample_rate = 22050;
    library.output.interleave = 0x10;
    library.output.path = dir.file("library.wuk");
    QVERIFY(convert_file(library));
    const Bytes written = read_bytes(dir.file("window.wuk"));
    QVERIFY(written.size() > 40);
    QVERIFY(written == read_bytes(dir.file("library.wuk")));
  }

  void failed_conversion_is_not_called_complete() {
    ScratchDir dir;
    open(media_->wav_stereo);
    name_output(dir.file("missing/out.wav"));
    click("cmdProcess");
    QCOMPARE(log_->take_texts(),
             QStringList{"Unable to open output file.\n\nReason:\nNo such file or directory"});
  }

  void process_refuses_an_invalid_field() {
    ScratchDir dir;
    open(media_->wav_stereo);
    choose_item(list("cboOutputFormat"), 2); // WUK ADPCM
    name_output(dir.file("out.wuk"));
    // A value no typing could leave behind: the field's own check refuses it.
    session_->output.interleave = 0x18;
    click("cmdProcess");
    QCOMPARE(log_->take_texts(),
             QStringList{"Interleave for ADPCM compression must be a multiple of 0x10."});
    QCOMPARE(focused(), control("txtOutputInterleave"));
    QVERIFY(!file_exists(dir.file("out.wuk")));
  }

  void convert_and_exit_closes_with_the_outcome() {
    ScratchDir dir;
    open(media_->wav_mono);
    window_->set_convert_and_exit(true);
    QSignalSpy closed(window_.get(), &MainWindow::closed);
    name_output(dir.file("out.wav"));
    click("cmdProcess");
    QCOMPARE(closed.count(), 1);
    QCOMPARE(window_->exit_status(), 0);
    QVERIFY(!window_->isVisible());
    QVERIFY(log_->boxes.empty());

    window_->show();
    name_output(dir.file("missing/out.wav"));
    click("cmdProcess");
    QCOMPARE(closed.count(), 2);
    QCOMPARE(window_->exit_status(), 255);
    QCOMPARE(log_->boxes.size(), std::size_t{1}); // the failure, never "complete"
  }

  void exit_with_an_invalid_field_closes_silently() {
    open(media_->raw);
    QSignalSpy closed(window_.get(), &MainWindow::closed);
    QTest::mouseClick(edit("txtInputFreq"), Qt::LeftButton);
    edit("txtInputFreq")->selectAll();
    QTest::keyClicks(edit("txtInputFreq"), "8000");
    click("cmdExit");
    QCOMPARE(closed.count(), 1);
    QVERIFY(log_->boxes.empty());
  }

  void a_click_elsewhere_commits_the_field_first() {
    open(media_->raw);
    QTest::mouseClick(edit("txtInputFreq"), Qt::LeftButton);
    edit("txtInputFreq")->selectAll();
    QTest::keyClicks(edit("txtInputFreq"), "99999");
    click("cmdOptions"); // refused: the options window does not open
    QCOMPARE(box_titles(), QStringList{"Input Frequency"});
    QCOMPARE(focused(), control("txtInputFreq"));
  }

  void options_window_holds_the_main_window() {
    bool main_was_disabled = false;
    when_dialog_opens<QDialog>([&](QDialog* options) {
      QCOMPARE(options->windowTitle(), QStringLiteral("Wavory Options"));
      main_was_disabled = !window_->isEnabled();
      QTest::mouseClick(options->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
    });
    click("cmdOptions");
    QVERIFY(main_was_disabled);
    QVERIFY(window_->isEnabled());
    QCOMPARE(window_->focusWidget(), control("cmdOptions"));
  }

  void options_reach_the_next_detection() {
    when_dialog_opens<QDialog>([](QDialog* options) {
      QLineEdit* frequency = options->findChild<QLineEdit*>("txtRAWUFreq");
      QTest::mouseClick(frequency, Qt::LeftButton);
      frequency->selectAll();
      QTest::keyClicks(frequency, "22050");
      QTest::mouseClick(options->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    click("cmdOptions");
    QCOMPARE(session_->settings.raw_pcm_frequency, 22050u);
    open(media_->raw);
    QCOMPARE(text("txtInputFreq"), QStringLiteral("22050"));
  }

  void screenshot() {
    // Under names a user would give them.
    const QString folder = QDir::tempPath() + "/Movies";
    QDir().mkpath(folder);
    const std::string movie = (folder + "/intro.zms").toStdString();
    QVERIFY(std::filesystem::copy_file(media_->zms_two_streams, movie,
                                       std::filesystem::copy_options::overwrite_existing));
    open(movie);
    name_output((folder + "/intro_music.wuk").toStdString());
    save_screenshot(window_.get(), "wavory_main");
  }
};

KELMUX_QTEST_MAIN(MainWindowTest)
#include "main_window_qtest.moc"
