// The HEK Encode page on real sound made by sox and ffmpeg: every file type
// and the raw settings of its dialog give the ADS files kelmux writes for the
// same input and options, PCM and ADPCM; "Setting..." follows the File Type;
// a header that cannot be written and an output path too long are reported;
// "1:Auto" takes a sound file by its header and refuses other kinds.
#include <QComboBox>
#include <QRadioButton>

#include <sys/stat.h>

#include <filesystem>

#include "gui/dialogs/raw_pcm_format_dlg.h"
#include "gui/pages/encode/encode_page.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/process.h"
#include "tests/support/qt_test_main.h"

namespace fs = std::filesystem;

namespace {

// What the user does in the Raw PCM Sample Format dialog: the radio buttons
// clicked and the rate typed; nothing opens the dialog when both are empty.
struct RawTyping {
  QStringList radios;
  QString rate;
};

void set_raw_format(QWidget* page, const RawTyping& typing, bool confirm) {
  click(page, ctl::kRawSettings);
  auto* dialog = open_dialog<CRawPcmFormatDlg>(page);
  QVERIFY(dialog != nullptr);
  for (const QString& radio : typing.radios)
    click(dialog, radio.toLatin1().constData());
  if (!typing.rate.isEmpty())
    type_into(control(dialog, ctl::kSampleRate), typing.rate);
  click(dialog, confirm ? ctl::kOk : ctl::kCancel);
  QVERIFY(!dialog->isVisible());
}

} // namespace

class EncodePageTest : public QObject {
  Q_OBJECT

private slots:
  void encodesAsKelmux_data() {
    QTest::addColumn<QString>("media"); // the input, under the name below
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("file_type"); // index of the File Type list
    QTest::addColumn<bool>("adpcm");
    QTest::addColumn<QStringList>("raw");     // radios clicked in the dialog, then the rate typed
    QTest::addColumn<QStringList>("options"); // of kelmux e for the same file
    QTest::newRow("wave, PCM") << "sine_48k_stereo.wav"
                               << "sine.wav" << 0 << false << QStringList() << QStringList();
    QTest::newRow("wave, ADPCM") << "adpcm_mix.wav"
                                 << "mix.wav" << 0 << true << QStringList() << QStringList{"-a"};
    // "1:Auto" looks at the header before the name.
    QTest::newRow("24-bit AIFF under another name, Auto")
        << "layouts/ffmpeg_s24_32k_mono.aiff"
        << "tone.dat" << 0 << false << QStringList() << QStringList();
    QTest::newRow("float AIFF-C, Auto, ADPCM")
        << "layouts/sox_f32_44k_mono.aifc"
        << "tone.aifc" << 0 << true << QStringList() << QStringList{"-a"};
    QTest::newRow("8-bit wave chosen as Wave, ADPCM")
        << "tone_11k_stereo_u8.wav"
        << "tone.dat" << 1 << true << QStringList() << QStringList{"-a", "-wave"};
    QTest::newRow("AIFF, PCM") << "tone_44k_stereo.aiff"
                               << "tone.aiff" << 0 << false << QStringList() << QStringList();
    QTest::newRow("AIFF of an upper-case extension, ADPCM")
        << "sine_22k_mono.aiff"
        << "song.AIFF" << 0 << true << QStringList() << QStringList{"-a"};
    QTest::newRow("8-bit AIFF chosen as AIFF")
        << "tone_22k_mono_s8.aiff"
        << "tone.snd" << 2 << false << QStringList() << QStringList{"-aiff"};
    // Unknown extensions are raw, with the page's defaults: 16-bit stereo
    // little-endian signed at 44100 Hz.
    QTest::newRow("raw by its extension, the defaults")
        << "plain_16k_stereo_s16le.raw"
        << "song.pcm" << 0 << false << QStringList() << QStringList{"-sr:44100"};
    QTest::newRow("raw big-endian unsigned 16000 Hz, PCM")
        << "plain_16k_stereo_u16be.raw"
        << "u16be.raw" << 3 << false << QStringList{ctl::kBigEndian, ctl::kUnsigned, "16000"}
        << QStringList{"-be", "-us", "-sr:16000"};
    QTest::newRow("raw 8-bit mono signed 16000 Hz, ADPCM")
        << "plain_16k_stereo_s8.raw"
        << "s8.raw" << 3 << true << QStringList{ctl::k8Bit, ctl::kMono, "16000"}
        << QStringList{"-a", "-8", "-mn", "-sr:16000"};
  }
  void encodesAsKelmux() {
    QFETCH(QString, media);
    QFETCH(QString, name);
    QFETCH(int, file_type);
    QFETCH(bool, adpcm);
    QFETCH(QStringList, raw);
    QFETCH(QStringList, options);
    ScratchDir in;
    ScratchDir out;
    ScratchDir reference;
    const std::string input = in.file(name.toStdString());
    fs::copy_file(::media(media.toLatin1().constData()), input);

    PageHarness<CEncodePage> h;
    QVERIFY(h.drop({input}));
    h.set_output(out.path(), false);
    choose_item(control<QComboBox>(h.page(), ctl::kFileType), file_type);
    if (adpcm)
      click_check_box(control<QCheckBox>(h.page(), ctl::kAdpcm));
    if (!raw.isEmpty())
      set_raw_format(h.page(), {raw.mid(0, raw.size() - 1), raw.last()}, true);
    const QString log = h.start();
    QCOMPARE(h.boxes.texts(), QStringList());
    QVERIFY(log.startsWith(q(input) + "\nencode HEK streaming (ads) file\n"));

    std::vector<std::string> args{"e", "-d", reference.path()};
    for (const QString& option : options)
      args.push_back(option.toStdString());
    args.push_back(input);
    const ProcessResult r = run_kelmux(args);
    QVERIFY2(r.status == 0, r.err.c_str());
    expect_same_files(out, reference);
  }

