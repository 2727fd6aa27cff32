// The main window as people use it: every button reached by its mnemonic
// and Save As by Tab, every field named for a screen reader, file names
// shown as plain text, dropped files opened, the Open folder remembered, the
// output's name following its format and its input with a question before
// an unchosen file is replaced, a headerless input's values followed by the
// output, locked fields that look locked and pass keys on, and refusals that
// name the fault.
#include "player/formats/detect.h"
#include "player/ui/main_window.h"
#include "tests/support/qt_test_main.h"
#include "tests/wavory/main_window_support.h"

#include <QAccessible>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <map>

using F = FormatKind;

class MainWindowHabitsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<WindowMedia> media_;
  std::unique_ptr<WindowUnderTest> w_;

  void open(const std::string& path) { QVERIFY(w_->open(path)); }

  // A stereo 11025 Hz WAV file of one second under the name, in the folder.
  static std::string wav_named(const ScratchDir& dir, const std::string& name) {
    write_bytes(dir.file(name), ramp_wav(1, 11025, 2));
    return dir.file(name);
  }

  // Drops the file on the window as a file manager does.
  void drop(const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPoint at = w_->window.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w_->window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w_->window, &dropped);
  }

private slots:
  void initTestCase() { media_ = std::make_unique<WindowMedia>(); }
  void init() {
    set_recorded_answer(false);
    w_ = std::make_unique<WindowUnderTest>();
    QVERIFY(w_->show());
  }
  void cleanup() { w_.reset(); }

  // Alt and the underlined letter press the button.
  void mnemonics_press_their_buttons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::newRow("Open") << "cmdInputFile"
                          << "&Open" << int(Qt::Key_O);
    QTest::newRow("Play") << "cmdPlay"
                          << "&Play" << int(Qt::Key_P);
    QTest::newRow("Save As") << "cmdOutputFile"
                             << "Save &As" << int(Qt::Key_A);
    QTest::newRow("Process!") << "cmdProcess"
                              << "P&rocess!" << int(Qt::Key_R);
    QTest::newRow("Options") << "cmdOptions"
                             << "Op&tions" << int(Qt::Key_T);
    QTest::newRow("Exit") << "cmdExit"
                          << "E&xit" << int(Qt::Key_X);
  }
  void mnemonics_press_their_buttons() {
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(int, key);
    ScratchDir dir;
    open(media_->wav_stereo);
    w_->window.set_output_file(dir.file("out.wav"), "out.wav");
    auto* pressed = w_->control<QPushButton>(button.toLatin1().constData());
    QCOMPARE(pressed->text(), text);
    // The button's own action is not what is tested: only that it is pressed.
    pressed->disconnect(&w_->window);
    QSignalSpy clicked(pressed, &QPushButton::clicked);
    QTest::keyClick(&w_->window, Qt::Key(key), Qt::AltModifier);
    QTRY_COMPARE(clicked.count(), 1); // a mnemonic clicks as the mouse would, animated
  }

  // Every mnemonic letter of the window is used once.
  void mnemonic_letters_are_unique() {
    QStringList letters;
    for (QAbstractButton* button : w_->window.findChildren<QAbstractButton*>()) {
      const qsizetype amp = button->text().indexOf('&');
      if (amp >= 0)
        letters << button->text().mid(amp + 1, 1).toLower();
    }
    QVERIFY(letters.size() >= 8);
    QCOMPARE(QSet<QString>(letters.begin(), letters.end()).size(), letters.size());
  }

  // A keyboard user reaches Save As from the input's stream list with Tab,
  // and the output's format next.
  void save_as_follows_the_input_by_tab() {
    open(media_->zms_two_streams);
    w_->control("cboInputStream")->setFocus();
    QTest::keyClick(w_->control("cboInputStream"), Qt::Key_Tab);
    QCOMPARE(w_->window.focusWidget(), w_->control("cmdOutputFile"));
    QTest::keyClick(w_->control("cmdOutputFile"), Qt::Key_Tab);
    QCOMPARE(w_->window.focusWidget(), w_->control("cboOutputFormat"));
    QTest::keyClick(w_->control("cboOutputFormat"), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(w_->window.focusWidget(), w_->control("cmdOutputFile"));
  }

  // What a screen reader announces for each field, through the window's
  // accessibility tree.
  void fields_are_named_for_screen_readers() {
    open(media_->raw);
    const std::map<QString, QString> names = {{"txtInputFile", "Input audio file"},
                                              {"txtOutputFile", "Output audio file"},
                                              {"txtInputFreq", "Input Frequency"},
                                              {"txtInputSamples", "Input Samples"},
                                              {"txtInputChannels", "Input Channels"},
                                              {"txtInputInterleave", "Input Interleave"},
                                              {"txtInputHSkip", "Input Offset"},

                                              {"txtOutputFreq", "Output Frequency"},
                                              {"txtOutputSamples", "Output Samples"},
                                              {"txtOutputChannels", "Output Channels"},
                                              {"txtOutputInterleave", "Output Interleave"},
                                              {"sldPosition", "Position"}};
    // Every named control is found by walking the tree from the window down.
    std::map<QString, QString> found;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
      if (node == nullptr)
        return;
      if (QObject* object = node->object(); object && names.count(object->objectName()))
        found[object->objectName()] = node->text(QAccessible::Name);
      for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(&w_->window));
    for (const auto& [control, name] : names)
      QCOMPARE(found[control], name);
    // On Linux Qt announces a list by its current item and finds its name
    // through the label that names it: the stream list's label, and the
    // name each list carries.
    QAccessibleInterface* streams =
        QAccessible::queryAccessibleInterface(w_->control("cboInputStream"));
    const auto labels = streams->relations(QAccessible::Label);
    QStringList label_names;
    for (const auto& label : labels)
      label_names << label.first->text(QAccessible::Name);
    QVERIFY2(label_names.contains(QStringLiteral("Stream:")), qPrintable(label_names.join('|')));
    QCOMPARE(w_->control("cboInputStream")->accessibleName(), QStringLiteral("Input Stream"));
    QCOMPARE(w_->control("cboInputFormat")->accessibleName(), QStringLiteral("Input File Format"));
    QCOMPARE(w_->control("cboOutputFormat")->accessibleName(),
             QStringLiteral("Output File Format"));
    // The path itself is the path field's description.
    QCOMPARE(QAccessible::queryAccessibleInterface(w_->control("txtInputFile"))
                 ->text(QAccessible::Description),
             QString::fromStdString(media_->raw));
  }

  // A name that looks like markup is shown as it is; a long path keeps the
  // file's name whole and shortens its folders.
  void file_names_are_plain_text() {
    ScratchDir dir;
    // Markup without closing tags: a file's name holds no "/".
    const std::string markup = "<h1><font color=red>x<br>.wav";
    open(wav_named(dir, markup));
    auto* label = w_->control<QLabel>("txtInputFile");
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(label->text().endsWith(QString::fromStdString(markup)));

    const std::string deep = dir.file(std::string(200, 'f'));
    std::filesystem::create_directory(deep);
    write_bytes(deep + "/song.wav", ramp_wav(1, 11025, 2));
    open(deep + "/song.wav");
    QVERIFY(label->text().endsWith(QStringLiteral("/song.wav")));
    QVERIFY(label->text().contains(QChar(0x2026)));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
  }

  void dropped_file_opens() {
    drop(media_->wuk_stereo_adpcm);
    QCOMPARE(w_->session.input.path, media_->wuk_stereo_adpcm);
    QCOMPARE(w_->session.input.format, F::WukAdpcm);
    QVERIFY(w_->control("cmdPlay")->isEnabled());
  }

  // Open starts where the last file was opened, in this run and the next;
  // Save As starts in the input's folder.
  void folders_are_remembered() {
    ScratchDir first, second;
    const std::string song = wav_named(second, "song.wav");
    when_dialog_opens<QFileDialog>([&](QFileDialog* dialog) {
      dialog->selectFile(QString::fromStdString(song));
      static_cast<QDialog*>(dialog)->accept();
    });
    w_->click("cmdInputFile");
    QCOMPARE(w_->session.input.path, song);

    w_ = std::make_unique<WindowUnderTest>(); // the next run
    QVERIFY(w_->show());
    QString open_folder;
    when_dialog_opens<QFileDialog>([&](QFileDialog* dialog) {
      open_folder = dialog->directory().absolutePath();
      dialog->reject();
    });
    w_->click("cmdInputFile");
    QCOMPARE(open_folder, QString::fromStdString(second.path()));

    open(wav_named(first, "take.wav"));
    QString save_folder;
    when_dialog_opens<QFileDialog>([&](QFileDialog* dialog) {
      save_folder = dialog->directory().absolutePath();
      dialog->reject();
    });
    w_->click("cmdOutputFile");
    QCOMPARE(save_folder, QString::fromStdString(first.path()));
  }

  // The output's name follows its format and a new input; Process! asks
  // before it replaces a file the user did not choose, and No leaves it.
  void output_name_follows_and_process_asks() {
    ScratchDir dir;
    open(media_->wav_stereo);
    w_->window.set_output_file(dir.file("mix.wav"), "mix.wav");
    choose_item(w_->list("cboOutputFormat"), 2); // WUK ADPCM
    QCOMPARE(w_->session.output.path, dir.file("mix.wuk"));
    QCOMPARE(w_->text("txtOutputFile"), QString::fromStdString(dir.file("mix.wuk")));

    open(media_->lom);
    QCOMPARE(w_->session.output.format, F::LomAdpcm);
    QCOMPARE(w_->session.output.path, dir.file("silence.lom"));

    write_bytes(dir.file("silence.lom"), Bytes{'k', 'e', 'e', 'p'});
    w_->click("cmdProcess");
    QCOMPARE(w_->log.boxes.size(), std::size_t{1});
    QCOMPARE(w_->log.boxes[0].icon, QMessageBox::Warning);
    QVERIFY(w_->log.take_texts()[0].contains(QStringLiteral("already exists")));
    QCOMPARE(read_bytes(dir.file("silence.lom")), (Bytes{'k', 'e', 'e', 'p'}));

    set_recorded_answer(true);
    w_->click("cmdProcess");
    QCOMPARE(w_->log.take_texts(),
             (QStringList{QStringLiteral("%1 already exists.\nDo you want to replace it?")
                              .arg(QString::fromStdString(dir.file("silence.lom"))),
                          QStringLiteral("File conversion complete!")}));
    QCOMPARE(read_bytes(dir.file("silence.lom")).size(), std::size_t{64 + 3 * 16});
    // Chosen once, the file is not asked about again.
    w_->click("cmdProcess");
    QCOMPARE(w_->log.take_texts(), QStringList{QStringLiteral("File conversion complete!")});
  }

  // Rate, channels and interleave typed for a headerless input go to the
  // output, except a value the user changed there.
  void output_follows_a_headerless_input() {
    open(media_->raw);
    choose_item(w_->list("cboOutputFormat"), 2); // WUK ADPCM
    type_and_tab(w_->edit("txtOutputFreq"), "44100");
    type_and_tab(w_->edit("txtInputFreq"), "22050");
    type_and_tab(w_->edit("txtInputInterleave"), "400");
    QCOMPARE(w_->session.output.sample_rate, 44100u); // the user's own value stays
    QCOMPARE(w_->session.output.interleave, 0x400u);
    QCOMPARE(w_->text("txtOutputInterleave"), QStringLiteral("400"));
    type_and_tab(w_->edit("txtInputChannels"), "1");
    QCOMPARE(w_->session.output.channels, std::uint16_t{1});
    QCOMPARE(w_->text("lblOutputChannelsInfo"), QStringLiteral("(Mono)"));
    QVERIFY(!w_->control("txtOutputInterleave")->isEnabled());
    QVERIFY(w_->log.boxes.empty());
  }

  // A locked field is drawn on the window's background and lets keys through
  // (the cursor moves, mnemonics act) while its text stays as it is.
  void locked_fields_look_locked_and_pass_keys() {
    open(media_->wav_stereo);
    QLineEdit* locked = w_->edit("txtInputFreq");
    QLineEdit* open_field = w_->edit("txtOutputFreq");
    QVERIFY(w_->locked("txtInputFreq"));
    QVERIFY(locked->isReadOnly());
    QCOMPARE(locked->palette().color(QPalette::Base), locked->palette().color(QPalette::Window));
    QVERIFY(open_field->palette().color(QPalette::Base) != locked->palette().color(QPalette::Base));
    locked->setFocus();
    locked->setCursorPosition(0);
    QTest::keyClick(locked, Qt::Key_End);
    QCOMPARE(locked->cursorPosition(), locked->text().size());
    QTest::keyClicks(locked, "9");
    QCOMPARE(locked->text(), QStringLiteral("11025"));
    auto* play = w_->control<QPushButton>("cmdPlay");
    play->disconnect(&w_->window);
    QSignalSpy clicked(play, &QPushButton::clicked);
    QTest::keyClick(locked, Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(clicked.count(), 1);
  }

  void offset_past_the_end_is_refused() {
    open(media_->raw);
    const std::uint64_t size = w_->session.input.file_size;
    type_and_tab(w_->edit("txtInputHSkip"), QString::number(size, 16).toUpper());
    QCOMPARE(w_->log.boxes.size(), std::size_t{1});
    QCOMPARE(w_->log.boxes[0].text,
             QStringLiteral("Offset 0x%1 lies past the end of the file: it must be below its "
                            "size, 0x%1 bytes.")
                 .arg(QString::number(size, 16).toUpper()));
    QCOMPARE(QApplication::focusWidget(), w_->control("txtInputHSkip"));
  }

  // A scan size of 0, which the options allow, scans the whole file.
  void zms_scan_size_zero_scans_everything() {
    w_->session.settings.zms_scan_size = 0;
    open(media_->zms_two_streams);
    QCOMPARE(w_->list("cboInputStream")->count(), 2);
    QVERIFY(w_->log.boxes.empty());
  }

  void input_length_is_shown_after_open() {
    ScratchDir dir;
    write_bytes(dir.file("long.wav"), ramp_wav(83, 11025, 1));
    open(dir.file("long.wav"));
    QCOMPARE(w_->text("txtTimer"), QStringLiteral("0:00 / 1:23"));
  }
};

KELMUX_QTEST_MAIN(MainWindowHabitsTest)
#include "main_window_habits_qtest.moc"
