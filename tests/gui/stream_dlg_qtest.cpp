// The Stream Setting dialog driven like a user: what it shows, the order of
// its controls, the checks OK makes (message and focus), its arrows, and the
// Browse dialog.
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>

#include "gui/dialogs/stream_dlg.h"
#include "tests/gui/dialog_test_support.h"
#include "tests/support/qt_test_main.h"

namespace {

// The refusal of Auto for a DUV or data stream says what is needed.
const QString kRateNeeded =
    "Invalid Bit Rate\nA DUV or data stream needs a bit rate: Auto cannot be used for it.";

// The minimum packet size comes before the maximum in this struct, the reverse of the dialog and
// of the test rows: 1024 is the minimum here and 2048 the maximum.
MuxScriptStream data_stream() {
  return MuxScriptStream{MuxStreamKind::data, 3, "/media/subtitles.dat", 1024, 2048, 100000};
}

} // namespace

// Each test builds its own dialog, from an empty entry or from data_stream(), and reads the result
// back through stream(). That must change on an accepted OK and stay as it was after a refusal or
// Cancel.
class StreamDlgTest : public QObject {
  Q_OBJECT

private slots:
  // For a fresh entry the packet sizes and the rate read Auto, while the stream number, which has
  // no Auto, reads 0.
  void newEntryShowsVideoZeroAndAuto() {
    CStreamDlg dialog(MuxScriptStream{});
    QVERIFY(show_active(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Stream Setting"));
    QCOMPARE(text_of(&dialog, ctl::kSourceFile), QString());
    auto* kind = control<QComboBox>(&dialog, ctl::kStream);
    QStringList items;
    for (int i = 0; i < kind->count(); ++i)
      items << kind->itemText(i);
    // The order of the items matters beyond their looks: okChecks() picks a kind by its index in
    // this list and expects the same number back as the stored kind.
    QCOMPARE(items, QStringList({"1:Video", "2:DUV", "3:ADPCM", "4:PCM", "5:Data"}));
    QCOMPARE(kind->currentText(), QStringLiteral("1:Video"));
    QCOMPARE(text_of(&dialog, ctl::kStreamNumber), QStringLiteral("0"));
    for (const char* field : {ctl::kMaxPacketSize, ctl::kMinPacketSize, ctl::kRate})
      QCOMPARE(text_of(&dialog, field), QStringLiteral("Auto"));
    QCOMPARE(tab_order(&dialog, control(&dialog, ctl::kSourceFile)),
             QStringList({ctl::kSourceFile, ctl::kBrowseSource, ctl::kStream, ctl::kStreamNumber,
                          ctl::kMaxPacketSize, ctl::kMinPacketSize, ctl::kRate, ctl::kOk,
                          ctl::kCancel}));
  }

  void entryShowsItsValues() {
    CStreamDlg dialog(data_stream());
    QVERIFY(show_active(&dialog));
    QCOMPARE(text_of(&dialog, ctl::kSourceFile), QStringLiteral("/media/subtitles.dat"));
    QCOMPARE(control<QComboBox>(&dialog, ctl::kStream)->currentText(), QStringLiteral("5:Data"));
    QCOMPARE(text_of(&dialog, ctl::kStreamNumber), QStringLiteral("3"));
    QCOMPARE(text_of(&dialog, ctl::kMaxPacketSize), QStringLiteral("2048"));
    QCOMPARE(text_of(&dialog, ctl::kMinPacketSize), QStringLiteral("1024"));
    QCOMPARE(text_of(&dialog, ctl::kRate), QStringLiteral("100000"));
    save_screenshot(&dialog, "kelmuxw_stream");
  }

  // Each row types source, kind, number, maximum and minimum packet size and
  // rate, presses OK and expects either the entry or a message with the focus
  // on one control.
  void okChecks_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("fields"); // number, maximum, minimum, rate
    QTest::addColumn<QString>("message");    // empty: accepted
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QList<unsigned>>("values"); // number, maximum, minimum, rate

    const QString bad_size = QStringLiteral("Enter a whole number from 0 to 65535, or Auto.");
    const QString bad_rate = QStringLiteral("Enter a whole number from 0 to 9999999, or Auto.");
    const QString bad_number = QStringLiteral("Enter a whole number from 0 to 65535.");
    const QString m2v = QStringLiteral("/media/movie.m2v");
    using V = QList<unsigned>;
    // The return type must be spelled out as a reference. A plain lambda would deduce QTestData by
    // value, and that type cannot be copied.
    auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

    // An empty field, AUTO in capitals and auto after a blank all mean Auto and are stored as 0.
    // 15 is the highest number a video stream may have, as the next row shows.
    row("video 15") << m2v << 0 << QStringList{"15", "", "AUTO", " auto"} << ""
                    << "" << V{15, 0, 0, 0};
    row("video 16") << m2v << 0 << QStringList{"16", "", "", ""} << "Invalid Stream No"
                    << ctl::kStreamNumber << V{};
    // The limit of 15 does not hold for a DUV stream. The row gives a rate because this kind is
    // refused without one.
    row("duv 16") << m2v << 1 << QStringList{"16", "", "", "30000"} << ""
                  << "" << V{16, 0, 0, 30000};
    row("number 65535") << m2v << 3 << QStringList{"65535", "", "", ""} << ""
                        << "" << V{65535, 0, 0, 0};
    // One above the field's range gets the message about the range, not the Invalid Stream No that
    // a video stream gets for 16.
    row("number 65536") << m2v << 3 << QStringList{"65536", "", "", ""} << bad_number
                        << ctl::kStreamNumber << V{};
    row("number empty") << m2v << 3 << QStringList{"", "", "", ""} << bad_number
                        << ctl::kStreamNumber << V{};
    row("number Auto") << m2v << 3 << QStringList{"Auto", "", "", ""} << bad_number
                       << ctl::kStreamNumber << V{};
    // The fields are in the order number, maximum, minimum, rate, so the minimum here is 100 and
    // the maximum 2000. The rows with 128 and 127 mark the lower limit of the minimum: 128 passes,
    // also when the maximum is equal to it, and 127 does not.
    row("packets 100 2000") << m2v << 0 << QStringList{"0", "2000", "100", ""}
                            << "Invalid Packet Size" << ctl::kMinPacketSize << V{};
    row("packets 128 128") << m2v << 0 << QStringList{"0", "128", "128", ""} << ""
                           << "" << V{0, 128, 128, 0};
    row("packets 127 2048") << m2v << 0 << QStringList{"0", "2048", "127", ""}
                            << "Invalid Packet Size" << ctl::kMinPacketSize << V{};
    row("packets min above max") << m2v << 0 << QStringList{"0", "1024", "2048", ""}
                                 << "Invalid Packet Size" << ctl::kMinPacketSize << V{};
    // Auto as the minimum does not go with a fixed maximum, although Auto for both is accepted, as
    // in the row for video 15.
    row("packets Auto 2048") << m2v << 0 << QStringList{"0", "2048", "Auto", ""}
                             << "Invalid Packet Size" << ctl::kMinPacketSize << V{};
    row("packet size 65536") << m2v << 0 << QStringList{"0", "65536", "", ""} << bad_size
                             << ctl::kMaxPacketSize << V{};
    // Letters can be typed here, unlike in the sampling-rate field of the Raw PCM dialog, since
    // Auto is itself a word. Stray ones must therefore be caught on OK.
    row("packet size 12k") << m2v << 0 << QStringList{"0", "", "12k", ""} << bad_size
                           << ctl::kMinPacketSize << V{};
    // Data and DUV streams need a rate, and both the word Auto and an empty field count as having
    // none. ADPCM accepts Auto and stores 0.
    row("data rate Auto") << m2v << 4 << QStringList{"0", "", "", "auto"} << kRateNeeded
                          << ctl::kRate << V{};
    row("data rate 100000") << m2v << 4 << QStringList{"0", "", "", "100000"} << ""
                            << "" << V{0, 0, 0, 100000};
    row("duv rate empty") << m2v << 1 << QStringList{"0", "", "", ""} << kRateNeeded << ctl::kRate
                          << V{};
    row("adpcm rate Auto") << m2v << 2 << QStringList{"0", "", "", "Auto"} << ""
                           << "" << V{0, 0, 0, 0};
    row("rate 9999999") << m2v << 4 << QStringList{"0", "", "", "9999999"} << ""
                        << "" << V{0, 0, 0, 9999999};
    row("rate 10000000") << m2v << 4 << QStringList{"0", "", "", "10000000"} << bad_rate
                         << ctl::kRate << V{};
    row("rate negative") << m2v << 4 << QStringList{"0", "", "", "-1"} << bad_rate << ctl::kRate
                         << V{};
    // Two things are wrong in this row: the source is empty and 16 is too high for video. The
    // message about the source shows that it is checked before the limit on the stream number.
    row("source empty") << "" << 0 << QStringList{"16", "", "", ""} << "Invalid Source File"
                        << ctl::kSourceFile << V{};
    row("source with a double quote") << "/media/a\"b.m2v" << 0 << QStringList{"0", "", "", ""}
                                      << "Invalid Source File" << ctl::kSourceFile << V{};
    // The leading blank and the hash must come back unchanged, as okChecks() compares the stored
    // input with the typed text exactly.
    row("source with blanks and a hash")
        << " /media/my #1 clip.m2v" << 0 << QStringList{"0", "", "", ""} << ""
        << "" << V{0, 0, 0, 0};
    // A number that cannot be read is reported ahead of the empty source. Together with the row
    // for the empty source this fixes the order of the checks: first the text of the number, then
    // the source, then the limit for the kind.
    row("bad number before source")
        << "" << 0 << QStringList{"x", "", "", ""} << bad_number << ctl::kStreamNumber << V{};
  }
  void okChecks() {
    QFETCH(QString, source);
    QFETCH(int, kind);
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QList<unsigned>, values);

    CStreamDlg dialog(MuxScriptStream{});
    QVERIFY(show_active(&dialog));
    fill_stream_dialog(&dialog, {source, kind, fields[0], fields[1], fields[2], fields[3]});
    // Makes sure the kind was really chosen, since the limits that OK applies depend on it.
    QCOMPARE(control<QComboBox>(&dialog, ctl::kStream)->currentIndex(), kind);

    MessageRecorder boxes;
    click(&dialog, ctl::kOk);
    if (!message.isEmpty()) {
      expect_refusal(&dialog, boxes, message, focus);
      // A refusal must store nothing, not even a source that is fine in itself: the entry still
      // has the empty input it started with.
      QCOMPARE(dialog.stream().input, std::string());
      return;
    }
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const MuxScriptStream& s = dialog.stream();
    QCOMPARE(QString::fromStdString(s.input), source);
    // The list index and the enum value have to agree, so a new kind needs the same place in both.
    // The number in the label is one higher: 5:Data has index 4.
    QCOMPARE(int(s.kind), kind);
    // The outer parentheses keep the macro from splitting the braced list at its commas. The
    // maximum goes before the minimum to match the column.
    QCOMPARE((QList<unsigned>{s.number, s.max_packet_size, s.min_packet_size, s.rate}), values);
  }