  // "Setting..." only for "4:Raw File"; Cancel in its dialog keeps the
  // page's settings.
  void rawSettingsFollowTheFileType() {
    ScratchDir in;
    ScratchDir out;
    ScratchDir reference;
    fs::copy_file(media("plain_16k_stereo_s16le.raw"), in.file("a.raw"));
    PageHarness<CEncodePage> h;
    auto* type = control<QComboBox>(h.page(), ctl::kFileType);
    QCOMPARE(type->count(), 4);
    QCOMPARE(type->itemText(3), QString("4:Raw File"));
    for (int index : {0, 1, 2, 3, 0, 3}) {
      choose_item(type, index);
      // "1:Auto" reads other extensions as raw, with these settings.
      QCOMPARE(control(h.page(), ctl::kRawSettings)->isEnabled(), index == 0 || index == 3);
    }
    set_raw_format(h.page(), {{ctl::k8Bit, ctl::kMono}, "8000"}, false);
    QVERIFY(h.drop({in.file("a.raw")}));
    h.set_output(out.path(), false);
    h.start();
    QCOMPARE(run_kelmux({"e", "-d", reference.path(), "-sr:44100", in.file("a.raw")}).status, 0);
    expect_same_files(out, reference);
  }

  // "1:Auto" reads no other kind of file as raw sound, and writes nothing for it.
  void otherKindIsNotASoundFile() {
    ScratchDir in;
    ScratchDir out;
    fs::copy_file(media("intra_176x144.m2v"), in.file("movie.raw"));
    PageHarness<CEncodePage> h;
    QVERIFY(h.drop({in.file("movie.raw")}));
    h.set_output(out.path(), false);
    const QString log = h.start();
    const QString shown =
        q("file name: " + in.file("movie.raw") + "\ninvalid audio file\nnot a sound file");
    QCOMPARE(h.boxes.texts(), QStringList{shown});
    QVERIFY2(log.endsWith(shown + "\n\n"), qPrintable(log));
    QCOMPARE(out.list(), std::vector<std::string>{});
  }

  // Writing the header happens as the job is released: an output that
  // cannot seek back to its start (a FIFO) fails there, and that is shown.
  void headerThatCannotBeWrittenIsReported() {
    ScratchDir in;
    ScratchDir out;
    fs::copy_file(media("plain_16k_stereo.wav"), in.file("a.wav"));
    QCOMPARE(::mkfifo(out.file("a.ads").c_str(), 0600), 0);
    PageHarness<CEncodePage> h;
    QVERIFY(h.drop({in.file("a.wav")}));
    h.set_output(out.path(), true);
    const QString log = h.start();
    QCOMPARE(h.boxes.texts(),
             QStringList{q("file name: " + out.file("a.ads") +
                           "\noperation failed\nnot a seekable file (a pipe or FIFO)")});
    QVERIFY2(log.endsWith(q("processing 16 bit PCM...\nfile name: " + out.file("a.ads") +
                            "\noperation failed\nnot a seekable file (a pipe or FIFO)\n\n")),
             qPrintable(log));
  }

  // An output path beyond the longest path is reported on that path before
  // the input is touched.
  void outputPathTooLongIsReported() {
    ScratchDir in;
    const std::string name = std::string(200, 'n') + ".wav";
    fs::copy_file(media("plain_16k_stereo.wav"), in.file(name));
    std::string folder(4000, 'd');
    folder[0] = '/';
    PageHarness<CEncodePage> h;
    QVERIFY(h.drop({in.file(name)}));
    h.set_output(folder, false);
    const QString log = h.start();
    const std::string line = ("file name: " + folder + "/" + std::string(200, 'n')).substr(0, 255);
    QCOMPARE(h.boxes.texts(), QStringList{q(line + "\ninvalid parameter")});
    QVERIFY2(log.endsWith(q(line + "\ninvalid parameter\n\n")), qPrintable(log.right(300)));
  }
};

KELMUX_QTEST_MAIN(EncodePageTest)
#include "encode_page_qtest.moc"
