// The Preview window: every way of moving (End, Home, the slider, the step
// buttons, the keys) lands on the picture duvview decodes at that place, for
// a DUV file (4:2:0 and 4:2:2), an MPEG video file and a movie; playing
// runs through every picture in order to the last; the Info page's Play
// opens the window for the kinds that hold pictures only, and Escape and a
// request to end the program close it.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "gui/pages/info/info_page.h"
#include "gui/preview/picture_area.h"
#include "gui/preview/preview_window.h"
#include "gui/termination.h"
#include "player/playback/playback.h"
#include "player/playback/test_wave_out.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/qt_test_main.h"

namespace {

constexpr int kPictures = 10; // of intra_176x144.m2v, and so of every input here

QImage shown_image(CPreviewWindow* window) {
  return control<PictureArea>(window, ctl::kPreviewPicture)
      ->image()
      .convertToFormat(QImage::Format_RGB888);
}

// The window on the file, shown and made active, so that its keys reach it
// (an X server without a window manager activates no window: there the
// screenshot is taken, which needs no keys).
std::unique_ptr<CPreviewWindow> open_window(const std::string& path) {
  auto window = std::make_unique<CPreviewWindow>();
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  if (!window->open_file(q(path)))
    return {};
  window->show();
  QApplication::setActiveWindow(window.get());
  if (!QTest::qWaitForWindowExposed(window.get()))
    return {};
  return window;
}

// A movie of three seconds: 75 intra pictures at 25 per second, the sound
// as ADPCM (48 kHz stereo) and as PCM (22.05 kHz mono).
std::string make_sound_movie(const std::string& folder) {
  return mux_movie(folder,
                   {{"e", "-o", "-a", media("preview_3s_48k_stereo.wav"), folder + "/adpcm3.ads"},
                    {"e", "-o", media("preview_3s_22k_mono.wav"), folder + "/pcm3.ads"}},
                   "sound",
                   "zms\n"
                   "stream video:0\n input \"" +
                       media("preview_64x48_3s.m2v") +
                       "\"\nend\n"
                       "stream adpcm:0\n input \"adpcm3.ads\"\nend\n"
                       "stream pcm:0\n input \"pcm3.ads\"\nend\n"
                       "end\n");
}

// Chooses the sound stream whose entry reads "n: <kind>, ..."; false when
// there is none.
bool choose_sound(CPreviewWindow* window, const QString& kind) {
  auto* choice = control<QComboBox>(window, ctl::kPreviewSound);
  for (int i = 1; i < choice->count(); ++i)
    if (choice->itemText(i).section(": ", 1).startsWith(kind + ",")) {
      choice->setCurrentIndex(i);
      return true;
    }
  return false;
}

// Clicks Play (to pause) from the window's own event: the first time a
// picture after the first shows while playing; then calls seen, if given.
void pause_at_first_move(CPreviewWindow* window, std::function<void()> seen = {}) {
  auto done = std::make_shared<bool>(false);
  QObject::connect(window, &CPreviewWindow::picture_shown, window, [=](int k) {
    if (*done || k == 0 || !window->is_playing())
      return;
    *done = true;
    if (seen)
      seen();
    QTest::mouseClick(control<QPushButton>(window, ctl::kPreviewPlay), Qt::LeftButton);
  });
}

// Where the sound device stands, as a picture of a 25-per-second movie.
int sound_picture() {
  const double seconds =
      static_cast<double>(playback_position()) / test_wave_tape().format.sampling_rate;
  return static_cast<int>(std::floor(seconds * 25 + 1e-9));
}

} // namespace

class PreviewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ScratchDir> work_;
  std::map<QString, std::string> files_; // by kind
  // duvview's pictures of each file: "kind/k" -> picture k.
  std::map<QString, QImage> decoded_;
  // duvview's options for a kind, beside --frame.
  std::map<QString, std::vector<std::string>> options_;

  // Picture k of the file as duvview decodes it (made once).
  QImage duvview_picture(const QString& kind, int k) {
    const QString key = kind + "/" + QString::number(k);
    if (decoded_.count(key) == 0) {
      const std::string png = work_->file("picture" + std::to_string(decoded_.size()) + ".png");
      std::vector<std::string> args{DUVVIEW_BIN};
      const auto options = options_.find(kind);
      if (options != options_.end())
        args.insert(args.end(), options->second.begin(), options->second.end());
      args.insert(args.end(), {"--frame", std::to_string(k), files_.at(kind), png});
      const ProcessResult r = run_process(args);
      if (r.status != 0)
        qWarning("duvview failed: %s", r.err.c_str());
      decoded_[key] = QImage(q(png)).convertToFormat(QImage::Format_RGB888);
    }
    return decoded_[key];
  }

