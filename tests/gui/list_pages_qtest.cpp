// What the four list pages share, driven on real pages: the sorted list in
// which a path may stand twice, Add with several files and the page's filter,
// drops, Delete/Clear/Start enabled states, the folder chooser, the output
// folder's failures, and the check before a batch that no two entries write
// the same output and no output replaces a listed file.
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>

#include "engine/output_path.h"
#include "gui/pages/convert/convert_page.h"
#include "gui/pages/demux/demux_page.h"
#include "gui/pages/encode/encode_page.h"
#include "gui/pages/file_dialogs.h"
#include "gui/pages/mux/mux_page.h"
#include "gui/progress/batch_hooks.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/process.h"
#include "tests/support/qt_test_main.h"

namespace fs = std::filesystem;

namespace {

// Real audio for the tests whose batch has to encode, or whose files are compared byte for byte
// afterwards. Tests that look at paths and list states alone write tiny text files instead.
const std::string kWave = std::string(KELMUX_MEDIA_DIR) + "/plain_16k_stereo.wav";

// Bare names of the entries directly in the folder, sorted because a directory iterator gives no
// fixed order. Two snapshots of an unchanged folder therefore compare equal. The folder must
// exist, or the iterator throws.
QStringList folder_names(const std::string& folder) {
  QStringList names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names << q(entry.path().filename().string());
  names.sort();
  return names;
}

bool enabled(QWidget* page, const char* name) { return control(page, name)->isEnabled(); }

// The enabled states of Delete, Clear and Start.
QString button_states(QWidget* page) {
  // One digit per button, so "011" reads as Delete disabled, Clear and Start enabled.
  QString states;
  for (const char* name : {ctl::kDelete, ctl::kClear, ctl::kStart})
    states += enabled(page, name) ? u'1' : u'0';
  return states;
}

// Clicks the centre of the row's rectangle, so that the selection comes from the list's own mouse
// handling and its signals fire as for a user. The row must exist, since its item is looked up
// without a check.
void select_row(QWidget* page, int row) {
  auto* list = control<QListWidget>(page, ctl::kFileList);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(row)).center());
}

} // namespace

