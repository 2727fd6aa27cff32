// Playback on the test device: files made by sox and kelmux are detected
// and played as the main window plays them; the device's tape shows the
// buffers it was given, and a stand-in window counts the finished events.
#include <QtTest>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/formats/detect.h"
#include "player/formats/input_reader.h"
#include "player/playback/playback.h"
#include "player/playback/test_wave_out.h"
#include "tests/support/files.h"
#include "tests/support/player_test_hooks.h"
#include "tests/support/process.h"
#include "tests/support/qt_test_main.h"

using Lengths = std::vector<std::uint32_t>;

namespace {

std::string title_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Stands in for the main window: counts the finished events and notes what
// playback looked like when each came.
class Window : public QObject {
public:
  int finished = 0;
  bool open_at_finish = true;
  int returns_at_finish = -1;
  std::function<void()> on_finished;
  // Each buffer back played: the position then.
  std::vector<std::uint64_t> positions;
  std::function<void()> on_progress;

protected:
  bool event(QEvent* event) override {
    if (event->type() == PlaybackProgressEvent::registered_type()) {
      positions.push_back(playback_position());
      if (on_progress)
        on_progress();
      return true;
    }
    if (event->type() != PlaybackFinishedEvent::registered_type())
      return QObject::event(event);
    ++finished;
    open_at_finish = playback_is_open();
    returns_at_finish = test_wave_tape().returns;
    if (on_finished)
      on_finished();
    return true;
  }
};

// Everything input_read delivers for the file, in pieces of another size
// than playback's buffers.
Bytes reader_bytes(const std::string& path, std::size_t stream = 0) {
  AudioSession session;
  if (!detect_input_file(session, path, title_of(path)) ||
      (stream != 0 && !select_stream(session, stream)) || !input_open(session))
    return {};
  Bytes all, piece(3000);
  for (int calls = 0; !input_at_end(session) && !input_failed(session) && calls < 100000; ++calls) {
    const std::size_t n = input_read(session, piece.data(), piece.size());
    all.insert(all.end(), piece.begin(), piece.begin() + std::ptrdiff_t(n));
  }
  input_close(session);
  return all;
}

// The sound data of a canonical WAV file (44-byte header).
Bytes wav_data(const std::string& path) {
  const Bytes file = read_bytes(path);
  return Bytes(file.begin() + 44, file.end());
}

} // namespace

class PlaybackTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ScratchDir> media_;

  std::string media(const std::string& name) const { return media_->file(name); }

  void make(const std::vector<std::string>& argv) {
    const ProcessResult r = run_process(argv);
    QVERIFY2(r.status == 0, r.err.c_str());
  }
  void sox_tone(const std::string& name, int rate, int channels, const char* seconds) {
    make({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16",
          media(name), "synth", seconds, "sine", "1000", "sine", "1500", "gain", "-6"});
  }

  // Where the seek tests ask to go: 0.3 s into the stream, plus an odd few
  // frames that lie inside a block.
  static std::uint64_t asked_frame(const AudioSession& session) {
    return std::uint64_t(session.input.sample_rate) * 3 / 10 + 13;
  }

  // Detects the file and starts playing it to the window.
  bool start(AudioSession& session, const std::string& path, Window& window,
             std::size_t stream = 0) {
    clear_player_hooks();
    if (!detect_input_file(session, path, title_of(path)) ||
        (stream != 0 && !select_stream(session, stream)))
      return false;
    return playback_start(session, &window);
  }

  // Playback has ended as it should: the window was told once, with the
  // device already closed, after every buffer it was given and the five of
  // the start came back; the input is closed; nothing more comes.
  void check_ended(const Window& window, const AudioSession& session) {
    QTRY_COMPARE(window.finished, 1);
    QVERIFY(!window.open_at_finish);
    QVERIFY(!playback_is_open());
    QVERIFY(!session.reader.file.is_open());
    const TestWaveTape& tape = test_wave_tape();
    QCOMPARE(window.returns_at_finish, int(tape.write_lengths.size()) + 5);
    QCOMPARE(tape.closes, 1);
    QTest::qWait(60);
    QCOMPARE(window.finished, 1);
    QCOMPARE(tape.returns, window.returns_at_finish);
  }

  // The start was refused: nothing open, nothing comes back, nobody told.
  void check_refused(const Window& window, const AudioSession& session) {
    QVERIFY(!playback_is_open());
    QVERIFY(!session.reader.file.is_open());
    QTest::qWait(50);
    QCOMPARE(window.finished, 0);
    QCOMPARE(test_wave_tape().returns, 0);
  }

