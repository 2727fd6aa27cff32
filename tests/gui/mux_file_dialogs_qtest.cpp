// A mux script made in the settings dialogs, written as the Mux page writes
// it, read back by both readers and multiplexed by kelmux; and the source
// paths the Stream Setting dialog lets through are exactly those a mux file
// carries unchanged.
#include <QClipboard>
#include <QGuiApplication>

#include <memory>
#include <optional>

#include "engine/mux.h"
#include "engine/mux_file.h"
#include "engine/record.h"
#include "gui/dialogs/program_stream_dlg.h"
#include "tests/gui/dialog_test_support.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/qt_test_main.h"

namespace {

// Checks that a mux script keeps its meaning at each hand-over. One test enters four streams in
// the settings dialogs, compares the resulting script before and after a trip through a mux file,
// loads that file into a multiplexer job, then muxes and demuxes it and compares bytes. The other,
// driven by a data table, pastes source paths into the Stream Setting dialog and separately sends
// the same paths through a mux file. Both use one scratch folder, whose encoded audio must exist
// before the first test runs.
void compare_scripts(const MuxScript& actual, const MuxScript& expected) {
  QCOMPARE(actual.min_pack_size, expected.min_pack_size);
  QCOMPARE(actual.max_pack_size, expected.max_pack_size);
  QCOMPARE(actual.rate, expected.rate);
  // A mismatch returns here, which keeps the indexing of actual.streams below in range.
  QCOMPARE(actual.streams.size(), expected.streams.size());
  for (std::size_t i = 0; i < expected.streams.size(); ++i) {
    const MuxScriptStream& a = actual.streams[i];
    const MuxScriptStream& e = expected.streams[i];
    QCOMPARE(int(a.kind), int(e.kind));
    QCOMPARE(a.number, e.number);
    QCOMPARE(a.input, e.input);
    QCOMPARE(a.min_packet_size, e.min_packet_size);
    QCOMPARE(a.max_packet_size, e.max_packet_size);
    QCOMPARE(a.rate, e.rate);
  }
}

std::string media(const char* name) { return std::string(KELMUX_MEDIA_DIR) + "/" + name; }

QString q(const std::string& path) { return QString::fromStdString(path); }

// The path a script holding path has after a mux file is written and read
// back; nothing when the file cannot be read back.
std::optional<std::string> through_mux_file(const std::string& folder, const std::string& path) {
  MuxScript script{};
  script.streams.push_back(MuxScriptStream{MuxStreamKind::data, 0, path, 0, 0, 1000});
  const std::string file = folder + "/path.mux";
  MuxScript back{};
  // The order matters: path.mux is reused by each row, so a failed write must return before a file
  // left by an earlier row could be read.
  if (!mux_script_write(script, file.c_str()) || !mux_script_read(file.c_str(), &back) ||
      back.streams.size() != 1)
    return std::nullopt;
  return back.streams[0].input;
}

} // namespace

// dir_ is shared by the tests: Qt Test calls initTestCase before the first and cleanupTestCase
// after the last.
class MuxFileDialogsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ScratchDir> dir_;

