// The Info page: for each of the six kinds the report is the one kelmux i
// prints, found by detection, the extension or the File Type choice; a DUV
// file's first picture is the one duvview decodes; a Show that fails leaves
// no report of another file; Save writes the report exactly and reports a
// failure; Browse and drops show a file.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>

#include <filesystem>
#include <map>

#include "gui/pages/info/info_page.h"
#include "gui/progress/batch_state.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/fixed_pitch.h"
#include "tests/support/qt_test_main.h"

namespace fs = std::filesystem;

namespace {

// kelmux i without the file-name line it writes first.
QString kelmux_report(const std::vector<std::string>& args) {
  std::vector<std::string> all{"i"};
  all.insert(all.end(), args.begin(), args.end());
  const ProcessResult r = run_kelmux(all);
  if (r.status != 0)
    return QString();
  return q(r.out.substr(r.out.find('\n') + 1));
}

QString report_of(CInfoPage* page) {
  return control<QPlainTextEdit>(page, ctl::kReport)->toPlainText();
}

QLabel* picture_of(CInfoPage* page) { return control<QLabel>(page, "duvPicture"); }

// Types the path, chooses the type and presses Show.
void show(CInfoPage* page, const std::string& path, int type = 0) {
  type_into(control(page, ctl::kFile), q(path));
  choose_item(control<QComboBox>(page, ctl::kFileType), type);
  click(page, ctl::kShow);
}

} // namespace

class InfoPageTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ScratchDir> work_;
  std::map<QString, std::string> files_; // by kind