// Every page here is wrapped in its own PageHarness, which feeds it drops, sets the output folder
// and Overwrite, presses Start and collects the message boxes in h.boxes. start() gives the log
// text, or a null string when the page refused before the batch ran, and the tests tell the two
// kinds of failure apart by that. Scratch folders are local to each test, so no files pass from
// one to the next.
class ListPagesTest : public QObject {
  Q_OBJECT

private slots:
  // The input is a flat list of name|pattern pairs closed by "||". In the expected form each pair
  // becomes one string with the patterns in parentheses, separated by spaces instead of
  // semicolons, and "*.*" becomes "*".
  void filtersTakeQtsForm_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("DUV Convert") << "MPEG Video File (*.m2v, *.m1v)|*.m2v;*.m1v|ZMS File "
                                    "(*.zms)|*.zms|All File (*.*)|*.*||"
                                 << QStringList{"MPEG Video File (*.m2v *.m1v)", "ZMS File (*.zms)",
                                                "All File (*)"};
    QTest::newRow("HEK Encode") << "Wave File (*.wav)|*.wav|AIFF File (*.aif, *.aiff)|*.aif;*.aiff|"
                                   "Raw File (*.raw)|*.raw|All File (*.*)|*.*||"
                                << QStringList{"Wave File (*.wav)", "AIFF File (*.aif *.aiff)",
                                               "Raw File (*.raw)", "All File (*)"};
    // The Mux page's filter lacks its closing parenthesis.
    QTest::newRow("Mux") << "Mux File (*.mux|*.mux|All File (*.*)|*.*||"
                         << QStringList{"Mux File (*.mux)", "All File (*)"};
    // A pair without a name gives no filter at all, not one with a bare pattern.
    QTest::newRow("no name") << "|*.a||" << QStringList{};
  }
  void filtersTakeQtsForm() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    // The temporary byte array lives until the end of the comparison, so the pointer passed to
    // name_filters stays valid during the call.
    QCOMPARE(name_filters(filter.toLatin1().constData()), expected);
  }

  // The order ignores case first and puts the capital before the small letter on a tie: A.wav,
  // a.wav, then B.wav, b.wav. Plain byte order would place B.wav ahead of a.wav. "a.wav" comes
  // before "a/z.wav" because '.' sorts just below '/'.
  void listStaysSortedAndKeepsTwins() {
    ScratchDir in;
    fs::create_directory(in.file("a"));
    for (const char* name : {"b.wav", "a.wav", "B.wav", "A.wav", "a/z.wav"})
      write_text(in.file(name), "x");
    PageHarness<CEncodePage> h;
    QVERIFY(h.drop({in.file("b.wav"), in.file("a.wav")}));
    // The second drop brings a.wav again and has to merge into the rows of the first one, so the
    // sorting holds across drops and the repeated path keeps both rows.
    QVERIFY(h.drop({in.file("B.wav"), in.file("a.wav"), in.file("A.wav"), in.file("a/z.wav")}));
    QCOMPARE(list_entries(h.page()),
             q(std::vector{in.file("A.wav"), in.file("a.wav"), in.file("a.wav"), in.file("a/z.wav"),
                           in.file("B.wav"), in.file("b.wav")}));
  }

  void enabledStatesFollowTheListAndItsSelection() {
    ScratchDir in;
    write_text(in.file("a.m2v"), "x");
    write_text(in.file("b.m2v"), "x");
    PageHarness<CConvertPage> h;
    QCOMPARE(button_states(h.page()), QString("000"));
    QVERIFY(h.drop({in.file("b.m2v"), in.file("a.m2v")}));
    QCOMPARE(button_states(h.page()), QString("011"));
    // Row 1 is b.m2v although it was dropped first, because the list is sorted.
    select_row(h.page(), 1);
    QCOMPARE(button_states(h.page()), QString("111"));
    click(h.page(), ctl::kDelete);
    QCOMPARE(list_entries(h.page()), QStringList{q(in.file("a.m2v"))});
    // Deleting leaves no row selected. The remaining file does not take over the selection, so
    // Delete goes back to disabled while Clear and Start stay enabled.
    QCOMPARE(button_states(h.page()), QString("011"));
    select_row(h.page(), 0);
    QCOMPARE(button_states(h.page()), QString("111"));
    click(h.page(), ctl::kClear);
    QCOMPARE(list_entries(h.page()), QStringList());
    QCOMPARE(button_states(h.page()), QString("000"));
  }

  // Files are added, folders and remote places are not; nothing is added
  // while a batch runs.
  void dropsAddFilesOnly() {
    ScratchDir scratch;
    for (const char* name : {"one.zms", "two.zms", "three.zms"})
      write_text(scratch.file(name), "x");
    fs::create_directory(scratch.file("folder"));
    PageHarness<CDemuxPage> h;
    QVERIFY(h.drop({scratch.file("one.zms"), scratch.file("two.zms"), scratch.file("three.zms")}));
    QCOMPARE(list_entries(h.page()).size(), 3);
    // One usable file is enough for the drop to be accepted. The folder is passed over and one.zms
    // is listed a second time, so the count goes from 3 to 4.
    QVERIFY(h.drop({scratch.file("folder"), scratch.file("one.zms")}));
    QCOMPARE(list_entries(h.page()).size(), 4);
    // With nothing in it that could be added, the drop itself is refused.
    QVERIFY(!h.drop({scratch.file("folder")}));
    // The event is built by hand to carry a URL that is not a local file. It keeps a pointer to
    // the mime data without owning it, so the data must be declared first and outlive the event.
    QMimeData remote;
    remote.setUrls({QUrl("https://example.com/a.zms")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h.page(), &enter);
    QVERIFY(!enter.isAccepted());
    // Marks a batch as running without processing a file. Both ways in are tried: a drop, which
    // has to be refused, and a direct add_files call, which has to change nothing. The count taken
    // after end_batch is still 4.
    begin_batch(1);
    QVERIFY(!h.drop({scratch.file("two.zms")}));
    h.page()->add_files({q(scratch.file("two.zms"))});
    end_batch();
    QCOMPARE(list_entries(h.page()).size(), 4);
  }

  void addTakesSeveralFilesWithThePagesFilter() {
    ScratchDir scratch;
    for (const char* name : {"b.aiff", "a.wav", "c.raw"})
      write_text(scratch.file(name), "x");
    PageHarness<CEncodePage> h;
    click(h.page(), ctl::kAdd);
    // The click returns while the chooser is still open, which lets the test find it and operate
    // it.
    auto* chooser = open_dialog<QFileDialog>(h.page());
    QVERIFY(chooser != nullptr);
    QCOMPARE(chooser->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(chooser->nameFilters(), QStringList({"Wave File (*.wav)", "AIFF File (*.aif *.aiff)",
                                                  "Raw File (*.raw)", "All File (*)"}));
    // The names typed below are relative, so the directory has to be set before them.
    chooser->setDirectory(q(scratch.path()));
    chooser->selectNameFilter("All File (*)");
    // Two names in the name field, as the dialog writes them when both are
    // picked in its list.
    control<QLineEdit>(chooser, "fileNameEdit")->setText("\"b.aiff\" \"a.wav\"");
    // "fileNameEdit" and "buttonBox" are object names inside Qt's own file dialog. A native
    // platform dialog would have no such child widgets.
    QTest::mouseClick(
        control<QDialogButtonBox>(chooser, "buttonBox")->button(QDialogButtonBox::Open),
        Qt::LeftButton);
    // The names were typed with b.aiff first and come out sorted. c.raw lies in the same folder
    // but was not named, so it stays out.
    QCOMPARE(list_entries(h.page()), q(std::vector{scratch.file("a.wav"), scratch.file("b.aiff")}));
  }

  void browseChoosesTheOutputFolder() {
    ScratchDir scratch;
    fs::create_directory(scratch.file("out"));
    PageHarness<CMuxPage> h;
    h.set_output(scratch.path(), false);
    click(h.page(), ctl::kBrowseFolder);
    auto* chooser = open_dialog<QFileDialog>(h.page());
    QVERIFY(chooser != nullptr);
    QCOMPARE(chooser->fileMode(), QFileDialog::Directory);
    // The chooser opens at the folder the page already shows.
    QCOMPARE(chooser->directory().absolutePath(), q(scratch.path()));
    chooser->selectFile(q(scratch.file("out")));
    // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
    // virtual, so the file dialog's own version still runs.
    static_cast<QDialog*>(chooser)->accept();
    QCOMPARE(text_of(h.page(), ctl::kOutputFolder), q(scratch.file("out")));
  }

  // A folder too long for a path is named and nothing runs; one that does
  // not exist fails on the first file with its output path.
  void outputFolderFailures() {
    ScratchDir scratch;
    fs::copy_file(kWave, scratch.file("a.wav"));
    PageHarness<CEncodePage> h;
    QVERIFY(h.drop({scratch.file("a.wav")}));
    // Two characters more than max_path_length() gives, with the first replaced by a slash to make
    // the path absolute.
    std::string long_folder(max_path_length() + 2, 'f');
    long_folder[0] = '/';
    h.set_output(long_folder, false);
    QVERIFY(h.start().isNull());
    QCOMPARE(h.boxes.texts(), QStringList{q("file name: " + long_folder + "\ninvalid parameter")});
    // The recorded boxes add up over several starts, so the first message has to go before the
    // second one is compared.
    h.boxes.calls.clear();

    const std::string missing = scratch.file("missing");
    h.set_output(missing, false);
    // The folder is named before anything runs.
    QVERIFY(h.start().isNull());
    QCOMPARE(h.boxes.texts(),
             QStringList{q("folder name: " + missing + "\nthe output folder does not exist")});
  }

  // Entries whose outputs clash are named before anything runs.
  void clashingOutputsAreRefusedBeforeAnythingRuns_data() {
    QTest::addColumn<QStringList>("made");    // in the scratch folder ("out/" the output
                                              // folder): WAV files, or "link -> target"
    QTest::addColumn<QStringList>("dropped"); // on the page, in this order
    QTest::addColumn<QString>("message");     // <s> for the scratch folder
    // The output name is cut at the first dot, not the last: take.1.wav and take.2.wav both give
    // take.ads. The message names the files in list order, although they were dropped the other
    // way round.
    QTest::newRow("first dot") << QStringList{"take.1.wav", "take.2.wav"}
                               << QStringList{"take.2.wav", "take.1.wav"}
                               << "file name: <s>/take.1.wav\nfile name: <s>/take.2.wav\n"
                                  "the two files write the same output: <s>/out/take.ads";
    // The input's folder plays no part in the output name, so equal file names from different
    // folders meet in one output.
    QTest::newRow("two folders") << QStringList{"a/song.wav", "b/song.wav"}
                                 << QStringList{"b/song.wav", "a/song.wav"}
                                 << "file name: <s>/a/song.wav\nfile name: <s>/b/song.wav\n"
                                    "the two files write the same output: <s>/out/song.ads";
    QTest::newRow("listed twice") << QStringList{"song.wav"} << QStringList{"song.wav", "song.wav"}
                                  << "file name: <s>/song.wav\nfile name: <s>/song.wav\n"
                                     "the two files write the same output: <s>/out/song.ads";
    // out/song.ads would be written back to out/song.ads. The other entry, a.wav, goes to
    // out/a.ads and clashes with nothing.
    QTest::newRow("output is the input")
        << QStringList{"a.wav", "out/song.ads"} << QStringList{"a.wav", "out/song.ads"}
        << "file name: <s>/out/song.ads\nits output would replace the file itself";
    // a.wav writes out/a.ads, which the list holds only under the name link.raw. Comparing path
    // texts would miss this, so the check has to see that both names lead to one file. The link's
    // target is made before the link.
    QTest::newRow("output is another name of a listed file")
        << QStringList{"a.wav", "out/a.ads", "link.raw -> out/a.ads"}
        << QStringList{"link.raw", "a.wav"}
        << "file name: <s>/a.wav\nfile name: <s>/link.raw\n"
           "the output of the first file would replace the second";
  }
  void clashingOutputsAreRefusedBeforeAnythingRuns() {
    QFETCH(QStringList, made);
    QFETCH(QStringList, dropped);
    QFETCH(QString, message);
    ScratchDir scratch;
    fs::create_directories(scratch.file("out"));
    for (const QString& name : made) {
      // A plain name splits into one part, "link -> target" into two.
      const QStringList link = name.split(" -> ");
      const std::string path = scratch.file(link[0].toStdString());
      fs::create_directories(fs::path(path).parent_path());
      if (link.size() == 2)
        fs::create_symlink(scratch.file(link[1].toStdString()), path);
      else
        fs::copy_file(kWave, path);
    }
    PageHarness<CEncodePage> h;
    for (const QString& name : dropped)
      QVERIFY(h.drop({scratch.file(name.toStdString())}));
    // Overwrite is on, so the refusal cannot come from the check for existing outputs.
    h.set_output(scratch.file("out"), true);
    const QStringList before = folder_names(scratch.file("out"));
    QVERIFY(h.start().isNull());
    QCOMPARE(h.boxes.texts(), QStringList{QString(message).replace("<s>", q(scratch.path()))});
    QCOMPARE(folder_names(scratch.file("out")), before);
    // Every file made, and every link read through to its target, still holds the bytes of the
    // original WAV file.
    for (const QString& name : made)
      QVERIFY(read_bytes(scratch.file(name.split(" -> ")[0].toStdString())) == read_bytes(kWave));
  }

  // On the Demux page the outputs of "1:All" are every name a stream of the
  // input could have; files that merely begin with the same name are no
  // outputs.
  void demuxOutputsOfEveryStream_data() {
    // The choice is an index in the stream box: 0 takes everything, 6 takes the one data stream
    // whose number is typed in, here 7.
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("listed"); // in the output folder, beside in/movie.zms
    QTest::addColumn<bool>("refused");
    QTest::newRow("all, a data stream") << 0 << "movie_data_7.dat" << true;
    QTest::newRow("all, a video stream") << 0 << "movie_video_15.m2v" << true;
    QTest::newRow("all, an ADPCM stream") << 0 << "movie_lom_65535.ads" << true;
    QTest::newRow("all, no stream number") << 0 << "movie_data_.dat" << false;
    // The kind in the name and the extension have to belong together: _video_ goes with .m2v,
    // while .ads belongs to _lom_.
    QTest::newRow("all, another kind's extension") << 0 << "movie_video_1.ads" << false;
    // The limit for video lies between this row and the one with 15, which counts as an output.
    QTest::newRow("all, video beyond 15") << 0 << "movie_video_16.m2v" << false;
    QTest::newRow("all, another name") << 0 << "movie_extra.zms" << false;
    QTest::newRow("data 7, the same stream") << 6 << "movie_data_7.dat" << true;
    QTest::newRow("data 7, another stream") << 6 << "movie_data_8.dat" << false;
  }
  void demuxOutputsOfEveryStream() {
    QFETCH(int, choice);
    QFETCH(QString, listed);
    QFETCH(bool, refused);
    ScratchDir scratch;
    fs::create_directories(scratch.file("in"));
    // Neither is a program stream: a batch that runs fails on its first file.
    write_text(scratch.file("in/movie.zms"), "not a program stream");
    write_text(scratch.file(listed.toStdString()), "listed");
    PageHarness<CDemuxPage> h;
    // in/movie.zms sorts ahead of every listed name, as 'i' comes before 'm', so it is the "first
    // file" of the message.
    QVERIFY(h.drop({scratch.file("in/movie.zms"), scratch.file(listed.toStdString())}));
    h.set_output(scratch.path(), true);
    choose_item(control<QComboBox>(h.page(), ctl::kStream), choice);
    // The number is typed for every row. With choice 0 it must not narrow the outputs, which is
    // why video 15 is still refused while the field says 7.
    type_into(control(h.page(), ctl::kStreamNumber), "7");
    const QString log = h.start();
    // Either way exactly one box appears. A refusal gives no log, while an accepted list runs and
    // stops on the text that is no program stream.
    QCOMPARE(log.isNull(), refused);
    QCOMPARE(h.boxes.calls.size(), std::size_t{1});
    if (refused)
      QVERIFY2(h.boxes.calls[0].text.endsWith("the output of the first file would replace the "
                                              "second"),
               qPrintable(h.boxes.calls[0].text));
    else
      QCOMPARE(h.boxes.calls[0].text,
               q("file name: " + scratch.file("in/movie.zms") + "\ninvalid program stream file"));
  }

  // Processing follows the list's order; the first failure ends the batch
  // and later files are not touched.
  void batchRunsInListOrderAndStopsAtTheFirstFailure() {
    ScratchDir in;
    ScratchDir out;
    for (const char* name : {"c.wav", "a.wav", "b.wav"})
      fs::copy_file(kWave, in.file(name));
    PageHarness<CEncodePage> h;
    QVERIFY(h.drop({in.file("c.wav"), in.file("a.wav"), in.file("b.wav")}));
    // Removed after the drop, so the entry is still listed when its file is gone. The sorted run
    // is a.wav, b.wav, c.wav: the first is encoded, the second fails, the third is not reached.
    fs::remove(in.file("b.wav"));
    h.set_output(out.path(), false);
    const QString log = h.start();
    QCOMPARE(h.boxes.texts(),
             QStringList{q("file name: " + in.file("b.wav") + "\nfile not exist")});
    COMPARE_TEXT(log, q(in.file("a.wav") + "\nencode HEK streaming (ads) file\n" +
                        "processing 16 bit PCM...\n" + in.file("b.wav") +
                        "\nencode HEK streaming (ads) file\nfile name: " + in.file("b.wav") +
                        "\nfile not exist\n\n"));
    // Neither the failed b.wav nor the unreached c.wav leaves an output behind.
    QCOMPARE(q(out.list()), QStringList{"a.ads"});
    ScratchDir reference;
    // The command line program encodes the same input into a second folder, and the page's output
    // has to match it file for file.
    QCOMPARE(run_kelmux({"e", "-d", reference.path(), in.file("a.wav")}).status, 0);
    expect_same_files(out, reference);
  }

  // Without Overwrite an existing output stops the batch; with it, a missing
  // input still leaves the existing output as it was.
  void existingOutputsStayUnlessReplaced() {
    ScratchDir in;
    ScratchDir out;
    fs::copy_file(kWave, in.file("a.wav"));
    // This is the path a.wav encodes to, filled with text that would show any write to it.
    write_text(out.file("a.ads"), "an earlier output");
    PageHarness<CEncodePage> h;
    QVERIFY(h.drop({in.file("a.wav")}));
    h.set_output(out.path(), false);
    QString log = h.start();
    QCOMPARE(h.boxes.texts(),
             QStringList{q("file name: " + out.file("a.ads") + "\nfile already exist")});
    QVERIFY(log.endsWith(q("file name: " + out.file("a.ads") + "\nfile already exist\n\n")));
    QCOMPARE(read_text(out.file("a.ads")), std::string("an earlier output"));

    h.boxes.calls.clear();
    // Overwrite now allows the replacement, but the input is missing. The old text surviving shows
    // that the output is not emptied before the input has been opened.
    fs::remove(in.file("a.wav"));
    h.set_output(out.path(), true);
    log = h.start();
    QCOMPARE(h.boxes.texts(),
             QStringList{q("file name: " + in.file("a.wav") + "\nfile not exist")});
    QVERIFY(log.endsWith(q("file name: " + in.file("a.wav") + "\nfile not exist\n\n")));
    QCOMPARE(read_text(out.file("a.ads")), std::string("an earlier output"));
  }
};

KELMUX_QTEST_MAIN(ListPagesTest)
#include "list_pages_qtest.moc"
