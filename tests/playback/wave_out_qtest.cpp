// The wave output's promises, on the test device: buffers come back once
// each, in order, from the event loop; empty buffers come back without
// waiting their turn; reset and close hand back everything queued. Also the
// buffer sizes playback asks for, and the sound card's answer when there is
// no sound server.
#include <QtTest>

#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "player/playback/playback_buffer.h"
#include "player/playback/test_wave_out.h"
#include "player/playback/wave_out.h"
#include "tests/support/qt_test_main.h"

namespace {

const WaveFormat kStereo{2, 48000, 16};

// A buffer owning its bytes.
struct Buffer {
  explicit Buffer(std::vector<std::uint8_t> b) : bytes(std::move(b)) {
    header.data = bytes.data();
    header.length = std::uint32_t(bytes.size());
  }
  std::vector<std::uint8_t> bytes;
  WaveHeader header;
};

// A device that records the buffers it hands back, and whether one came
// back while the test was still inside a call into the device.
struct Recorder {
  std::unique_ptr<WaveOut> out = wave_out_create();
  std::vector<WaveHeader*> returned;
  bool inside_call = false;
  bool returned_inside_call = false;

  bool open(const WaveFormat& format = kStereo) {
    return out->open(format, [this](WaveHeader* h) {
      returned_inside_call = returned_inside_call || inside_call;
      returned.push_back(h);
    });
  }
  bool write(Buffer& b) {
    inside_call = true;
    const bool ok = out->write(&b.header);
    inside_call = false;
    return ok;
  }
};

} // namespace

class WaveOutTest : public QObject {
  Q_OBJECT

private slots:
  void init() {
    qputenv("WAVORY_AUDIO", "test");
    test_wave_tape() = TestWaveTape{};
  }

  void buffersComeBackOnceInOrderFromTheEventLoop() {
    Recorder r;
    QVERIFY(r.open());
    Buffer a({1, 2, 3, 4}), b({5, 6, 7, 8, 9, 10, 11, 12}), c({13, 14});
    for (Buffer* x : {&a, &b, &c})
      QVERIFY(r.write(*x));
    QVERIFY(r.returned.empty());
    QTRY_COMPARE(r.returned.size(), std::size_t(3));
    QCOMPARE(r.returned, (std::vector<WaveHeader*>{&a.header, &b.header, &c.header}));
    QVERIFY(!r.returned_inside_call);
    QTest::qWait(50);
    QCOMPARE(r.returned.size(), std::size_t(3));

    const TestWaveTape& tape = test_wave_tape();
    std::vector<std::uint8_t> expected(14);
    std::iota(expected.begin(), expected.end(), std::uint8_t(1));
    QCOMPARE(tape.bytes, expected);
    QCOMPARE(tape.write_lengths, (std::vector<std::uint32_t>{4, 8, 2}));
    QCOMPARE(tape.format.channels, 2);
    QCOMPARE(tape.format.sampling_rate, 48000);
    QCOMPARE(tape.format.bits, 16);
  }

  // The full buffer's turn never comes while the test runs: the empty one
  // comes back all the same, and the full one only when the device is reset.
  void emptyBufferComesBackWithoutWaitingItsTurn() {
    test_wave_tape().done_interval_ms = 600000;
    Recorder r;
    QVERIFY(r.open());
    Buffer full({1, 2, 3, 4}), empty({});
    QVERIFY(r.write(full));
    QVERIFY(r.write(empty));
    QTRY_COMPARE(r.returned.size(), std::size_t(1));
    QCOMPARE(r.returned[0], &empty.header);
    QVERIFY(!r.returned_inside_call);
    QVERIFY(r.out->reset());
    QTRY_COMPARE(r.returned.size(), std::size_t(2));
    QCOMPARE(r.returned[1], &full.header);
    QCOMPARE(test_wave_tape().write_lengths, (std::vector<std::uint32_t>{4, 0}));
  }

  void resetHandsBackEveryQueuedBufferAndStaysOpen() {
    test_wave_tape().done_interval_ms = 10000;
    Recorder r;
    QVERIFY(r.open());
    std::vector<std::unique_ptr<Buffer>> buffers;
    for (int i = 0; i < PLAYBACK_BUFFER_COUNT; ++i) {
      buffers.push_back(std::make_unique<Buffer>(std::vector<std::uint8_t>(16, std::uint8_t(i))));
      QVERIFY(r.write(*buffers.back()));
    }
    QVERIFY(r.out->reset());
    QTRY_COMPARE(r.returned.size(), std::size_t(PLAYBACK_BUFFER_COUNT));
    for (int i = 0; i < PLAYBACK_BUFFER_COUNT; ++i)
      QCOMPARE(r.returned[std::size_t(i)], &buffers[std::size_t(i)]->header);
    QVERIFY(!r.returned_inside_call);
    QCOMPARE(test_wave_tape().resets, 1);

    // Still open: the next buffer plays and comes back on its own.
    test_wave_tape().done_interval_ms = 10;
    QVERIFY(r.out->is_open());
    Buffer more({42, 43});
    QVERIFY(r.write(more));
    QTRY_COMPARE(r.returned.size(), std::size_t(PLAYBACK_BUFFER_COUNT + 1));
    QCOMPARE(r.returned.back(), &more.header);
    QTest::qWait(50);
    QCOMPARE(r.returned.size(), std::size_t(PLAYBACK_BUFFER_COUNT + 1));
  }

