// The Demux page on program streams made by kelmux and ffmpeg: every stream
// choice writes the files kelmux writes for the same selection and logs the
// demultiplexer's report; the number field and its range; a Cancel during
// the second of three files ends the batch there.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>

#include <filesystem>

#include "gui/dialogs/number_field.h"
#include "gui/pages/demux/demux_page.h"
#include "gui/progress/batch_hooks.h"
#include "gui/progress/processing_dlg.h"
#include "tests/gui/page_test_support.h"
#include "tests/gui/phase_progress_watch.h"
#include "tests/support/qt_test_main.h"

namespace fs = std::filesystem;

namespace {

// The report kelmux d -v prints after "demux result:".
std::string kelmux_report(const std::vector<std::string>& args) {
  std::vector<std::string> verbose{"d", "-v"};
  verbose.insert(verbose.end(), args.begin(), args.end());
  const ProcessResult r = run_kelmux(verbose);
  const std::string head = "demux result:\n";
  const std::size_t at = r.out.find(head);
  return r.status == 0 && at != std::string::npos ? r.out.substr(at + head.size()) : std::string();
}

void choose_stream(QWidget* page, int choice, const QString& number) {
  choose_item(control<QComboBox>(page, ctl::kStream), choice);
  if (!number.isEmpty())
    type_into(control(page, ctl::kStreamNumber), number);
}

} // namespace

class DemuxPageTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ScratchDir> work_;
  std::string movie_;