private slots:
  void initTestCase() {
    qputenv("WAVORY_AUDIO", "test"); // sound goes to the test device
    work_ = std::make_unique<ScratchDir>();
    const std::string movie = make_movie(work_->path());
    QVERIFY(!movie.empty());
    const std::string sound_movie = make_sound_movie(work_->path());
    QVERIFY(!sound_movie.empty());
    // ffmpeg's 4:2:2 intra stream as a DUV file, and that in a movie.
    const std::string movie_422 = mux_movie(
        work_->path(), {{"c", "-o", media("duv_m2_422_dc9.m2v"), work_->file("intra422.duv")}},
        "movie422", "zms\nstream duv:0\n input \"intra422.duv\"\n rate 100000\nend\nend\n");
    QVERIFY(!movie_422.empty());
    options_ = {{"DUV 4:2:2", {"--422"}}, {"ZMS 4:2:2", {"--422"}}};
    files_ = {{"sound", sound_movie},
              {"DUV 4:2:2", work_->file("intra422.duv")},
              {"ZMS 4:2:2", movie_422},
              {"DUV", work_->file("intra.duv")},
              {"MPEG video", media("intra_176x144.m2v")},
              {"ZMS", movie},
              {"ADS", work_->file("adpcm.ads")},
              {"WAV", media("sine_48k_stereo.wav")}};
  }

  // Each move shows the picture it names, as duvview decodes it, and says
  // where it stands.
  void movesLandOnTheirPicture_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"DUV", "MPEG video", "ZMS"})
      QTest::newRow(kind) << kind;
  }
  void movesLandOnTheirPicture() {
    QFETCH(QString, kind);
    const auto window = open_window(files_.at(kind));
    QVERIFY(window);
    auto* slider = control<QSlider>(window.get(), ctl::kPreviewSlider);
    const struct {
      const char* move;
      std::function<void()> act;
      int picture;
    } moves[] = {
        {"first", [] {}, 0},
        {"End", [&] { QTest::keyClick(window.get(), Qt::Key_End); }, kPictures - 1},
        {"Home", [&] { QTest::keyClick(window.get(), Qt::Key_Home); }, 0},
        {"slider", [&] { slider->setValue(6); }, 6},
        {"back", [&] { click(window.get(), ctl::kPreviewStepBack); }, 5},
        {"Right", [&] { QTest::keyClick(window.get(), Qt::Key_Right); }, 6},
        {"Left x3",
         [&] {
           for (int i = 0; i < 3; ++i)
             QTest::keyClick(window.get(), Qt::Key_Left);
         },
         3},
        {"forward", [&] { click(window.get(), ctl::kPreviewStepForward); }, 4},
        {"back at 0",
         [&] {
           QTest::keyClick(window.get(), Qt::Key_Home);
           click(window.get(), ctl::kPreviewStepBack);
         },
         0},
    };
    for (const auto& m : moves) {
      m.act();
      QVERIFY2(window->player().current() == m.picture, m.move);
      QVERIFY2(shown_image(window.get()) == duvview_picture(kind, m.picture), m.move);
      QCOMPARE(slider->value(), m.picture);
      QCOMPARE(text_of(window.get(), ctl::kPreviewPosition),
               QString("picture %1 / %2  0:00 / 0:00").arg(m.picture + 1).arg(kPictures));
    }
  }

  // A drag of the slider shows the place it passes and moves the picture
  // once, where it is let go.
  void sliderDragMovesOnceWhereLetGo() {
    const auto window = open_window(files_.at("MPEG video"));
    QVERIFY(window);
    auto* slider = control<QSlider>(window.get(), ctl::kPreviewSlider);
    QSignalSpy shown(window.get(), &CPreviewWindow::picture_shown);
    slider->setSliderDown(true);
    for (const int k : {3, 5, 8})
      slider->setSliderPosition(k);
    QCOMPARE(text_of(window.get(), ctl::kPreviewPosition),
             QString("picture 9 / %1  0:00 / 0:00").arg(kPictures));
    QCOMPARE(shown.size(), 0);
    QCOMPARE(window->player().current(), 0);
    slider->setSliderDown(false);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(window->player().current(), 8);
    QVERIFY(shown_image(window.get()) == duvview_picture("MPEG video", 8));
  }

  // A DUV file does not record its chroma format: 4:2:2 pictures show as
  // duvview --422 decodes them, from the file and from a movie.
  void fourTwoTwoDuvShowsRight_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"DUV 4:2:2", "ZMS 4:2:2"})
      QTest::newRow(kind) << kind;
  }
  void fourTwoTwoDuvShowsRight() {
    QFETCH(QString, kind);
    const auto window = open_window(files_.at(kind));
    QVERIFY(window);
    QCOMPARE(window->player().picture_count(), 4); // of duv_m2_422_dc9.m2v
    for (int k = 3; k >= 0; --k) {
      window->go_to(k);
      QCOMPARE(window->player().current(), k);
      QVERIFY(shown_image(window.get()) == duvview_picture(kind, k));
    }
  }

  // An MPEG stream that ends inside its last picture: that picture counts
  // (as ffprobe counts it); going there says so and leaves the picture
  // shown, and the whole pictures before it are still reached.
  void streamEndingInsideAPicture() {
    MessageRecorder boxes;
    Bytes stream = read_bytes(files_.at("MPEG video"));
    stream.resize(stream.size() * 6 / 10 + 100); // inside the seventh of ten pictures
    write_bytes(work_->file("cut.m2v"), stream);
    const auto window = open_window(work_->file("cut.m2v"));
    QVERIFY(window);
    QCOMPARE(window->player().picture_count(), 7);
    QTest::keyClick(window.get(), Qt::Key_End);
    QCOMPARE(window->player().current(), 0);
    QCOMPARE(boxes.texts(), QStringList{"file name: " + q(work_->file("cut.m2v")) +
                                        "\ninvalid data file\nthe input ends inside picture 7"});
    window->go_to(5);
    QCOMPARE(window->player().current(), 5);
    QVERIFY(shown_image(window.get()) == duvview_picture("MPEG video", 5));
    QCOMPARE(boxes.texts().size(), 1);
  }

  // Space plays every picture in order up to the last, where playing stops;
  // Space again starts over from the first. Space while playing pauses, and
  // a step goes on from the picture where it stopped.
  void playRunsThroughEveryPicture() {
    const auto window = open_window(files_.at("ZMS"));
    QVERIFY(window);
    QSignalSpy shown(window.get(), &CPreviewWindow::picture_shown);
    QTest::keyClick(window.get(), Qt::Key_Space);
    QVERIFY(window->is_playing());
    QCOMPARE(text_of(window.get(), ctl::kPreviewPlay), QString("&Pause"));
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_playing(), 20000);
    QVERIFY(!shown.isEmpty());
    int last = 0;
    for (const QList<QVariant>& signal : shown) {
      QVERIFY(signal.at(0).toInt() > last);
      last = signal.at(0).toInt();
    }
    QCOMPARE(last, kPictures - 1);
    QVERIFY(shown_image(window.get()) == duvview_picture("ZMS", kPictures - 1));
    QCOMPARE(text_of(window.get(), ctl::kPreviewPlay), QString("&Play"));

    shown.clear();
    pause_at_first_move(window.get());
    QTest::keyClick(window.get(), Qt::Key_Space);
    QCOMPARE(shown.value(0).value(0).toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_playing(), 20000);
    const int stopped = window->player().current();
    if (stopped < kPictures - 1) {
      QTest::keyClick(window.get(), Qt::Key_Right);
      QCOMPARE(window->player().current(), stopped + 1);
      QVERIFY(shown_image(window.get()) == duvview_picture("ZMS", stopped + 1));
    }
  }

  // With sound, the picture shown is the one of the sound's place as the
  // device reports it, within one picture: over the whole movie, and again
  // after a pause and a move.
  void soundClockDrivesThePictures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("rate");
    QTest::newRow("ADPCM") << "ADPCM" << 48000;
    QTest::newRow("PCM") << "PCM" << 22050;
  }
  void soundClockDrivesThePictures() {
    QFETCH(QString, kind);
    QFETCH(int, rate);
    const auto window = open_window(files_.at("sound"));
    QVERIFY(window);
    QCOMPARE(window->player().picture_count(), 75);
    QVERIFY(choose_sound(window.get(), kind));
    test_wave_tape() = TestWaveTape{};
    // The test device hands its buffers back as fast as the test runs, not in
    // real time: the window's clock takes no time between two of them, so the
    // pictures follow the device's reports alone, whatever the machine's load.
    window->set_time_source([] { return 0.0; });
    std::vector<std::pair<int, int>> seen; // picture shown, sound's picture
    connect(window.get(), &CPreviewWindow::picture_shown, this, [&](int k) {
      if (window->is_playing() && window->sound_drives())
        seen.emplace_back(k, sound_picture());
    });
    const auto expect_in_step = [&] {
      QVERIFY(seen.size() >= 3);
      for (const auto& [shown, sound] : seen)
        QVERIFY2(std::abs(shown - sound) <= 1,
                 qPrintable(QString("picture %1 at sound picture %2").arg(shown).arg(sound)));
    };

    QTest::keyClick(window.get(), Qt::Key_Space);
    QVERIFY(window->sound_drives());
    QCOMPARE(test_wave_tape().format.sampling_rate, rate);
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_playing(), 30000);
    QCOMPARE(window->player().current(), 74);
    expect_in_step();
    QVERIFY(seen.back().first >= 73);

    seen.clear();
    QTest::keyClick(window.get(), Qt::Key_Home);
    pause_at_first_move(window.get());
    QTest::keyClick(window.get(), Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_playing(), 30000);
    QVERIFY(window->player().current() < 74);
    control<QSlider>(window.get(), ctl::kPreviewSlider)->setValue(40);
    QCOMPARE(window->player().current(), 40);
    seen.clear();
    QTest::keyClick(window.get(), Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_playing(), 30000);
    expect_in_step();
    QVERIFY(seen.front().first >= 39 && seen.front().first <= 50);
  }

  // The sound follows the stream chosen while playing; Mute stops it and
  // the pictures play on.
  void streamChoiceSwitchesTheSound() {
    const auto window = open_window(files_.at("sound"));
    QVERIFY(window);
    QVERIFY(choose_sound(window.get(), "ADPCM"));
    test_wave_tape() = TestWaveTape{};
    test_wave_tape().done_interval_ms = 100; // a buffer of 0.4 s every 0.1 s
    click(window.get(), ctl::kPreviewPlay);
    QCOMPARE(test_wave_tape().format.sampling_rate, 48000);
    QCOMPARE(test_wave_tape().format.channels, 2);
    QVERIFY(choose_sound(window.get(), "PCM"));
    QTRY_VERIFY_WITH_TIMEOUT(test_wave_tape().opens == 2, 30000);
    QVERIFY(window->is_playing());
    QVERIFY(window->sound_drives());
    QCOMPARE(test_wave_tape().format.sampling_rate, 22050);
    QCOMPARE(test_wave_tape().format.channels, 1);
    click(window.get(), ctl::kPreviewMute);
    QTRY_VERIFY_WITH_TIMEOUT(!playback_is_open(), 30000);
    QVERIFY(!window->sound_drives());
    QCOMPARE(test_wave_tape().opens, 2);
    if (window->player().current() < 70) // the pictures play on alone
      QVERIFY(window->is_playing());
  }

  // A sound that cannot play is told once: Mute is checked and the pictures
  // play on alone.
  void soundThatCannotPlayMutes() {
    MessageRecorder boxes;
    const auto window = open_window(files_.at("sound"));
    QVERIFY(window);
    test_wave_tape() = TestWaveTape{};
    test_wave_tape().open_error = "no sound device";
    click(window.get(), ctl::kPreviewPlay);
    QCOMPARE(boxes.texts(), QStringList{"no sound device"});
    QVERIFY(control<QCheckBox>(window.get(), ctl::kPreviewMute)->isChecked());
    QVERIFY(window->is_playing());
    QVERIFY(!window->sound_drives());
    click(window.get(), ctl::kPreviewPlay);
    click(window.get(), ctl::kPreviewPlay);
    QCOMPARE(boxes.calls.size(), std::size_t(1)); // no new try, no new box
  }

  // While playing, Play reads Pause; the screenshot shows the window so,
  // with its sound.
  void playingShowsPause() {
    const auto window = open_window(files_.at("ZMS"));
    QVERIFY(window);
    window->resize(window->sizeHint() * 3 / 2);
    // The mono PCM stream: a buffer is 5 pictures, handed back each second,
    // so the window still plays while the screenshot is taken.
    QVERIFY(choose_sound(window.get(), "PCM"));
    test_wave_tape() = TestWaveTape{};
    test_wave_tape().done_interval_ms = 1000;
    QString while_playing;
    pause_at_first_move(window.get(), [&] {
      while_playing = text_of(window.get(), ctl::kPreviewPlay);
      save_screenshot(window.get(), "kelmuxw_preview");
    });
    click(window.get(), ctl::kPreviewPlay);
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_playing(), 20000);
    QCOMPARE(while_playing, QString("&Pause"));
    QCOMPARE(text_of(window.get(), ctl::kPreviewPlay), QString("&Play"));
  }

  // The picture keeps its aspect in a window of another shape.
  void pictureKeepsItsAspect() {
    const auto window = open_window(files_.at("DUV"));
    QVERIFY(window);
    window->resize(900, 400);
    QTRY_COMPARE(window->size(), QSize(900, 400));
    const QRect drawn = control<PictureArea>(window.get(), ctl::kPreviewPicture)->image_rect();
    QVERIFY(drawn.height() > 144);
    QVERIFY(qAbs(drawn.width() * 144 - drawn.height() * 176) <= 176);
  }

  // Play is offered once a file with pictures was shown; it opens the Preview
  // on that file, which Escape closes, sound and all.
  void infoPagePlayOpensThePreview() {
    PageHarness<CInfoPage> h;
    auto* play = control<QPushButton>(h.page(), ctl::kPlay);
    QVERIFY(!play->isEnabled());
    const std::pair<const char*, bool> kinds[] = {
        {"WAV", false}, {"DUV", true}, {"ADS", false}, {"MPEG video", true}, {"ZMS", true}};
    for (const auto& [kind, offered] : kinds) {
      type_into(control(h.page(), ctl::kFile), q(files_.at(kind)));
      click(h.page(), ctl::kShow);
      QVERIFY2(play->isEnabled() == offered, kind);
    }
    click(h.page(), ctl::kPlay);
    QPointer<CPreviewWindow> preview = h.page()->preview();
    QVERIFY(preview);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QCOMPARE(preview->windowFilePath(), q(files_.at("ZMS")));
    QVERIFY(shown_image(preview) == duvview_picture("ZMS", 0));
    QCOMPARE(h.boxes.texts(), QStringList());
    test_wave_tape() = TestWaveTape{};
    test_wave_tape().done_interval_ms = 1000; // still playing when Escape comes
    click(preview, ctl::kPreviewPlay);
    QVERIFY(preview->sound_drives());
    QTest::keyClick(preview, Qt::Key_Escape);
    QTRY_VERIFY(preview.isNull());
    QVERIFY(h.page()->preview() == nullptr);
    QVERIFY(!playback_is_open()); // the sound went with the window
  }

  // A request to end the program closes the Preview with the main window.
  // (Last: the program counts as ending from here on.)
  void endingTheProgramClosesThePreview() {
    PageHarness<CInfoPage> h;
    type_into(control(h.page(), ctl::kFile), q(files_.at("DUV")));
    click(h.page(), ctl::kShow);
    click(h.page(), ctl::kPlay);
    QPointer<CPreviewWindow> preview = h.page()->preview();
    QVERIFY(preview);
    end_program(&h.sheet());
    QTRY_VERIFY(preview.isNull());
    QVERIFY(!h.sheet().isVisible());
  }

  void cleanupTestCase() { work_.reset(); }
};

KELMUX_QTEST_MAIN(PreviewTest)
#include "preview_qtest.moc"