  // A pasted line break would end the input line of the mux file.
  void pastedLineBreakIsRefused() {
    CStreamDlg dialog(MuxScriptStream{});
    QVERIFY(show_active(&dialog));
    QGuiApplication::clipboard()->setText(QStringLiteral("/media/a\nb.m2v"));
    auto* source = control(&dialog, ctl::kSourceFile);
    QTest::keyClick(source, Qt::Key_V, Qt::ControlModifier);
    // The break has to arrive in the field in the first place, or the refusal below would prove
    // nothing about it.
    QCOMPARE(text_of(&dialog, ctl::kSourceFile), QStringLiteral("/media/a\nb.m2v"));
    MessageRecorder boxes;
    click(&dialog, ctl::kOk);
    expect_refusal(&dialog, boxes, "Invalid Source File", ctl::kSourceFile);
  }

  void cancelKeepsTheEntry() {
    CStreamDlg dialog(data_stream());
    QVERIFY(show_active(&dialog));
    type_into(control(&dialog, ctl::kStreamNumber), "7");
    click(&dialog, ctl::kCancel);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.stream().number, 3u);
  }

  // The stream number moves by 1 and stops at 0 and 65535. Packet sizes and the rate move by 1000,
  // with Auto in the place of 0: Auto goes up to 1000, and 1000 goes down to Auto. At the top the
  // step is cut short, so 65000 gives 65535 and 9999000 gives 9999999.
  void arrows_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("after");
    QTest::newRow("number steps by one") << ctl::kStreamNumber << "0" << int(Qt::Key_Up) << "1";
    QTest::newRow("number stays at 65535")
        << ctl::kStreamNumber << "65535" << int(Qt::Key_Up) << "65535";
    QTest::newRow("number stays at 0") << ctl::kStreamNumber << "0" << int(Qt::Key_Down) << "0";
    QTest::newRow("Auto up") << ctl::kMaxPacketSize << "Auto" << int(Qt::Key_Up) << "1000";
    QTest::newRow("down to Auto") << ctl::kMinPacketSize << "1000" << int(Qt::Key_Down) << "Auto";
    QTest::newRow("size top") << ctl::kMaxPacketSize << "65000" << int(Qt::Key_Up) << "65535";
    QTest::newRow("rate top") << ctl::kRate << "9999000" << int(Qt::Key_Up) << "9999999";
  }
  void arrows() {
    QFETCH(QString, field);
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, after);
    CStreamDlg dialog(MuxScriptStream{});
    QVERIFY(show_active(&dialog));
    // The temporary byte array lives until the end of the whole statement, so the pointer is valid
    // during the call but must not be kept.
    auto* widget = control(&dialog, field.toUtf8().constData());
    type_into(widget, start);
    QTest::keyClick(widget, Qt::Key(key));
    QCOMPARE(widget->property("text").toString(), after);
  }

  // The file is left empty, as just its name is used, but it must exist because the file dialog
  // accepts existing files alone.
  void browseFillsTheSource() {
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.duv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    CStreamDlg dialog(MuxScriptStream{});
    QVERIFY(show_active(&dialog));
    // old.duv is never created. Its folder is what counts, since Browse is expected to open there.
    type_into(control(&dialog, ctl::kSourceFile), dir.filePath("old.duv"));
    click(&dialog, ctl::kBrowseSource);
    // The test goes on while the file dialog is open, so Browse must show it without blocking
    // until it is closed.
    QFileDialog* files = open_dialog<QFileDialog>(&dialog);
    QVERIFY(files != nullptr);
    QCOMPARE(files->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(files->nameFilters(),
             QStringList({"MPEG2 Video File (*.m2v)", "DUV File (*.duv)", "HEK File (*.ads)",
                          "Data File (*.dat)", "All File (*)"}));
    QCOMPARE(files->directory().path(), dir.path()); // the folder of the source shown
    choose_in_file_dialog(files, "clip.duv");
    // The file dialog may close a little later, so this keeps running the event loop until it has
    // gone before the source is read.
    QTRY_VERIFY(!files->isVisible());
    QCOMPARE(text_of(&dialog, ctl::kSourceFile), path);
    QVERIFY(dialog.isVisible());
  }
};

KELMUX_QTEST_MAIN(StreamDlgTest)
#include "stream_dlg_qtest.moc"
