// The Program Stream Setting dialog driven like a user: its pack fields and
// their checks, the stream list with Add, Edit and Delete through the Stream
// Setting dialog, the list checks, and the save dialog of "new" mode.
#include <QHeaderView>
#include <QMessageBox>
#include <QScrollBar>
#include <QTreeWidget>

#include "gui/dialogs/program_stream_dlg.h"
#include "tests/gui/dialog_test_support.h"
#include "tests/support/qt_test_main.h"

namespace {

using Mode = CProgramStreamDlg::Mode;

// The zeros stand for Auto: pack sizes and rate are value-initialised, and a stream rate of 0
// shows as "Auto" in the list. The one stream lets OK get past the list check in tests that are
// about something else.
MuxScript one_video_script() {
  MuxScript script{};
  script.streams.push_back(MuxScriptStream{MuxStreamKind::video, 0, "/media/movie.m2v", 0, 0, 0});
  return script;
}

// The list is flat, so a stream's place among the top-level items is its row number, which the
// helpers below and the tests count from 0.
QTreeWidget* stream_list(const QWidget* dialog) {
  return control<QTreeWidget>(dialog, ctl::kStreamList);
}

// Takes the text of all columns of a row, so one comparison covers kind, number, file and bit rate
// as well as the order of the streams.
QList<QStringList> rows(const QWidget* dialog) {
  QList<QStringList> list;
  QTreeWidget* tree = stream_list(dialog);
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QStringList texts;
    for (int column = 0; column < tree->columnCount(); ++column)
      texts << tree->topLevelItem(i)->text(column);
    list << texts;
  }
  return list;
}

// The rows selected, by number.
QList<int> selected_rows(const QWidget* dialog) {
  // An empty list means no selection. Comparing with {1} therefore also proves that no second row
  // is selected.
  QList<int> list;
  QTreeWidget* tree = stream_list(dialog);
  for (QTreeWidgetItem* item : tree->selectedItems())
    list << tree->indexOfTopLevelItem(item);
  return list;
}

bool enabled(const QWidget* dialog, const char* name) { return control(dialog, name)->isEnabled(); }

// Selects by a real click, so the dialog reacts as it does to a user. The view takes its mouse
// events on the viewport, and visualItemRect() is in viewport coordinates, so the two fit
// together. The dialog must be shown and the row scrolled into view, or the click misses it.
void select_row(QWidget* dialog, int row) {
  QTreeWidget* tree = stream_list(dialog);
  const QRect rect = tree->visualItemRect(tree->topLevelItem(row));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
}

// Answers the next message box a Qt dialog opens by itself with button.
void answer_next_box(QMessageBox::StandardButton button, QString* text) {
  // Call this before the action that opens the box: the box runs its own event loop, so that
  // action does not return until the box is answered. The timer fires inside that loop. The text
  // pointer must stay valid until then.
  QTimer::singleShot(0, [button, text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // With no message box open, the text stays as it was, so a caller that passes an empty string
    // sees its check of the question fail.
    if (box == nullptr)
      return;
    *text = box->text();
    // The click comes last because it ends the box; the text has to be read before it.
    QTest::mouseClick(box->button(button), Qt::LeftButton);
  });
}

} // namespace

// Lets QList<StreamTyping> be a test data column in streamChecks. The macro specialises a Qt
// template, so it must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(StreamTyping)

