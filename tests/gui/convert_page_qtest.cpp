// The DUV Convert page on MPEG video made by ffmpeg and on a program stream
// made by kelmux: the DUV files are those kelmux writes; a stream that cannot
// become DUV stops the batch with the files after it untouched; a missing
// input leaves an existing output as it was; a program stream without video
// leaves no temporary file; a file of the other kind than the one chosen is
// refused with the kind to choose.
#include <QRadioButton>

#include <filesystem>

#include "gui/pages/convert/convert_page.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/qt_test_main.h"

namespace fs = std::filesystem;

class ConvertPageTest : public QObject {
  Q_OBJECT

private slots:
  // MPEG-2 and MPEG-1, 4:2:0 and 4:2:2, in one batch.
  void videoStreamsConvertAsKelmux() {
    ScratchDir out;
    ScratchDir reference;
    const std::vector<std::string> inputs{media("intra_176x144.m2v"), media("duv_m1_cbr.m2v"),
                                          media("duv_m2_422_dc9.m2v"),
                                          media("duv_m2_interlaced.m2v")};
    PageHarness<CConvertPage> h;
    QVERIFY(control<QRadioButton>(h.page(), ctl::kMpegVideo)->isChecked());
    QVERIFY(h.drop(inputs));
    h.set_output(out.path(), false);
    const QString log = h.start();
    QCOMPARE(h.boxes.texts(), QStringList());
    QCOMPARE(log.count("convert DUV streaming (duv) file\nstart mpeg -> duv convert...\n"), 4);
    for (const std::string& input : inputs)
      QCOMPARE(run_kelmux({"c", "-d", reference.path(), input}).status, 0);
    expect_same_files(out, reference);
  }

  void programStreamConvertsItsFirstVideo() {
    ScratchDir work;
    ScratchDir out;
    ScratchDir reference;
    const std::string movie = make_movie(work.path());
    QVERIFY(!movie.empty());
    PageHarness<CConvertPage> h;
    click(h.page(), ctl::kZms);
    QVERIFY(h.drop({movie}));
    h.set_output(out.path(), false);
    h.start();
    QCOMPARE(h.boxes.texts(), QStringList());
    QCOMPARE(run_kelmux({"c", "-d", reference.path(), movie}).status, 0);
    expect_same_files(out, reference);
  }

  void theFirstFailureEndsTheBatch() {
    ScratchDir in;
    ScratchDir out;
    fs::copy_file(media("intra_176x144.m2v"), in.file("a.m2v"));
    fs::copy_file(media("duv_p_picture.m2v"), in.file("b.m2v"));
    fs::copy_file(media("intra_176x144.m2v"), in.file("c.m2v"));
    PageHarness<CConvertPage> h;
    QVERIFY(h.drop({in.file("c.m2v"), in.file("b.m2v"), in.file("a.m2v")}));
    h.set_output(out.path(), false);
    const QString log = h.start();
    QCOMPARE(h.boxes.texts(),
             QStringList{q("file name: " + in.file("b.m2v") + "\nvideo stream not compliant")});
    QVERIFY2(log.endsWith(q("file name: " + in.file("b.m2v") + "\nvideo stream not compliant\n\n")),
             qPrintable(log));
    QVERIFY(!log.contains(q(in.file("c.m2v"))));
    // The failed conversion leaves no output, as kelmux does.
    QCOMPARE(q(out.list()), QStringList({"a.duv"}));
  }

  void missingInputLeavesTheOutputAsItWas() {
    ScratchDir out;
    write_text(out.file("gone.duv"), "an earlier conversion");
    for (int kind : {0, 1}) {
      PageHarness<CConvertPage> h;
      click(h.page(), kind == 0 ? ctl::kMpegVideo : ctl::kZms);
      ScratchDir in;
      write_text(in.file("gone.zms"), "x");
      QVERIFY(h.drop({in.file("gone.zms")}));
      fs::remove(in.file("gone.zms"));
      h.set_output(out.path(), true);
      const QString log = h.start();
      QCOMPARE(h.boxes.texts(),
               QStringList{q("file name: " + in.file("gone.zms") + "\nfile not exist")});
      QVERIFY(log.endsWith(q("file name: " + in.file("gone.zms") + "\nfile not exist\n\n")));
      QCOMPARE(read_text(out.file("gone.duv")), std::string("an earlier conversion"));
    }
  }

  // A file of the other kind than the one chosen: the page says which to
  // choose, on the input, and writes nothing.
  void wrongKindIsRefusedAndNothingWritten() {
    struct Case {
      const char* radio;
      const char* media;
      const char* name;
      const char* message;
    };
    const Case cases[] = {
        {ctl::kMpegVideo, "duv_m2_vlc1_alt.mpg", "movie.zms",
         "the file is an MPEG-2 program stream: choose MPEG2 Program Stream (ZMS)"},
        {ctl::kZms, "duv_m2_vlc1_alt.m2v", "video.m2v",
         "the file is an MPEG video elementary stream: choose MPEG Video Elementary Stream"},
    };
    for (const Case& c : cases) {
      ScratchDir in;
      ScratchDir out;
      fs::copy_file(media(c.media), in.file(c.name));
      PageHarness<CConvertPage> h;
      click(h.page(), c.radio);
      QVERIFY(h.drop({in.file(c.name)}));
      h.set_output(out.path(), false);
      const QString log = h.start();
      QCOMPARE(h.boxes.texts(), QStringList{q("file name: " + in.file(c.name) + "\n" + c.message)});
      QVERIFY2(log.endsWith(q("file name: " + in.file(c.name) + "\n" + c.message + "\n\n")),
               qPrintable(log));
      QCOMPARE(q(out.list()), QStringList());
    }
  }

  void programStreamWithoutVideoLeavesNoTemporaryFile() {
    ScratchDir in;
    ScratchDir out;
    write_text(in.file("data.mux"), "zms\nstream data:0\n input \"" + media("mux_data.bin") +
                                        "\"\n rate 10000\nend\nend\n");
    QCOMPARE(run_kelmux({"m", "-d", in.path(), in.file("data.mux")}).status, 0);
    const QStringList before = temporary_entries();
    PageHarness<CConvertPage> h;
    click(h.page(), ctl::kZms);
    QVERIFY(h.drop({in.file("data.zms")}));
    h.set_output(out.path(), false);
    const QString log = h.start();
    QCOMPARE(h.boxes.texts(),
             QStringList{q("file name: " + in.file("data.zms") + "\ninvalid video stream")});
    QVERIFY(log.endsWith(q("file name: " + in.file("data.zms") + "\ninvalid video stream\n\n")));
    QCOMPARE(temporary_entries(), before);
  }
};

KELMUX_QTEST_MAIN(ConvertPageTest)
#include "convert_page_qtest.moc"
