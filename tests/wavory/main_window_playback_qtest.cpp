// Play, Pause and Stop in the main window, on the test audio device: while
// the input plays only Stop, Pause, the slider and Exit are usable and the
// time follows the samples played; Space pauses, the arrows seek; the end
// of the stream, Stop, or a device that cannot open give the window back as
// it was, with the time at 0:00 and the focus on Play.
#include "player/playback/playback.h"
#include "player/playback/test_wave_out.h"
#include "player/ui/wavory_program.h"
#include "tests/support/qt_test_main.h"
#include "tests/wavory/main_window_support.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

class MainWindowPlaybackTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ScratchDir> dir_;
  std::unique_ptr<WindowUnderTest> w_;

  QString timer_text() const { return w_->text("txtTimer"); }
  // A stereo 11025 Hz WAV file of the given length, opened.
  void open_wav(std::uint32_t seconds) {
    const std::string path = dir_->file("tone.wav");
    write_bytes(path, ramp_wav(seconds, 11025, 2));
    QVERIFY(w_->window.open_input(path, "tone.wav"));
  }

private slots:
  void initTestCase() { qputenv("WAVORY_AUDIO", "test"); }

  void init() {
    test_wave_tape() = TestWaveTape{};
    dir_ = std::make_unique<ScratchDir>(user_home(), "Music"); // shown in the screenshot
    w_ = std::make_unique<WindowUnderTest>();
    QVERIFY(w_->show());
  }

  void cleanup() {
    if (playback_is_open())
      playback_stop();
    QTRY_VERIFY(!playback_is_open());
    w_.reset();
    dir_.reset();
  }

  void playing_leaves_only_stop_and_gives_the_window_back() {
    open_wav(1);
    const QStringList before = w_->enabled();
    w_->click("cmdPlay");
    QVERIFY(playback_is_open());
    QCOMPARE(w_->enabled(), (QStringList{"frmInput", "cmdStop", "cmdPause", "txtTimer",
                                         "sldPosition", "cmdExit"}));
    QCOMPARE(test_wave_tape().opens, 1);
    QCOMPARE(test_wave_tape().format.sampling_rate, 11025);
    QCOMPARE(test_wave_tape().format.channels, 2);
    // The end of the stream: the fifth buffer back restores the window.
    QTRY_VERIFY(!playback_is_open());
    QCOMPARE(w_->enabled(), before);
    QCOMPARE(timer_text(), QStringLiteral("0:00 / 0:01"));
    QCOMPARE(w_->window.focusWidget(), w_->control("cmdPlay"));
    QCOMPARE(test_wave_tape().bytes.size(), std::size_t{11025 * 4});
    QVERIFY(w_->log.boxes.empty());
  }

  // The display and the slider follow the samples the device has played:
  // each buffer that comes back moves them on by its frames.
  void time_follows_the_samples_played_and_stop_gives_the_window_back() {
    open_wav(8);
    const QStringList before = w_->enabled();
    std::vector<std::pair<quint64, QString>> shown;
    bool stopped = false;
    connect(&w_->window, &MainWindow::positionShown, this, [&](quint64 frame) {
      shown.emplace_back(frame, timer_text());
      QCOMPARE(w_->control<QSlider>("sldPosition")->value(), int(frame));
      if (frame >= 3 * 11025 && !stopped) {
        stopped = true;
        save_screenshot(&w_->window, "wavory_main_playing");
        w_->click("cmdStop");
      }
    });
    w_->click("cmdPlay");
    QTRY_VERIFY(!playback_is_open());
    QCOMPARE(test_wave_tape().resets, 1);
    QCOMPARE(w_->enabled(), before);
    QCOMPARE(timer_text(), QStringLiteral("0:00 / 0:08"));
    QCOMPARE(w_->window.focusWidget(), w_->control("cmdPlay"));
    // Frame 0 at Play, then the sum of the buffers back so far, then 0 again.
    QVERIFY(shown.size() >= 4);
    QCOMPARE(shown.front().first, quint64{0});
    QCOMPARE(shown.back().first, quint64{0});
    quint64 frames = 0;
    for (std::size_t i = 1; i + 1 < shown.size(); ++i) {
      frames += test_wave_tape().write_lengths[i - 1] / 4;
      QCOMPARE(shown[i].first, frames);
      QCOMPARE(shown[i].second, QString::asprintf("0:%02d / 0:08", int(frames / 11025)));
    }
    QVERIFY(test_wave_tape().bytes.size() < std::size_t{8 * 11025 * 4});
  }

  // Space holds and resumes the sound; Right and Left move it five seconds,
  // also while it is held; the display follows each move.
  void space_pauses_and_arrows_seek() {
    open_wav(8);
    std::vector<quint64> shown;
    connect(&w_->window, &MainWindow::positionShown, this, [&](quint64 frame) {
      shown.push_back(frame);
      if (shown.size() == 3) // the second buffer back
        QTest::keyClick(&w_->window, Qt::Key_Space);
    });
    w_->click("cmdPlay");
    QTRY_COMPARE(test_wave_tape().pauses, 1);
    QVERIFY(playback_is_paused());
    QCOMPARE(w_->control<QPushButton>("cmdPause")->text(), QStringLiteral("Res&ume"));
    const quint64 held = shown.back();
    QCOMPARE(playback_position(), held);
    save_screenshot(&w_->window, "wavory_main_paused");

    QTest::keyClick(&w_->window, Qt::Key_Right);
    QCOMPARE(shown.back(), held + 5 * 11025);
    QCOMPARE(playback_position(), held + 5 * 11025);
    QCOMPARE(timer_text(), QString::asprintf("0:%02d / 0:08", int((held + 5 * 11025) / 11025)));
    QTest::keyClick(&w_->window, Qt::Key_Left);
    QCOMPARE(playback_position(), held);
    QCOMPARE(test_wave_tape().resets, 2);
    QVERIFY(playback_is_paused());

    QTest::keyClick(&w_->window, Qt::Key_Space);
    QVERIFY(!playback_is_paused());
    QCOMPARE(w_->control<QPushButton>("cmdPause")->text(), QStringLiteral("Pa&use"));
    QTRY_VERIFY(!playback_is_open());
    // Played to the end from where it was held: the last bytes are the file's.
    const Bytes wav = ramp_wav(8, 11025, 2);
    const Bytes& got = test_wave_tape().bytes;
    QVERIFY(got.size() >= (8 * 11025 - held) * 4);
    QVERIFY(std::equal(got.end() - std::ptrdiff_t((8 * 11025 - held) * 4), got.end(),
                       wav.begin() + 44 + std::ptrdiff_t(held * 4)));
  }

  // Exit stays usable while the sound plays: it stops it and closes.
  void exit_while_playing_stops_and_closes() {
    open_wav(8);
    QSignalSpy closed(&w_->window, &MainWindow::closed);
    connect(&w_->window, &MainWindow::positionShown, this, [&](quint64 frame) {
      if (frame > 0 && closed.isEmpty())
        w_->click("cmdExit");
    });
    w_->click("cmdPlay");
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(test_wave_tape().resets, 1);
    QTRY_VERIFY(!playback_is_open());
    QVERIFY(test_wave_tape().bytes.size() < std::size_t{8 * 11025 * 4});
  }

  void device_that_cannot_open_gives_the_window_back_at_once() {
    test_wave_tape().open_error = "No audio output device is available.";
    open_wav(1);
    const QStringList before = w_->enabled();
    w_->click("cmdPlay");
    QVERIFY(!playback_is_open());
    QCOMPARE(w_->log.take_texts(), QStringList{"No audio output device is available."});
    QCOMPARE(w_->enabled(), before);
    QCOMPARE(timer_text(), QStringLiteral("0:00 / 0:01"));
    QCOMPARE(w_->window.focusWidget(), w_->control("cmdPlay"));
  }

  void play_refuses_an_invalid_field() {
    write_bytes(dir_->file("take.raw"), Bytes(30000, 0x11));
    QVERIFY(w_->window.open_input(dir_->file("take.raw"), "take.raw"));
    // A value no typing could leave behind: the field's own check refuses it.
    w_->session.input.format = FormatKind::RawAdpcm;
    w_->session.input.interleave = 0x18;
    w_->click("cmdPlay");
    QCOMPARE(w_->log.take_texts(),
             QStringList{"Interleave for ADPCM compression must be a multiple of 0x10."});
    QCOMPARE(test_wave_tape().opens, 0);
    QCOMPARE(QApplication::focusWidget(), w_->control("txtInputInterleave"));
  }

  void command_line_with_an_input_alone_plays_it() {
    const std::string path = dir_->file("voice.wav");
    write_bytes(path, ramp_wav(1, 22050, 1));
    QVERIFY(parse_command_line(w_->window, {path}));
    QCOMPARE(test_wave_tape().opens, 0); // queued for the message loop
    QTRY_COMPARE(test_wave_tape().opens, 1);
    QCOMPARE(test_wave_tape().format.sampling_rate, 22050);
    QTRY_VERIFY(!playback_is_open());
    QCOMPARE(test_wave_tape().bytes.size(), std::size_t{22050 * 2});
  }
};

KELMUX_QTEST_MAIN(MainWindowPlaybackTest)
#include "main_window_playback_qtest.moc"