private slots:
  void initTestCase() {
    work_ = std::make_unique<ScratchDir>();
    const std::string movie = make_movie(work_->path());
    QVERIFY(!movie.empty());
    // ffmpeg's 4:2:2 intra stream as a DUV file.
    const ProcessResult c =
        run_kelmux({"c", "-o", media("duv_m2_422_dc9.m2v"), work_->file("intra422.duv")});
    QVERIFY2(c.status == 0, c.err.c_str());
    files_ = {{"ADS", work_->file("adpcm.ads")},
              {"DUV", work_->file("intra.duv")},
              {"DUV 4:2:2", work_->file("intra422.duv")},
              {"ZMS", movie},
              {"WAV", media("sine_48k_stereo.wav")},
              {"AIFF", media("tone_44k_stereo.aiff")},
              {"MPEG video", media("mpeg2_320x240_bframes.m2v")}};
  }

  void theControls() {
    PageHarness<CInfoPage> h;
    auto* type = control<QComboBox>(h.page(), ctl::kFileType);
    QStringList items;
    for (int i = 0; i < type->count(); ++i)
      items << type->itemText(i);
    QCOMPARE(items, QStringList({"1:Auto Detect", "2:HEK", "3:Wave", "4:AIFF", "5:DUV",
                                 "6:MPEG2 Video", "7:ZMS"}));
    auto* report = control<QPlainTextEdit>(h.page(), ctl::kReport);
    QVERIFY(report->isReadOnly());
    QVERIFY(shows_fixed_pitch(report->font()));
    QVERIFY(!picture_of(h.page())->isVisible());
    bool version = false;
    for (QLabel* label : h.page()->findChildren<QLabel*>())
      version = version || label->text() == "kelmux GUI Version 1.00 10/01/1999";
    QVERIFY(version);
  }

  // Detected by their first bytes, or named by the File Type choice.
  void reportsAreKelmuxs_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("caption");
    const struct {
      const char* kind;
      int type;
      const char* caption;
    } kinds[] = {{"ADS", 1, "check HEK streaming (ads) file"},
                 {"DUV", 4, "check duv streaming (duv) file"},
                 {"ZMS", 6, "check MPEG2 program stream (zms) file"},
                 {"WAV", 2, "check wave file"},
                 {"AIFF", 3, "check aiff file"},
                 {"MPEG video", 5, "check MPEG video (m2v) file"}};
    for (const auto& k : kinds) {
      QTest::addRow("%s detected", k.kind) << k.kind << 0 << k.caption;
      QTest::addRow("%s chosen", k.kind) << k.kind << k.type << k.caption;
    }
  }
  void reportsAreKelmuxs() {
    QFETCH(QString, kind);
    QFETCH(int, type);
    QFETCH(QString, caption);
    const std::string path = files_.at(kind);
    PageHarness<CInfoPage> h;
    show(h.page(), path, type);
    QCOMPARE(h.boxes.texts(), QStringList());
    const QString expected = kelmux_report({path});
    QVERIFY(!expected.isEmpty());
    COMPARE_TEXT(report_of(h.page()), expected);
    QVERIFY(columns_line_up(control<QPlainTextEdit>(h.page(), ctl::kReport)->font(), expected));
    QVERIFY(q(result_log().text()).startsWith(q(path) + "\n" + caption + "\n"));
    QCOMPARE(picture_of(h.page())->isVisible(), kind == "DUV");
  }

  // Detection goes first, then the extension in any letter case; a chosen
  // type is taken as it is.
  void kindByBytesExtensionOrChoice() {
    ScratchDir dir;
    fs::copy_file(files_.at("ADS"), dir.file("x.wav")); // begins with "KWhd"
    write_bytes(dir.file("gop.M2V"), read_bytes(media("intra_176x144.m2v")));
    Bytes gop = read_bytes(dir.file("gop.M2V"));
    gop[3] = 0xB8; // a GOP header first: no kind by the bytes
    write_bytes(dir.file("gop.M2V"), gop);
    PageHarness<CInfoPage> h;
    show(h.page(), dir.file("x.wav"));
    COMPARE_TEXT(report_of(h.page()), kelmux_report({dir.file("x.wav")}));
    show(h.page(), dir.file("gop.M2V"));
    QCOMPARE(h.boxes.texts(),
             QStringList{q("file name: " + dir.file("gop.M2V") + "\ninvalid video stream")});
    QCOMPARE(report_of(h.page()), QString());
    h.boxes.calls.clear();
    show(h.page(), files_.at("WAV"), 1);
    QCOMPARE(h.boxes.texts(),
             QStringList{q("file name: " + files_.at("WAV") + "\ninvalid HEK streaming file")});
    QVERIFY(
        q(result_log().text())
            .endsWith(q("file name: " + files_.at("WAV") + "\ninvalid HEK streaming file\n\n")));
  }

  // A Show that fails empties the view and hides the picture, so Save never
  // writes the report of the file shown before.
  void failedShowLeavesNoEarlierReport_data() {
    QTest::addColumn<QString>("file"); // "missing", "unknown" or "not a DUV"
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing"
                             << "file not exist";
    QTest::newRow("unknown kind") << "unknown"
                                  << "unknown file type";
    QTest::newRow("not a DUV") << "not a DUV"
                               << "invalid DUV streaming file";
  }
  void failedShowLeavesNoEarlierReport() {
    QFETCH(QString, file);
    QFETCH(QString, message);
    ScratchDir dir;
    write_text(dir.file("notes.txt"), "plain text");
    PageHarness<CInfoPage> h;
    show(h.page(), files_.at("DUV"));
    QVERIFY(!report_of(h.page()).isEmpty());
    QVERIFY(picture_of(h.page())->isVisible());
    const std::string path = dir.file(file == "missing" ? "missing.duv" : "notes.txt");
    show(h.page(), path, file == "not a DUV" ? 4 : 0);
    QCOMPARE(h.boxes.texts(), QStringList{q("file name: " + path + "\n") + message});
    QCOMPARE(report_of(h.page()), QString());
    QVERIFY(!picture_of(h.page())->isVisible());
  }

  // The picture is the first one duvview decodes from the file: 4:2:0, and
  // 4:2:2 (which a DUV file does not record) as duvview --422 decodes it.
  void duvPictureIsDuvviewsFirstFrame_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("4:2:0") << "DUV" << QStringList();
    QTest::newRow("4:2:2") << "DUV 4:2:2" << QStringList{"--422"};
  }
  void duvPictureIsDuvviewsFirstFrame() {
    QFETCH(QString, kind);
    QFETCH(QStringList, options);
    ScratchDir dir;
    std::vector<std::string> args{DUVVIEW_BIN};
    for (const QString& option : options)
      args.push_back(option.toStdString());
    args.insert(args.end(), {"--frame", "0", files_.at(kind), dir.file("frame.png")});
    const ProcessResult r = run_process(args);
    QVERIFY2(r.status == 0, r.err.c_str());
    const QImage expected = QImage(q(dir.file("frame.png"))).convertToFormat(QImage::Format_RGB888);
    QCOMPARE(expected.size(), QSize(176, 144));
    PageHarness<CInfoPage> h;
    show(h.page(), files_.at(kind));
    const QImage shown =
        picture_of(h.page())->pixmap().toImage().convertToFormat(QImage::Format_RGB888);
    QVERIFY(shown == expected);
  }

  // A DUV file whose frames cannot be decoded still has its report; the
  // picture says why there is none.
  void undecodableDuvStillHasItsReport() {
    ScratchDir dir;
    Bytes duv = read_bytes(files_.at("DUV"));
    duv.resize(duv.size() / 2);
    write_bytes(dir.file("cut.duv"), duv);
    PageHarness<CInfoPage> h;
    show(h.page(), dir.file("cut.duv"));
    QCOMPARE(h.boxes.texts(), QStringList());
    COMPARE_TEXT(report_of(h.page()), kelmux_report({dir.file("cut.duv")}));
    QLabel* picture = picture_of(h.page());
    QVERIFY(picture->isVisible());
    QVERIFY(picture->pixmap().isNull());
    QVERIFY2(picture->text().startsWith("No picture: invalid DUV streaming file\n"),
             qPrintable(picture->text()));
  }

  void saveWritesTheReportExactly() {
    ScratchDir dir;
    write_text(dir.file("report.txt"), std::string(5000, 'x'));
    PageHarness<CInfoPage> h;
    show(h.page(), files_.at("ZMS"));
    act_when_shown<QFileDialog>([&](QFileDialog* chooser) {
      chooser->setDirectory(q(dir.path()));
      chooser->selectFile("report");
      static_cast<QDialog*>(chooser)->accept();
    });
    act_when_shown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    click(h.page(), ctl::kSave);
    QCOMPARE(q(read_text(dir.file("report.txt"))), kelmux_report({files_.at("ZMS")}));
  }

  // A report file on a full device.
  void saveReportsAFailedWrite() {
    ScratchDir dir;
    fs::create_symlink("/dev/full", dir.file("full.txt"));
    PageHarness<CInfoPage> h;
    show(h.page(), files_.at("WAV"));
    act_when_shown<QFileDialog>([&](QFileDialog* chooser) {
      chooser->setDirectory(q(dir.path()));
      chooser->selectFile("full.txt");
      static_cast<QDialog*>(chooser)->accept();
    });
    act_when_shown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    click(h.page(), ctl::kSave);
    QCOMPARE(h.boxes.texts(), QStringList{q("file name: " + dir.file("full.txt") + "\ndisk full")});
  }

  void browseShowsTheChosenFile() {
    PageHarness<CInfoPage> h;
    click(h.page(), ctl::kBrowseFile);
    auto* chooser = open_dialog<QFileDialog>(h.page());
    QVERIFY(chooser != nullptr);
    QCOMPARE(chooser->nameFilters(),
             QStringList({"HEK File (*.ads)", "Wave File (*.wav)", "AIFF File (*.aif)",
                          "DUV File (*.duv)", "MPEG2 Video File (*.m2v)", "ZMS File (*.zms)",
                          "All File (*)"}));
    chooser->selectFile(q(files_.at("AIFF")));
    static_cast<QDialog*>(chooser)->accept();
    QCOMPARE(text_of(h.page(), ctl::kFile), q(files_.at("AIFF")));
    COMPARE_TEXT(report_of(h.page()), kelmux_report({files_.at("AIFF")}));
  }

  // Of three dropped files the first is shown.
  void dropShowsTheFirstFile() {
    PageHarness<CInfoPage> h;
    QVERIFY(h.drop({files_.at("WAV"), files_.at("ADS"), files_.at("DUV")}));
    QCOMPARE(text_of(h.page(), ctl::kFile), q(files_.at("WAV")));
    COMPARE_TEXT(report_of(h.page()), kelmux_report({files_.at("WAV")}));
  }

  void cleanupTestCase() { work_.reset(); }
};

KELMUX_QTEST_MAIN(InfoPageTest)
#include "info_page_qtest.moc"