class ProgramStreamDlgTest : public QObject {
  Q_OBJECT

private slots:
  // An empty script holds 0 for both pack sizes and the rate, and all three fields must show that
  // as "Auto".
  void opensEmptyWithAuto() {
    CProgramStreamDlg dialog(MuxScript{}, Mode::new_file);
    QVERIFY(show_active(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Program Stream Setting"));
    for (const char* field : {ctl::kMaxPackSize, ctl::kMinPackSize, ctl::kRate})
      QCOMPARE(text_of(&dialog, field), QStringLiteral("Auto"));
    QTreeWidget* list = stream_list(&dialog);
    QCOMPARE(list->topLevelItemCount(), 0);
    QStringList titles;
    for (int i = 0; i < list->columnCount(); ++i)
      titles << list->headerItem()->text(i);
    QCOMPARE(titles, QStringList({"Stream", "ID", "File", "Bit Rate"}));
    QVERIFY(!enabled(&dialog, ctl::kEdit));
    QVERIFY(!enabled(&dialog, ctl::kDeleteStream));
    // Edit and Delete are missing from the expected order because they are disabled while no row
    // is selected.
    QCOMPARE(tab_order(&dialog, control(&dialog, ctl::kMaxPackSize)),
             QStringList({ctl::kMaxPackSize, ctl::kMinPackSize, ctl::kRate, ctl::kStreamList,
                          ctl::kAddStream, ctl::kOk, ctl::kCancel}));
  }

  // The three streams differ in kind, and only the data stream has a rate: its 9000 is shown as a
  // number, while the 0 of the other two reads "Auto".
  void opensWithTheScript() {
    MuxScript script = one_video_script();
    script.max_pack_size = 8192;
    script.min_pack_size = 2048;
    script.rate = 250000;
    script.streams.push_back(MuxScriptStream{MuxStreamKind::adpcm, 1, "/media/music.ads", 0, 0, 0});
    script.streams.push_back(
        MuxScriptStream{MuxStreamKind::data, 7, "/media/subtitles.dat", 0, 0, 9000});
    CProgramStreamDlg dialog(script, Mode::edit);
    QVERIFY(show_active(&dialog));
    QCOMPARE(text_of(&dialog, ctl::kMaxPackSize), QStringLiteral("8192"));
    QCOMPARE(text_of(&dialog, ctl::kMinPackSize), QStringLiteral("2048"));
    QCOMPARE(text_of(&dialog, ctl::kRate), QStringLiteral("250000"));
    QCOMPARE(rows(&dialog), (QList<QStringList>{{"Video", "0", "/media/movie.m2v", "Auto"},
                                                {"ADPCM", "1", "/media/music.ads", "Auto"},
                                                {"Data", "7", "/media/subtitles.dat", "9000"}}));
    // Opening a script with streams selects none of them, so Edit and Delete have nothing to act
    // on until the user picks a row.
    QCOMPARE(selected_rows(&dialog), QList<int>());
    QVERIFY(!enabled(&dialog, ctl::kEdit));

    // Choosing a row enables Edit and Delete.
    select_row(&dialog, 1);
    QCOMPARE(selected_rows(&dialog), QList<int>{1});
    QVERIFY(enabled(&dialog, ctl::kEdit));
    QVERIFY(enabled(&dialog, ctl::kDeleteStream));
    save_screenshot(&dialog, "kelmuxw_program_stream");
  }

  // Each row types maximum pack size, minimum pack size and rate into a
  // dialog on a script with one stream and presses OK.
  void packFields_data() {
    QTest::addColumn<QStringList>("typed");       // maximum, minimum, rate
    QTest::addColumn<QString>("message");         // empty: accepted
    QTest::addColumn<QString>("focus");           //
    QTest::addColumn<QList<unsigned>>("values");  // maximum, minimum, rate
    QTest::addColumn<QStringList>("shown_again"); // the fields on reopening
    const QString bad_size = QStringLiteral("Enter a whole number from 0 to 65535, or Auto.");
    const QString bad_rate = QStringLiteral("Enter a whole number from 0 to 9999999, or Auto.");
    const QString pack = QStringLiteral("Invalid Pack Size");
    using V = QList<unsigned>;
    // The return type is spelled out so that the row itself comes back for the << chain; a plain
    // lambda would return by value, and QTestData cannot be copied.
    auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

    // Case and surrounding spaces do not matter, and an empty field means Auto too. All three are
    // stored as 0 and come back as "Auto".
    row("AUTO and empty") << QStringList{"AUTO", "", "  aUtO"} << ""
                          << "" << V{0, 0, 0} << QStringList{"Auto", "Auto", "Auto"};
    row("2048 2048") << QStringList{"2048", "2048", "1000000"} << ""
                     << "" << V{2048, 2048, 1000000} << QStringList{"2048", "2048", "1000000"};
    // The smallest pair accepted here; "255 255" below is refused. The leading space is dropped,
    // as reopening shows "256".
    row("256 256") << QStringList{"256", " 256", "Auto"} << ""
                   << "" << V{256, 256, 0} << QStringList{"256", "256", "Auto"};
    // The upper ends of both ranges; 65536 and 10000000 below are one past them.
    row("65535 and 9999999") << QStringList{"65535", "65535", "9999999"} << ""
                             << "" << V{65535, 65535, 9999999}
                             << QStringList{"65535", "65535", "9999999"};
    // Each number is good alone, but the minimum 4096 exceeds the maximum 2048. Faults of the pair
    // put the focus on the minimum field.
    row("min 4096 max 2048") << QStringList{"2048", "4096", ""} << pack << ctl::kMinPackSize << V{}
                             << QStringList{};
    // Auto on one side only is refused, here and in the next row with the sides exchanged: both
    // sizes are Auto or neither is.
    row("min Auto max 2048") << QStringList{"2048", "Auto", ""} << pack << ctl::kMinPackSize << V{}
                             << QStringList{};
    row("max Auto min 2048") << QStringList{"", "2048", ""} << pack << ctl::kMinPackSize << V{}
                             << QStringList{};
    // 255 lies within the 0 to 65535 of the field check, so this row gets past that and fails on
    // the pair, with the other message.
    row("255 255") << QStringList{"255", "255", ""} << pack << ctl::kMinPackSize << V{}
                   << QStringList{};
    row("max 65536") << QStringList{"65536", "2048", ""} << bad_size << ctl::kMaxPackSize << V{}
                     << QStringList{};
    // The field is refused as a whole; the 12 before the letter is not taken as the number.
    row("min 12k") << QStringList{"2048", "12k", ""} << bad_size << ctl::kMinPackSize << V{}
                   << QStringList{};
    row("rate 10000000") << QStringList{"", "", "10000000"} << bad_rate << ctl::kRate << V{}
                         << QStringList{};
    // The checks go from the maximum to the minimum and stop at the first fault, so one message
    // appears and the focus lands on the maximum.
    row("two bad fields, the first is named")
        << QStringList{"x", "y", ""} << bad_size << ctl::kMaxPackSize << V{} << QStringList{};
  }
  void packFields() {
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QList<unsigned>, values);
    QFETCH(QStringList, shown_again);

    MuxScript start = one_video_script();
    // No refused row types 4096 as its maximum, so finding 4096 in the script after a refusal
    // proves that OK stored nothing of what was typed.
    start.max_pack_size = start.min_pack_size = 4096;
    CProgramStreamDlg dialog(start, Mode::edit);
    QVERIFY(show_active(&dialog));
    type_into(control(&dialog, ctl::kMaxPackSize), typed[0]);
    type_into(control(&dialog, ctl::kMinPackSize), typed[1]);
    type_into(control(&dialog, ctl::kRate), typed[2]);
    MessageRecorder boxes;
    click(&dialog, ctl::kOk);
    if (!message.isEmpty()) {
      expect_refusal(&dialog, boxes, message, focus);
      QCOMPARE(dialog.script().max_pack_size, 4096u);
      return;
    }
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const MuxScript& script = dialog.script();
    QCOMPARE((QList<unsigned>{script.max_pack_size, script.min_pack_size, script.rate}), values);
    QCOMPARE(script.streams.size(), std::size_t{1});

    // A second dialog on the accepted script shows how the values are written back: an empty
    // field, for one, was stored as 0 and returns as "Auto".
    CProgramStreamDlg again(script, Mode::edit);
    QCOMPARE((QStringList{text_of(&again, ctl::kMaxPackSize), text_of(&again, ctl::kMinPackSize),
                          text_of(&again, ctl::kRate)}),
             shown_again);
  }

  // Each row adds streams through Add... and the Stream Setting dialog, then
  // presses OK.
  void streamChecks_data() {
    // adpcm0 and pcm0 share file and number and differ only in kind, so the rows tell a clash of
    // numbers within a kind from the same number in two kinds.
    QTest::addColumn<QList<StreamTyping>>("streams");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString ads = QStringLiteral("/media/sound.ads");
    const StreamTyping adpcm0{ads, 2, "0"};
    const StreamTyping pcm0{ads, 3, "0"};
    const StreamTyping video0{"/media/movie.m2v", 0, "0"};
    const StreamTyping data0{"/media/d.dat", 4, "0", "", "", "1000"};
    using L = QList<StreamTyping>;
    QTest::newRow("no stream") << L{} << "Add at least 1 stream" << ctl::kAddStream;
    // The PCM stream stands between the two equal ADPCM entries, so a check that compared
    // neighbours only would miss the clash.
    QTest::newRow("two ADPCM 0") << L{adpcm0, pcm0, adpcm0} << "Stream ID Duplex Error"
                                 << ctl::kStreamList;
    QTest::newRow("ADPCM 0 and PCM 0") << L{adpcm0, pcm0} << ""
                                       << "";
    QTest::newRow("video 0 twice")
        << L{video0, data0, video0} << "Stream ID Duplex Error" << ctl::kStreamList;
    QTest::newRow("video 0, data 0") << L{video0, data0} << ""
                                     << "";
    // One kind may occur more than once as long as the numbers differ.
    QTest::newRow("video 1 and 2") << L{{"/m/a.m2v", 0, "1"}, {"/m/b.m2v", 0, "2"}} << ""
                                   << "";
  }
  void streamChecks() {
    QFETCH(QList<StreamTyping>, streams);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    CProgramStreamDlg dialog(MuxScript{}, Mode::edit);
    QVERIFY(show_active(&dialog));
    for (const StreamTyping& stream : streams) {
      add_stream(&dialog, stream);
      // A failed check inside a helper returns from the helper only. Without this test the loop
      // would go on typing into a dialog in an unknown state.
      if (QTest::currentTestFailed())
        return;
    }
    // Streams with the same kind and number do enter the list; they are refused only when OK is
    // pressed.
    QCOMPARE(rows(&dialog).size(), streams.size());
    MessageRecorder boxes;
    click(&dialog, ctl::kOk);
    if (!message.isEmpty()) {
      expect_refusal(&dialog, boxes, message, focus);
      return;
    }
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.script().streams.size(), std::size_t(streams.size()));
  }