  void closeHandsBackQueuedBuffersAndRefusesWrites() {
    test_wave_tape().done_interval_ms = 10000;
    Recorder r;
    QVERIFY(r.open());
    Buffer a({1}), b({2});
    QVERIFY(r.write(a));
    QVERIFY(r.write(b));
    r.out->close();
    QVERIFY(!r.out->is_open());
    QCOMPARE(test_wave_tape().closes, 1);
    QTRY_COMPARE(r.returned.size(), std::size_t(2));

    Buffer late({3});
    QVERIFY(!r.write(late));
    QCOMPARE(r.out->error_text(), std::string("The audio output device is not open."));
    QVERIFY(!r.out->reset());
    QTest::qWait(50);
    QCOMPARE(r.returned.size(), std::size_t(2));
    QCOMPARE(test_wave_tape().write_lengths, (std::vector<std::uint32_t>{1, 1}));

    // Open again after a close.
    QVERIFY(r.open());
    QVERIFY(r.out->error_text().empty());
    QCOMPARE(test_wave_tape().opens, 2);
  }

  void openFailsWithTheDeviceText() {
    test_wave_tape().open_error = "No audio output device is available.";
    Recorder r;
    QVERIFY(!r.open());
    QVERIFY(!r.out->is_open());
    QCOMPARE(r.out->error_text(), std::string("No audio output device is available."));
    QCOMPARE(test_wave_tape().opens, 0);
  }

  void secondOpenIsRefused() {
    Recorder r;
    QVERIFY(r.open());
    QVERIFY(!r.open());
    QCOMPARE(r.out->error_text(), std::string("The audio output device is already open."));
    QVERIFY(r.out->is_open());
    QCOMPARE(test_wave_tape().opens, 1);
  }

  // Five buffers cycling as playback uses them: each handed out once at the
  // start, refilled from the stream as it comes back, kept once the stream
  // has ended. The device must receive the stream exactly.
  void cyclingBuffersCarryTheWholeStream() {
    test_wave_tape().done_interval_ms = 1;
    std::vector<std::uint8_t> stream(10000);
    for (std::size_t i = 0; i < stream.size(); ++i)
      stream[i] = std::uint8_t(i * 7 + i / 256);
    const WaveFormat format{1, 11025, 16};
    const std::uint32_t size = std::uint32_t(playback_buffer_size(format));
    std::vector<std::unique_ptr<Buffer>> buffers;
    std::size_t read = 0;
    int kept = 0;
    Recorder r;
    QVERIFY(r.out->open(format, [&](WaveHeader* h) {
      if (read == stream.size()) {
        ++kept;
        return;
      }
      h->length = std::uint32_t(std::min<std::size_t>(size, stream.size() - read));
      std::copy_n(stream.begin() + std::ptrdiff_t(read), h->length, h->data);
      read += h->length;
      QVERIFY(r.out->write(h));
    }));
    for (int i = 0; i < PLAYBACK_BUFFER_COUNT; ++i) {
      buffers.push_back(std::make_unique<Buffer>(std::vector<std::uint8_t>(size)));
      r.out->post_done(&buffers.back()->header);
    }
    QTRY_COMPARE(kept, PLAYBACK_BUFFER_COUNT);
    QCOMPARE(test_wave_tape().bytes, stream);
    QCOMPARE(test_wave_tape().write_lengths, (std::vector<std::uint32_t>{4410, 4410, 1180}));
  }

  // Sizes worked out by hand: 0.2 s x block align x channels x rate.
  void bufferSizes_data() {
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bits");
    QTest::addColumn<qulonglong>("size");
    QTest::newRow("16-bit stereo 48 kHz: 1.6 x 48000") << 2 << 48000 << 16 << 76800ULL;
    QTest::newRow("16-bit mono 44.1 kHz: 0.4 x 44100") << 1 << 44100 << 16 << 17640ULL;
    QTest::newRow("16-bit mono 11025 Hz") << 1 << 11025 << 16 << 4410ULL;
    QTest::newRow("8-bit mono 11025 Hz: 0.2 x 11025") << 1 << 11025 << 8 << 2205ULL;
    QTest::newRow("16-bit stereo 11111 Hz: 17777.6 down to 17776") << 2 << 11111 << 16 << 17776ULL;
    QTest::newRow("no channels") << 0 << 48000 << 16 << 0ULL;
  }
  void bufferSizes() {
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, bits);
    QFETCH(qulonglong, size);
    QCOMPARE(qulonglong(playback_buffer_size(WaveFormat{channels, rate, bits})), size);
  }

  // The default device is the sound card; with no sound server it says so at
  // once instead of waiting.
  void soundCardWithoutServerSaysSo() {
    qunsetenv("WAVORY_AUDIO");
    qputenv("PULSE_SERVER", QByteArray("unix:") + QDir::tempPath().toUtf8() + "/no-server/native");
    QElapsedTimer clock;
    clock.start();
    Recorder r;
    QVERIFY(!r.open());
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(r.out->error_text(), std::string("No audio output device is available."));
    QVERIFY(!r.out->is_open());
    QCOMPARE(test_wave_tape().opens, 0);
    Buffer b({1, 2});
    QVERIFY(!r.write(b));
  }
};

KELMUX_QTEST_MAIN(WaveOutTest)
#include "wave_out_qtest.moc"