private slots:
  void initTestCase() {
    work_ = std::make_unique<ScratchDir>();
    movie_ = make_movie(work_->path());
    QVERIFY(!movie_.empty());
  }

  void everyStreamChoiceWritesWhatKelmuxWrites_data() {
    QTest::addColumn<QString>("input"); // "movie" for the movie of every kind, else a media file
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("option"); // of kelmux d
    QTest::newRow("all") << "movie" << 0 << ""
                         << "";
    QTest::newRow("MPEG video 0") << "movie" << 1 << "0"
                                  << "-video:0";
    QTest::newRow("MPEG video 1 of two") << "demux_2v2a.mpg" << 1 << "1"
                                         << "-video:1";
    QTest::newRow("MPEG audio 1 of two") << "demux_2v2a.mpg" << 2 << "1"
                                         << "-auido:1";
    QTest::newRow("all of a DVD") << "demux_dvd.mpg" << 0 << ""
                                  << "";
    QTest::newRow("DUV 2") << "movie" << 3 << "2"
                           << "-duv:2";
    QTest::newRow("PCM 0") << "movie" << 4 << "0"
                           << "-pcm:0";
    QTest::newRow("ADPCM 1") << "movie" << 5 << "1"
                             << "-adpcm:1";
    QTest::newRow("data 3") << "movie" << 6 << "3"
                            << "-data:3";
  }
  void everyStreamChoiceWritesWhatKelmuxWrites() {
    QFETCH(QString, input);
    QFETCH(int, choice);
    QFETCH(QString, number);
    QFETCH(QString, option);
    const std::string path = input == "movie" ? movie_ : media(input.toLatin1().constData());
    ScratchDir out;
    ScratchDir reference;
    PageHarness<CDemuxPage> h;
    QVERIFY(h.drop({path}));
    h.set_output(out.path(), false);
    choose_stream(h.page(), choice, number);
    const QString log = h.start();
    QCOMPARE(h.boxes.texts(), QStringList());

    std::vector<std::string> args{"-d", reference.path()};
    if (!option.isEmpty())
      args.push_back(option.toStdString());
    args.push_back(path);
    // The report names the files written: those of the page are in out.
    const QString report = q(kelmux_report(args)).replace(q(reference.path()), q(out.path()));
    QVERIFY(!report.isEmpty());
    expect_same_files(out, reference);
    QVERIFY2(log.startsWith(q(path) + "\ndemux MPEG2 program stream (zms) file\n"),
             qPrintable(log));
    QVERIFY2(log.endsWith("\ndemux result:\n" + report + "\n"), qPrintable(log));
  }

  // "1:All" takes no number; a number the kind does not have stops the batch
  // before anything is written; one that is no number from 0 to 65535 is
  // refused when the page's fields are taken.
  void streamNumbers() {
    ScratchDir in;
    ScratchDir out;
    fs::copy_file(movie_, in.file("a.zms"));
    fs::copy_file(movie_, in.file("b.zms"));
    PageHarness<CDemuxPage> h;
    auto* number = control<NumberField>(h.page(), ctl::kStreamNumber);
    QVERIFY(!number->isEnabled());
    choose_stream(h.page(), 1, "16");
    QVERIFY(number->isEnabled());
    QVERIFY(h.drop({in.file("a.zms"), in.file("b.zms")}));
    h.set_output(out.path(), false);
    QString log = h.start();
    QCOMPARE(h.boxes.texts(), QStringList{"invalid stream select number range"});
    COMPARE_TEXT(log, q(in.file("a.zms")) + "\ndemux MPEG2 program stream (zms) file\n"
                                            "invalid stream select number range\n\n");
    QCOMPARE(out.list(), std::vector<std::string>());

    h.boxes.calls.clear();
    choose_stream(h.page(), 2, "32");
    h.start();
    QCOMPARE(h.boxes.texts(), QStringList{"invalid stream select number range"});

    h.boxes.calls.clear();
    choose_stream(h.page(), 5, "65536");
    QVERIFY(h.start().isNull());
    QCOMPARE(h.boxes.texts(), QStringList{"Enter a whole number from 0 to 65535."});
    QCOMPARE(h.page()->focusWidget(), number);

    choose_stream(h.page(), 0, "");
    QVERIFY(!number->isEnabled());
  }

  void notAProgramStreamIsReportedOnTheInput() {
    ScratchDir out;
    PageHarness<CDemuxPage> h;
    QVERIFY(h.drop({media("intra_176x144.m2v")}));
    h.set_output(out.path(), false);
    const QString log = h.start();
    QCOMPARE(h.boxes.texts(), QStringList{q("file name: " + media("intra_176x144.m2v") +
                                            "\ninvalid program stream file")});
    QVERIFY(log.endsWith(
        q("file name: " + media("intra_176x144.m2v") + "\ninvalid program stream file\n\n")));
  }

  // Cancel while the second of three files is demultiplexed: that file ends
  // with "operation aborted", the file a user keeps at its output's name
  // stays as it was (Overwrite on), the third is not touched, and nothing is
  // left in the temporary folder or the output folder.
  void cancelDuringTheSecondFile() {
    ScratchDir in;
    ScratchDir out;
    // 32 MB of data in one program stream, long enough to take several
    // progress dispatches to demultiplex.
    Bytes data(32 << 20);
    std::uint32_t seed = 1;
    for (std::uint8_t& byte : data) {
      seed = seed * 1103515245 + 12345;
      byte = static_cast<std::uint8_t>(seed >> 24);
    }
    write_bytes(in.file("big.bin"), data);
    write_text(in.file("big.mux"),
               "zms\nstream data:0\n input \"big.bin\"\n rate 4000000\nend\nend\n");
    QCOMPARE(run_kelmux({"m", "big.mux"}, in.path()).status, 0);
    fs::remove(in.file("big.bin"));
    for (const char* name : {"a.zms", "b.zms", "c.zms"})
      fs::create_symlink(in.file("big.zms"), in.file(name));
    const QStringList before = temporary_entries();

    write_text(out.file("b_data_0.dat"), "a file the user keeps");

    PageHarness<CDemuxPage> h;
    QVERIFY(h.drop({in.file("c.zms"), in.file("a.zms"), in.file("b.zms")}));
    h.set_output(out.path(), true);
    // Cancel at the second file's first progress.
    bool pressed = false;
    const PhaseProgressWatch watch([&](CProcessingDlg* dialog, int percent) {
      if (pressed || percent == 0 || !control<QLabel>(dialog, ctl::kBatchLine)->text().startsWith("2/3"))
        return;
      pressed = true;
      QTest::mouseClick(control<QPushButton>(dialog, ctl::kCancel), Qt::LeftButton);
    });
    const QString log = h.start();
    QVERIFY(pressed);
    QCOMPARE(h.boxes.texts(),
             QStringList{q("file name: " + in.file("b.zms") + "\noperation aborted")});
    QVERIFY2(log.endsWith(q("file name: " + in.file("b.zms") + "\noperation aborted\n\n")),
             qPrintable(log));
    QVERIFY(!log.contains(q(in.file("c.zms"))));
    const std::vector<std::string> written = out.list();
    QCOMPARE(q(written), QStringList({"a_data_0.dat", "b_data_0.dat"}));
    QCOMPARE(fs::file_size(out.file("a_data_0.dat")), std::uintmax_t{32 << 20});
    QCOMPARE(read_text(out.file("b_data_0.dat")), std::string("a file the user keeps"));
    QCOMPARE(temporary_entries(), before);
  }

  void cleanupTestCase() { work_.reset(); }
};

KELMUX_QTEST_MAIN(DemuxPageTest)
#include "demux_page_qtest.moc"