  // Both faults are present at the first OK: 4096 exceeds 2048 and the list is empty. Only the
  // pack sizes are reported; once they are mended, the second OK reaches the list check.
  void packSizesAreCheckedBeforeTheList() {
    CProgramStreamDlg dialog(MuxScript{}, Mode::edit);
    QVERIFY(show_active(&dialog));
    type_into(control(&dialog, ctl::kMaxPackSize), "2048");
    type_into(control(&dialog, ctl::kMinPackSize), "4096");
    MessageRecorder boxes;
    click(&dialog, ctl::kOk);
    type_into(control(&dialog, ctl::kMinPackSize), "2048");
    click(&dialog, ctl::kOk);
    QCOMPARE(boxes.texts(), QStringList({"Invalid Pack Size", "Add at least 1 stream"}));
  }

  void addEditAndDelete() {
    // The recorder lives through the whole test, so the empty list of texts at the end covers each
    // step, not just the last OK.
    MessageRecorder boxes;
    CProgramStreamDlg dialog(MuxScript{}, Mode::edit);
    QVERIFY(show_active(&dialog));
    add_stream(&dialog, {"/media/movie.m2v", 0, "0"});
    QCOMPARE(selected_rows(&dialog), QList<int>{0});
    add_stream(&dialog, {"/media/d.dat", 4, "3", "2048", "1024", "100000"});
    QCOMPARE(rows(&dialog), (QList<QStringList>{{"Video", "0", "/media/movie.m2v", "Auto"},
                                                {"Data", "3", "/media/d.dat", "100000"}}));
    QCOMPARE(selected_rows(&dialog), QList<int>{1});
    QVERIFY(enabled(&dialog, ctl::kEdit));
    QVERIFY(enabled(&dialog, ctl::kDeleteStream));

    // Edit opens on the selected entry; OK replaces it and keeps the row selected.
    select_row(&dialog, 0);
    QCOMPARE(selected_rows(&dialog), QList<int>{0});
    click(&dialog, ctl::kEdit);
    auto* stream = open_dialog<CStreamDlg>(&dialog);
    QVERIFY(stream != nullptr);
    QCOMPARE(text_of(stream, ctl::kSourceFile), QStringLiteral("/media/movie.m2v"));
    type_into(control(stream, ctl::kStreamNumber), "5");
    type_into(control(stream, ctl::kRate), "2000");
    click(stream, ctl::kOk);
    QCOMPARE(rows(&dialog)[0], QStringList({"Video", "5", "/media/movie.m2v", "2000"}));
    QCOMPARE(selected_rows(&dialog), QList<int>{0});

    // Cancel in the Stream Setting dialog changes nothing.
    click(&dialog, ctl::kEdit);
    stream = open_dialog<CStreamDlg>(&dialog);
    QVERIFY(stream != nullptr);
    // The 9 typed here must be lost with Cancel; the check for "5" below would catch it.
    type_into(control(stream, ctl::kStreamNumber), "9");
    click(stream, ctl::kCancel);
    click(&dialog, ctl::kAddStream);
    stream = open_dialog<CStreamDlg>(&dialog);
    QVERIFY(stream != nullptr);
    // Add starts with an empty file field even though a row is selected, so nothing of that row is
    // carried over.
    QCOMPARE(text_of(stream, ctl::kSourceFile), QString());
    click(stream, ctl::kCancel);
    QCOMPARE(rows(&dialog).size(), 2);
    QCOMPARE(rows(&dialog)[0][1], QStringLiteral("5"));

    // Delete removes the selected entry and leaves no row selected.
    click(&dialog, ctl::kDeleteStream);
    QCOMPARE(rows(&dialog), (QList<QStringList>{{"Data", "3", "/media/d.dat", "100000"}}));
    // With no row selected after a delete, the buttons go off, and a second click on Delete cannot
    // remove the next stream.
    QCOMPARE(selected_rows(&dialog), QList<int>());
    QVERIFY(!enabled(&dialog, ctl::kEdit));
    QVERIFY(!enabled(&dialog, ctl::kDeleteStream));

    click(&dialog, ctl::kOk);
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.script().streams.size(), std::size_t{1});
    const MuxScriptStream& kept = dialog.script().streams[0];
    QCOMPARE(int(kept.kind), int(MuxStreamKind::data));
    QCOMPARE(kept.number, 3u);
    // The list has no column for the packet sizes, so only the script can show that they came
    // through the dialog.
    QCOMPARE(kept.max_packet_size, 2048u);
    QCOMPARE(kept.min_packet_size, 1024u);
  }

  void addedRowIsScrolledIntoView() {
    MuxScript script{};
    // Forty rows, 0 to 39, are meant to overfill the list; the added stream becomes row 40.
    for (unsigned i = 0; i < 40; ++i)
      script.streams.push_back(MuxScriptStream{MuxStreamKind::data, i, "/media/d.dat", 0, 0, 1000});
    MessageRecorder boxes;
    CProgramStreamDlg dialog(script, Mode::edit);
    QVERIFY(show_active(&dialog));
    add_stream(&dialog, {"/media/last.m2v", 0, "0"});
    QTreeWidget* list = stream_list(&dialog);
    QCOMPARE(selected_rows(&dialog), QList<int>{40});
    const QRect last = list->visualItemRect(list->topLevelItem(40));
    // A value above 0 proves that the list did scroll. Without this check, a list tall enough for
    // all 41 rows would pass the next one by itself.
    QVERIFY(list->verticalScrollBar()->value() > 0);
    QVERIFY(last.top() >= 0 && last.bottom() < list->viewport()->height());
  }

  void newModeAsksWhereToSave() {
    QTemporaryDir dir;
    MessageRecorder boxes;
    CProgramStreamDlg dialog(MuxScript{}, Mode::new_file);
    QVERIFY(show_active(&dialog));
    type_into(control(&dialog, ctl::kMaxPackSize), "8192");
    // Both sizes are typed because a number beside Auto would be refused before the save dialog
    // opens.
    type_into(control(&dialog, ctl::kMinPackSize), "8192");
    add_stream(&dialog, {"/media/movie.m2v", 0, "0"});
    click(&dialog, ctl::kOk);
    QFileDialog* files = open_dialog<QFileDialog>(&dialog);
    QVERIFY(files != nullptr);
    QCOMPARE(files->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(files->defaultSuffix(), QStringLiteral("mux"));
    QCOMPARE(files->nameFilters(), QStringList({"Mux File (*.mux)", "All File (*)"}));

    // Cancelling the save dialog leaves this dialog open as it was.
    QTest::mouseClick(
        files->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel),
        Qt::LeftButton);
    QTRY_VERIFY(open_dialog<QFileDialog>(&dialog) == nullptr);
    QVERIFY(dialog.isVisible());
    // Rejected is also the result a dialog has before it is closed, so it is the visibility check
    // above that shows it is still open.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(text_of(&dialog, ctl::kMaxPackSize), QStringLiteral("8192"));
    QCOMPARE(rows(&dialog).size(), 1);
    QCOMPARE(dialog.path(), QString());

    // A name without extension gets ".mux".
    click(&dialog, ctl::kOk);
    files = open_dialog<QFileDialog>(&dialog);
    QVERIFY(files != nullptr);
    // Points the dialog at the temporary folder, so the bare name "movie" resolves to a known path
    // and nothing is looked up in the working directory.
    files->setDirectory(dir.path());
    choose_in_file_dialog(files, "movie");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.path(), dir.filePath("movie.mux"));
    QCOMPARE(dialog.script().max_pack_size, 8192u);
    QCOMPARE(boxes.texts(), QStringList());
  }

  void newModeAsksBeforeReplacingAFile() {
    QTemporaryDir dir;
    QFile existing(dir.filePath("old.mux"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();

    MessageRecorder boxes;
    CProgramStreamDlg dialog(one_video_script(), Mode::new_file);
    QVERIFY(show_active(&dialog));
    click(&dialog, ctl::kOk);
    QFileDialog* files = open_dialog<QFileDialog>(&dialog);
    QVERIFY(files != nullptr);
    files->setDirectory(dir.path());

    QString question;
    // Set up before the name is chosen, since choosing it opens the question and waits there for
    // the answer.
    answer_next_box(QMessageBox::No, &question);
    choose_in_file_dialog(files, "old");
    QVERIFY(question.contains("old.mux"));
    // After No the same file dialog stays open, which is why the second try below can go on using
    // the files pointer.
    QVERIFY(files->isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // Cleared so that the text of the first question cannot satisfy the check of the second.
    question.clear();
    answer_next_box(QMessageBox::Yes, &question);
    choose_in_file_dialog(files, "old");
    QVERIFY(question.contains("old.mux"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.path(), dir.filePath("old.mux"));
    // The question about replacing is the file dialog's own box and does not reach the recorder,
    // so the list stays empty although two questions were asked.
    QCOMPARE(boxes.texts(), QStringList());
  }

  void editModeClosesWithoutAskingAndCancelCloses() {
    MessageRecorder boxes;
    CProgramStreamDlg edit(one_video_script(), Mode::edit);
    QVERIFY(show_active(&edit));
    click(&edit, ctl::kOk);
    QCOMPARE(edit.result(), int(QDialog::Accepted));
    QVERIFY(open_dialog<QFileDialog>(&edit) == nullptr);
    // Edit mode leaves the path empty: only a name chosen in the save dialog fills it.
    QCOMPARE(edit.path(), QString());

    CProgramStreamDlg cancelled(one_video_script(), Mode::new_file);
    QVERIFY(show_active(&cancelled));
    click(&cancelled, ctl::kCancel);
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
    QVERIFY(!cancelled.isVisible());
    QCOMPARE(boxes.texts(), QStringList());
  }
};

// The class has Q_OBJECT and lives in a .cpp file, so the .moc file has to be included below,
// after the class is complete.
KELMUX_QTEST_MAIN(ProgramStreamDlgTest)
#include "program_stream_dlg_qtest.moc"