private slots:
  void initTestCase() {
    media_ = std::make_unique<ScratchDir>();
    sox_tone("stereo48k.wav", 48000, 2, "1");
    sox_tone("mono44k.wav", 44100, 1, "1");
    sox_tone("mono11k.wav", 11025, 1, "2");
    sox_tone("stereo48k_10s.wav", 48000, 2, "10");
    sox_tone("short.wav", 11025, 1, "0.1");
    // Headerless PCM: the same sound as the stereo WAV.
    make({"sox", media("stereo48k.wav"), "-t", "raw", media("stereo48k.pcm")});
    const ProcessResult adpcm =
        run_kelmux({"e", "-o", "-a", media("stereo48k.wav"), media("stereo48k_adpcm.wuk")});
    QVERIFY2(adpcm.status == 0, adpcm.err.c_str());
    const ProcessResult pcm =
        run_kelmux({"e", "-o", media("mono44k.wav"), media("mono44k_pcm.ads")});
    QVERIFY2(pcm.status == 0, pcm.err.c_str());
    write_text(media("m.mux"), "zms\nstream adpcm:0\ninput \"" + media("stereo48k_adpcm.wuk") +
                                   "\"\nend\nstream pcm:1\ninput \"" + media("mono44k_pcm.ads") +
                                   "\"\nend\nend\n");
    const ProcessResult mux = run_kelmux({"m", "-o", media("m.mux"), media("movie.zms")});
    QVERIFY2(mux.status == 0, mux.err.c_str());
    // Headerless ADPCM: the body of the ADS file without its 40-byte header.
    const Bytes wuk = read_bytes(media("stereo48k_adpcm.wuk"));
    write_bytes(media("stereo48k.adpcm"), Bytes(wuk.begin() + 40, wuk.end()));
  }

  void init() {
    qputenv("WAVORY_AUDIO", "test");
    test_wave_tape() = TestWaveTape{};
    clear_player_hooks();
  }

  void cleanup() { QVERIFY(!playback_is_open()); }

  void finishedEventHasItsOwnNumber() {
    QCOMPARE(int(PlaybackFinishedEvent::registered_type()), 0x13FE);
    QCOMPARE(PlaybackFinishedEvent().type(), PlaybackFinishedEvent::registered_type());
  }

  // Buffers of 0.2 s x block align x channels x rate, worked out by hand;
  // the stream goes out in full buffers and one with the rest.
  void buffersAreSizedFromTheInput_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<Lengths>("writes");
    QTest::newRow("48 kHz stereo, 1 s: 1.6 x 48000 = 76800")
        << "stereo48k.wav" << 2 << 48000 << Lengths{76800, 76800, 38400};
    QTest::newRow("44.1 kHz mono, 1 s: 0.4 x 44100 = 17640")
        << "mono44k.wav" << 1 << 44100 << Lengths(5, 17640);
    QTest::newRow("11025 Hz mono, 2 s: 4410") << "mono11k.wav" << 1 << 11025 << Lengths(10, 4410);
  }
  void buffersAreSizedFromTheInput() {
    QFETCH(QString, file);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(Lengths, writes);
    test_wave_tape().done_interval_ms = 2;
    AudioSession session;
    Window window;
    QVERIFY(start(session, media(file.toStdString()), window));
    QVERIFY(playback_is_open());
    check_ended(window, session);
    const TestWaveTape& tape = test_wave_tape();
    QCOMPARE(tape.opens, 1);
    QCOMPARE(tape.format.channels, channels);
    QCOMPARE(tape.format.sampling_rate, rate);
    QCOMPARE(tape.format.bits, 16);
    QCOMPARE(tape.write_lengths, writes);
    QCOMPARE(tape.bytes, wav_data(media(file.toStdString())));
    QCOMPARE(tape.resets, 0);
    QVERIFY(recorded_boxes().empty());
  }

  // The device receives exactly the PCM the reader delivers: ADPCM decoded,
  // ZMS packets joined, and, for the PCM files, the samples as sox wrote them.
  void deviceGetsWhatTheReaderDelivers_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("stream");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("pcm_source"); // the same samples as sox wrote them; "": none
    QTest::newRow("WAV") << "stereo48k.wav" << 0 << int(FormatKind::WavPcm) << "stereo48k.wav";
    QTest::newRow("WUK ADPCM from kelmux e -a")
        << "stereo48k_adpcm.wuk" << 0 << int(FormatKind::WukAdpcm) << "";
    QTest::newRow("ZMS ADPCM stream") << "movie.zms" << 0 << int(FormatKind::ZmsAdpcm) << "";
    QTest::newRow("ZMS PCM stream") << "movie.zms" << 1 << int(FormatKind::ZmsPcm) << "mono44k.wav";
    QTest::newRow("RAW PCM") << "stereo48k.pcm" << 0 << int(FormatKind::RawPcm) << "stereo48k.wav";
    QTest::newRow("RAW ADPCM") << "stereo48k.adpcm" << 0 << int(FormatKind::RawAdpcm) << "";
  }
  void deviceGetsWhatTheReaderDelivers() {
    QFETCH(QString, file);
    QFETCH(int, stream);
    QFETCH(int, format);
    QFETCH(QString, pcm_source);
    test_wave_tape().done_interval_ms = 2;
    const std::string path = media(file.toStdString());
    AudioSession session;
    Window window;
    QVERIFY(start(session, path, window, std::size_t(stream)));
    QCOMPARE(int(session.input.format), format);
    check_ended(window, session);
    const Bytes expected = reader_bytes(path, std::size_t(stream));
    QVERIFY(expected.size() > 40000);
    QCOMPARE(test_wave_tape().bytes, expected);
    if (pcm_source.isEmpty())
      return;
    // An ADS body is padded with silence to whole interleave units.
    const Bytes pcm = wav_data(media(pcm_source.toStdString()));
    const Bytes& got = test_wave_tape().bytes;
    QVERIFY(got.size() >= pcm.size() && got.size() < pcm.size() + 512);
    QCOMPARE(Bytes(got.begin(), got.begin() + std::ptrdiff_t(pcm.size())), pcm);
    QVERIFY(std::all_of(got.begin() + std::ptrdiff_t(pcm.size()), got.end(),
                        [](std::uint8_t b) { return b == 0; }));
  }

  // The whole stream fits the first buffer: it goes out with all of it, and
  // the reader has ended, so the other four are not filled and come back
  // without reaching the device; the window is told once all five are back.
  // An empty stream (a file that holds no sound is refused when it is opened;
  // a RAW offset at the end of the file gives one) sends one buffer of
  // length 0, which the device hands back at once.
  void streamShorterThanOneBuffer_data() {
    QTest::addColumn<bool>("empty");
    QTest::addColumn<Lengths>("writes");
    // 0.1 s at 11025 Hz: 1103 frames of 2 bytes; a buffer holds 4410 bytes.
    QTest::newRow("0.1 s of 11025 Hz mono") << false << Lengths{2206};
    QTest::newRow("empty") << true << Lengths{0};
  }
  void streamShorterThanOneBuffer() {
    QFETCH(bool, empty);
    QFETCH(Lengths, writes);
    AudioSession session;
    Window window;
    clear_player_hooks();
    QVERIFY(detect_input_file(session, media("short.wav"), "short.wav"));
    if (empty)
      session.input.data_length = 0;
    QVERIFY(playback_start(session, &window));
    check_ended(window, session);
    QCOMPARE(test_wave_tape().write_lengths, writes);
    QCOMPARE(test_wave_tape().bytes, empty ? Bytes{} : wav_data(media("short.wav")));
    QCOMPARE(test_wave_tape().returns, int(writes.size()) + 5);
  }

  // Stop while buffers cycle: the device is reset, the five come back, the
  // window is told once, and the device got the start of the stream only.
  void stopDuringPlayback() {
    test_wave_tape().done_interval_ms = 100;
    AudioSession session;
    Window window;
    QVERIFY(start(session, media("stereo48k_10s.wav"), window));
    QTRY_VERIFY(test_wave_tape().write_lengths.size() >= 6);
    playback_stop();
    const std::size_t written = test_wave_tape().write_lengths.size();
    QCOMPARE(test_wave_tape().resets, 1);
    check_ended(window, session);
    const TestWaveTape& tape = test_wave_tape();
    QCOMPARE(tape.write_lengths.size(), written);
    QVERIFY(written < 25); // 10 s are 25 buffers
    const Bytes all = wav_data(media("stereo48k_10s.wav"));
    QCOMPARE(tape.bytes, Bytes(all.begin(), all.begin() + std::ptrdiff_t(76800 * written)));
    playback_stop(); // after the end: nothing
    QCOMPARE(test_wave_tape().resets, 1);
  }

  // The stream has been read to its end and the last buffers are still
  // queued: Stop silences them too, and the window is told at once instead
  // of after the sound.
  void stopWhileDraining() {
    test_wave_tape().done_interval_ms = 2000;
    AudioSession session;
    Window window;
    QVERIFY(start(session, media("short.wav"), window));
    QTRY_COMPARE(test_wave_tape().write_lengths.size(), std::size_t(1));
    QTest::qWait(20);
    QCOMPARE(window.finished, 0);
    QElapsedTimer clock;
    clock.start();
    playback_stop();
    QCOMPARE(test_wave_tape().resets, 1);
    check_ended(window, session);
    QVERIFY(clock.elapsed() < 1000);
  }

  // Play while the last buffers drain: no second device. Once the window has
  // been told, it can play again at once, even from the finished event.
  void playAgainWhileDraining() {
    test_wave_tape().done_interval_ms = 1000;
    AudioSession session;
    Window window;
    QVERIFY(start(session, media("short.wav"), window));
    QTRY_COMPARE(test_wave_tape().write_lengths.size(), std::size_t(1));
    QVERIFY(!playback_start(session, &window));
    AudioSession other;
    QVERIFY(!start(other, media("mono44k.wav"), window));
    QCOMPARE(test_wave_tape().opens, 1);
    QVERIFY(recorded_boxes().empty());
    QVERIFY(playback_is_open());

    bool again = false;
    window.on_finished = [&] { again = playback_start(session, &window); };
    QTRY_COMPARE(window.finished, 1);
    QVERIFY(again);
    QCOMPARE(test_wave_tape().opens, 2);
    window.on_finished = nullptr;
    QTRY_COMPARE(window.finished, 2);
    QVERIFY(!playback_is_open());
    QCOMPARE(test_wave_tape().write_lengths, (Lengths{2206, 2206}));
    QCOMPARE(test_wave_tape().closes, 2);
  }

  // No device: the device's own text in an error box; nothing stays open,
  // the input is not opened, the window is not told.
  void deviceOpenFailure() {
    test_wave_tape().open_error = "No audio output device is available.";
    AudioSession session;
    Window window;
    QVERIFY(!start(session, media("stereo48k.wav"), window));
    QCOMPARE(recorded_box_texts(),
             std::vector<std::string>{"No audio output device is available."});
    QVERIFY(!recorded_boxes()[0].system_error);
    check_refused(window, session);

    test_wave_tape().open_error.clear();
    QVERIFY(start(session, media("stereo48k.wav"), window));
    check_ended(window, session);
  }

  // The file went away after it was opened in the window: the reader's
  // message, and the device that had been opened is closed again.
  void inputOpenFailure() {
    ScratchDir dir;
    const std::string path = dir.file("gone.wav");
    write_bytes(path, read_bytes(media("stereo48k.wav")));
    AudioSession session;
    Window window;
    clear_player_hooks();
    QVERIFY(detect_input_file(session, path, title_of(path)));
    QVERIFY(::unlink(path.c_str()) == 0);
    QVERIFY(!playback_start(session, &window));
    QCOMPARE(recorded_box_texts(), std::vector<std::string>{"Unable to open input file."});
    QVERIFY(recorded_boxes()[0].system_error);
    QCOMPARE(test_wave_tape().opens, 1);
    QCOMPARE(test_wave_tape().closes, 1);
    check_refused(window, session);
  }

  // The device fails mid-stream (its sound server went away): nothing more
  // is queued, playback ends as at the end of the stream, without a box.
  void deviceFailingEndsPlayback() {
    test_wave_tape().fail_at_write = 7;
    AudioSession session;
    Window window;
    QVERIFY(start(session, media("stereo48k_10s.wav"), window));
    check_ended(window, session);
    QCOMPARE(test_wave_tape().write_lengths, Lengths(7, 76800));
    QVERIFY(recorded_boxes().empty());
  }

  // The file is cut after it was opened in the window: playback plays what
  // is there and ends. A cut inside a sample frame leaves that frame out.
  void streamCutShortEndsPlayback_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("keep"); // bytes of the file kept
    QTest::addColumn<int>("align");
    QTest::newRow("WAV cut inside a frame") << "stereo48k_10s.wav" << 100003 << 4;
    QTest::newRow("WUK ADPCM") << "stereo48k_adpcm.wuk" << 30000 << 4;
    QTest::newRow("ZMS") << "movie.zms" << 50000 << 4;
  }
  void streamCutShortEndsPlayback() {
    QFETCH(QString, file);
    QFETCH(int, keep);
    QFETCH(int, align);
    test_wave_tape().done_interval_ms = 2;
    ScratchDir dir;
    const std::string path = dir.file("cut_" + file.toStdString());
    const Bytes whole = read_bytes(media(file.toStdString()));
    write_bytes(path, whole);
    AudioSession session;
    Window window;
    clear_player_hooks();
    QVERIFY(detect_input_file(session, path, title_of(path)));
    QVERIFY(::truncate(path.c_str(), keep) == 0);
    QVERIFY(playback_start(session, &window));
    check_ended(window, session);
    const TestWaveTape& tape = test_wave_tape();
    for (const std::uint32_t length : tape.write_lengths)
      QCOMPARE(length % std::uint32_t(align), 0u);
    const Bytes delivered = reader_bytes(path);
    QVERIFY(!delivered.empty());
    QCOMPARE(tape.bytes,
             Bytes(delivered.begin(),
                   delivered.begin() + std::ptrdiff_t(delivered.size() / align * align)));
    if (file.endsWith(".wav"))
      QCOMPARE(tape.bytes.size(), std::size_t((keep - 44) / align * align));
    QVERIFY(recorded_boxes().empty());
  }

  // The window goes away while the sound plays: playback stops at once,
  // without telling anybody; a new window plays again.
  void windowGoingAwayStopsPlayback() {
    test_wave_tape().done_interval_ms = 40;
    AudioSession session;
    auto window = std::make_unique<Window>();
    QVERIFY(start(session, media("stereo48k_10s.wav"), *window));
    QTRY_VERIFY(test_wave_tape().write_lengths.size() >= 5);
    window.reset();
    QVERIFY(!playback_is_open());
    QVERIFY(!session.reader.file.is_open());
    QCOMPARE(test_wave_tape().closes, 1);
    const int returns = test_wave_tape().returns;
    const std::size_t written = test_wave_tape().write_lengths.size();
    QTest::qWait(100);
    QCOMPARE(test_wave_tape().returns, returns);
    QCOMPARE(test_wave_tape().write_lengths.size(), written);

    test_wave_tape() = TestWaveTape{};
    test_wave_tape().done_interval_ms = 2;
    Window next;
    QVERIFY(start(session, media("short.wav"), next));
    check_ended(next, session);
  }

  // The sound card with no sound server: its text at once, nothing open.
  // Pause holds the sound where it is: nothing comes back while paused, the
  // position stays, and after resume the device gets the rest, so the whole
  // stream reaches it once, without a gap or a repeat.
  void pauseResumesAtTheSameSample_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("stream");
    QTest::newRow("WAV") << "stereo48k_10s.wav" << 0;
    QTest::newRow("WUK ADPCM") << "stereo48k_adpcm.wuk" << 0;
    QTest::newRow("ZMS PCM stream") << "movie.zms" << 1;
  }
  void pauseResumesAtTheSameSample() {
    QFETCH(QString, file);
    QFETCH(int, stream);
    test_wave_tape().done_interval_ms = 2;
    const std::string path = media(file.toStdString());
    AudioSession session;
    Window window;
    std::uint64_t at_pause = 0;
    int returns_at_pause = -1;
    window.on_progress = [&] {
      if (window.positions.size() != 2)
        return;
      QVERIFY(playback_pause());
      at_pause = playback_position();
      returns_at_pause = test_wave_tape().returns;
    };
    QVERIFY(start(session, path, window, std::size_t(stream)));
    QTRY_COMPARE(test_wave_tape().pauses, 1);
    QVERIFY(playback_is_paused());
    // Whatever was already on its way back has arrived; then nothing moves.
    QTRY_COMPARE(test_wave_tape().returns, returns_at_pause);
    QCoreApplication::processEvents();
    QCOMPARE(test_wave_tape().returns, returns_at_pause);
    QCOMPARE(playback_position(), at_pause);
    QCOMPARE(at_pause,
             std::uint64_t(test_wave_tape().write_lengths[0] + test_wave_tape().write_lengths[1]) /
                 (2u * session.input.channels));
    QVERIFY(playback_resume());
    QVERIFY(!playback_is_paused());
    check_ended(window, session);
    QCOMPARE(test_wave_tape().bytes, reader_bytes(path, std::size_t(stream)));
  }

  // A seek lands on the start of the chunk that holds the frame asked for:
  // an ADPCM block (28 samples a channel, an interleave unit's worth of them
  // for stereo), any frame of plain PCM; from there the device gets what the
  // reader delivers from that place on.
  // A seek comes while the sound plays (the first buffer back) or before
  // any buffer was filled (at once after the start).
  void seekLandsOnTheAskedBlock_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("stream");
    QTest::addColumn<bool>("while_playing");
    QTest::newRow("WAV while playing") << "stereo48k_10s.wav" << 0 << true;
    QTest::newRow("RAW PCM") << "stereo48k.pcm" << 0 << false;
    QTest::newRow("WUK ADPCM") << "stereo48k_adpcm.wuk" << 0 << false;
    QTest::newRow("ZMS ADPCM stream") << "movie.zms" << 0 << false;
    QTest::newRow("ZMS PCM stream") << "movie.zms" << 1 << false;
  }
  void seekLandsOnTheAskedBlock() {
    QFETCH(QString, file);
    QFETCH(int, stream);
    QFETCH(bool, while_playing);
    test_wave_tape().done_interval_ms = 2;
    const std::string path = media(file.toStdString());
    AudioSession session;
    Window window;
    std::size_t writes_before_seek = 0;
    std::size_t seek_progress = 0;
    const auto seek = [&] {
      writes_before_seek = test_wave_tape().write_lengths.size();
      seek_progress = window.positions.size();
      QVERIFY(playback_seek(asked_frame(session)));
    };
    window.on_progress = [&] {
      if (while_playing && window.positions.size() == 1)
        seek();
    };
    QVERIFY(start(session, path, window, std::size_t(stream)));
    if (!while_playing)
      seek();
    const FileParams input = session.input;
    check_ended(window, session);
    QCOMPARE(test_wave_tape().resets, 1);
    // The chunk in frames, from the layout of the stream.
    const std::uint64_t block =
        format_is_adpcm(input.format) ? (input.channels == 2 ? input.interleave / 16 * 28 : 28) : 1;
    const std::uint64_t landed = asked_frame(session) / block * block;
    // The first buffer played after the seek starts at the landing frame.
    const std::size_t frame_bytes = 2u * input.channels;
    const TestWaveTape& tape = test_wave_tape();
    QVERIFY(window.positions.size() > seek_progress);
    QCOMPARE(window.positions[seek_progress],
             landed + tape.write_lengths[writes_before_seek] / frame_bytes);
    if (format_is_adpcm(input.format))
      return; // the decoder starts afresh at the block: not the bytes of one pass
    std::size_t before = 0;
    for (std::size_t i = 0; i < writes_before_seek; ++i)
      before += tape.write_lengths[i];
    const Bytes all = reader_bytes(path, std::size_t(stream));
    QCOMPARE(Bytes(tape.bytes.begin() + std::ptrdiff_t(before), tape.bytes.end()),
             Bytes(all.begin() + std::ptrdiff_t(landed * frame_bytes), all.end()));
  }

  void soundCardWithoutServer() {
    qunsetenv("WAVORY_AUDIO");
    qputenv("PULSE_SERVER", QByteArray("unix:") + QDir::tempPath().toUtf8() + "/no-server/native");
    AudioSession session;
    QElapsedTimer clock;
    clock.start();
    {
      Window window;
      QVERIFY(!start(session, media("stereo48k.wav"), window));
    }
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(recorded_box_texts(),
             std::vector<std::string>{"No audio output device is available."});
    QVERIFY(!playback_is_open());
    QVERIFY(!session.reader.file.is_open());
  }
};

KELMUX_QTEST_MAIN(PlaybackTest)
#include "playback_qtest.moc"