private slots:
  void initTestCase() {
    dir_ = std::make_unique<ScratchDir>();
    for (const char* name : {"mux_ibp_352x288.m2v", "mux_data.bin", "sine_48k_stereo.wav"})
      QVERIFY2(file_exists(media(name)), name);
    const std::string wav = media("sine_48k_stereo.wav");
    QCOMPARE(run_kelmux({"e", "-o", wav, dir_->file("pcm.ads")}).status, 0);
    QCOMPARE(run_kelmux({"e", "-o", "-a", wav, dir_->file("adpcm.ads")}).status, 0);
  }

  void scriptFromTheDialogsIsMultiplexed() {
    const std::string video = media("mux_ibp_352x288.m2v");
    const std::string data = media("mux_data.bin");
    const std::string adpcm = dir_->file("adpcm.ads");
    const std::string pcm = dir_->file("pcm.ads");

    MessageRecorder boxes;
    CProgramStreamDlg dialog(MuxScript{}, CProgramStreamDlg::Mode::new_file);
    QVERIFY(show_active(&dialog));
    type_into(control(&dialog, ctl::kMaxPackSize), "8192");
    type_into(control(&dialog, ctl::kMinPackSize), "8192");
    add_stream(&dialog, {q(video), 0, "0"});
    add_stream(&dialog, {q(adpcm), 2, "1"});
    // Here the maximum packet size comes before the minimum, the reverse of MuxScriptStream:
    // "2048", "1024" becomes 1024, 2048 in the expected script. Sizes and rates left blank are
    // expected as 0.
    add_stream(&dialog, {q(pcm), 3, "0", "2048", "1024"});
    add_stream(&dialog, {q(data), 4, "2", "", "", "100000"});
    click(&dialog, ctl::kOk);
    QFileDialog* save = open_dialog<QFileDialog>(&dialog);
    QVERIFY(save != nullptr);
    save->setDirectory(q(dir_->path()));
    // The name is entered without a suffix; the path checked below ends in movie.mux.
    choose_in_file_dialog(save, "movie");
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const std::string path = dir_->file("movie.mux");
    QCOMPARE(dialog.path(), q(path));

    const MuxScript expected{8192,
                             8192,
                             0,
                             {{MuxStreamKind::video, 0, video, 0, 0, 0},
                              {MuxStreamKind::adpcm, 1, adpcm, 0, 0, 0},
                              {MuxStreamKind::pcm, 0, pcm, 1024, 2048, 0},
                              {MuxStreamKind::data, 2, data, 0, 0, 100000}}};
    compare_scripts(dialog.script(), expected);
    // A QCOMPARE that fails inside compare_scripts returns only from that helper, so the test has
    // to stop itself here.
    if (QTest::currentTestFailed())
      return;

    // Written as the Mux page writes it, then read by the GUI's reader.
    QVERIFY(mux_script_write(dialog.script(), path.c_str()));
    MuxScript back{};
    QVERIFY(mux_script_read(path.c_str(), &back));
    compare_scripts(back, expected);
    if (QTest::currentTestFailed())
      return;

    // The console's reader fills a multiplexer job from it.
    MuxJob* raw = nullptr;
    QCOMPARE(mux_job_create(&raw), 0);
    // The job is owned from here on, so the failing checks below, which return early, still
    // destroy it.
    RecordPtr<MuxJob, mux_job_destroy> job(raw);
    QVERIFY(mux_file_parse(path.c_str(), job.get()));
    QCOMPARE(job->min_pack_size, 8192u);
    QCOMPARE(job->max_pack_size, 8192u);
    QCOMPARE(job->inputs.size(), std::size_t{4});
    // Video has a stream id of its own. The other three share 0xBD and are told apart by the
    // sub-stream id, whose low digits hold the stream number: ADPCM 1 ends in 0001, PCM 0 in 0000
    // and data 2 in 0002.
    const std::uint32_t ids[4][2] = {
        {0xE0, 0}, {0xBD, 0xFFA10001}, {0xBD, 0xFFA00000}, {0xBD, 0xFF900002}};
    for (std::size_t i = 0; i < 4; ++i) {
      QCOMPARE(job->inputs[i]->stream_id, ids[i][0]);
      QCOMPARE(job->inputs[i]->sub_stream_id, ids[i][1]);
    }
    QCOMPARE(job->inputs[2]->min_packet_size, 1024u);
    QCOMPARE(job->inputs[2]->max_packet_size, 2048u);
    QCOMPARE(job->inputs[3]->rate, 100000u);

    // kelmux multiplexes it into packs of 8192 bytes, and the demultiplexer
    // gives every input back.
    ProcessResult mux = run_kelmux({"m", "-d", dir_->path(), path});
    QVERIFY2(mux.status == 0, mux.err.c_str());
    const Bytes zms = read_bytes(dir_->file("movie.zms"));
    // Without this check a file of only four bytes would pass the remainder test below.
    QVERIFY(zms.size() > 8192);
    // Four bytes follow the last whole pack: three packs, for example, would make 3 * 8192 + 4 =
    // 24580 bytes.
    QCOMPARE(zms.size() % 8192, std::size_t{4});
    ScratchDir out;
    ProcessResult demux = run_kelmux({"d", "-d", out.path(), dir_->file("movie.zms")});
    QVERIFY2(demux.status == 0, demux.err.c_str());
    // Output names join the movie's name, a tag for the kind and the stream number; ADPCM comes
    // out under the tag lom.
    const std::pair<const char*, std::string> outputs[] = {{"movie_video_0.m2v", video},
                                                           {"movie_lom_1.ads", adpcm},
                                                           {"movie_pcm_0.ads", pcm},
                                                           {"movie_data_2.dat", data}};
    for (const auto& [name, input] : outputs)
      QVERIFY2(read_bytes(out.file(name)) == read_bytes(input), name);
  }

  // The Stream Setting dialog takes a pasted source path exactly when a mux
  // file carries it unchanged.
  void sourcePathsTheDialogTakes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("readable"); // a mux file holding it reads back
    QTest::addColumn<QString>("read_back");
    // The slash and 1010 letters make 1011 bytes, so adding "b" reaches 1012, the longest path
    // taken, and "bc" goes one over.
    const QString base = QStringLiteral("/") + QString(1010, u'a');
    // 1 + 505 * 2 + 1 = 1012 bytes in only 507 characters, which shows that the limit counts UTF-8
    // bytes, not characters.
    const QString two_byte = QStringLiteral("/") + QString(505, QChar(0xE9)) + "a"; // 1012 bytes
    // The reference return type is needed: plain auto would try to copy the QTestData, which
    // cannot be copied.
    auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
    row("plain") << "/media/movie.m2v" << true << true << "/media/movie.m2v";
    row("blanks, hash and colon") << " /media/my #1: clip.m2v " << true << true
                                  << " /media/my #1: clip.m2v ";
    row("1012 bytes") << base + "b" << true << true << base + "b";
    row("1012 bytes of UTF-8") << two_byte << true << true << two_byte;
    row("1013 bytes") << base + "bc" << false << false << "";
    row("1013 bytes of UTF-8") << two_byte + "b" << false << false << "";
    row("double quote") << "/media/a\"b.m2v" << false << false << "";
    row("line feed") << "/media/a\nb.m2v" << false << false << "";
    // A lone carriage return survives this reader, but other readers and
    // editors take it for a line end.
    row("carriage return") << "/media/a\rb.m2v" << false << true << "/media/a\rb.m2v";
  }
  void sourcePathsTheDialogTakes() {
    QFETCH(QString, path);
    QFETCH(bool, taken);
    QFETCH(bool, readable);
    QFETCH(QString, read_back);

    MessageRecorder boxes;
    CStreamDlg dialog(MuxScriptStream{});
    QVERIFY(show_active(&dialog));
    QGuiApplication::clipboard()->setText(path);
    QTest::keyClick(control(&dialog, ctl::kSourceFile), Qt::Key_V, Qt::ControlModifier);
    // The field must hold the pasted text unaltered, line feed included, so that the outcome of OK
    // is a verdict on this very path.
    QCOMPARE(text_of(&dialog, ctl::kSourceFile), path);
    click(&dialog, ctl::kOk);
    if (taken) {
      QCOMPARE(boxes.texts(), QStringList());
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
    } else {
      expect_refusal(&dialog, boxes, "Invalid Source File", ctl::kSourceFile);
    }

    // This runs for refused paths too and bypasses the dialog, so it shows what the file format
    // itself can carry. Only the carriage return row is refused yet readable.
    const std::optional<std::string> back = through_mux_file(dir_->path(), path.toStdString());
    QCOMPARE(back.has_value(), readable);
    // In the unreadable rows back is empty, so their read_back text is just a filler.
    if (back)
      QCOMPARE(QString::fromStdString(*back), read_back);
  }

  void cleanupTestCase() { dir_.reset(); }
};

// The Q_OBJECT class is defined in this source file, so moc's output must be included after it;
// otherwise its meta-object code would be missing at link time.
KELMUX_QTEST_MAIN(MuxFileDialogsTest)
#include "mux_file_dialogs_qtest.moc"
