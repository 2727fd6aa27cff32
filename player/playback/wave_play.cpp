// wavory_wave_play: plays a generated sine tone through the wave output the
// way playback streams a file: five buffers, each refilled as it comes back,
// draining at the end or after a stop; the fifth return closes the device.
//
//   wavory_wave_play [--seconds S] [--rate HZ] [--channels N] [--tone HZ]
//                    [--stop-after S]
//
// Prints the buffers handed back, the bytes queued, and the CPU time (user +
// system, all threads) the process spent from the open to the close of the
// device beside the wall time of the same span. Exit status 0; 1 when
// the device cannot be opened; 2 when it failed during playback (its text on
// standard error in both cases).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "player/playback/playback_buffer.h"
#include "player/playback/wave_out.h"

namespace {

struct Options {
  double seconds = 3.0;
  double tone = 1000.0;
  double stop_after = -1.0; // seconds; negative: play to the end
  WaveFormat format{2, 48000, 16};
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const double v = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--seconds") == 0)
      o.seconds = v;
    else if (std::strcmp(argv[i], "--rate") == 0)
      o.format.sampling_rate = int(v);
    else if (std::strcmp(argv[i], "--channels") == 0)
      o.format.channels = int(v);
    else if (std::strcmp(argv[i], "--tone") == 0)
      o.tone = v;
    else if (std::strcmp(argv[i], "--stop-after") == 0)
      o.stop_after = v;
    else
      return false;
  }
  return argc % 2 == 1 && o.format.channels > 0 && o.format.sampling_rate > 0 && o.seconds >= 0;
}

// 16-bit sine frames, the same in every channel, at half of full scale.
class ToneSource {
public:
  explicit ToneSource(const Options& o)
      : format_(o.format), tone_(o.tone),
        frames_left_(std::int64_t(std::llround(o.seconds * o.format.sampling_rate))) {}

  // Fills up to capacity bytes; returns the bytes filled.
  std::uint32_t read(std::uint8_t* out, std::uint32_t capacity) {
    const int align = wave_block_align(format_);
    std::int64_t frames = std::min<std::int64_t>(capacity / align, frames_left_);
    for (std::int64_t f = 0; f < frames; ++f, ++frame_) {
      const double phase = 2 * std::numbers::pi * tone_ * double(frame_) / format_.sampling_rate;
      const auto sample = std::int16_t(std::lround(16384.0 * std::sin(phase)));
      for (int c = 0; c < format_.channels; ++c, out += 2) {
        out[0] = std::uint8_t(sample & 0xFF);
        out[1] = std::uint8_t((sample >> 8) & 0xFF);
      }
    }
    frames_left_ -= frames;
    return std::uint32_t(frames * align);
  }
  bool at_end() const { return frames_left_ == 0; }

private:
  WaveFormat format_;
  double tone_;
  std::int64_t frames_left_;
  std::int64_t frame_ = 0;
};

class TonePlayer {
public:
  TonePlayer(const Options& o, WaveOut& out)
      : out_(out), source_(o), buffer_size_(std::uint32_t(playback_buffer_size(o.format))) {
    for (std::vector<std::uint8_t>& b : buffers_)
      b.resize(buffer_size_);
  }

  bool start(const WaveFormat& format) {
    if (!out_.open(format, [this](WaveHeader* h) { on_done(h); }))
      return false;
    playing_ = true;
    for (int i = 0; i < PLAYBACK_BUFFER_COUNT; ++i) {
      headers_[i] = WaveHeader{buffers_[i].data(), buffer_size_};
      out_.post_done(&headers_[i]);
    }
    return true;
  }

  // Silences the device at once, also while the last buffers drain.
  void stop() {
    playing_ = false;
    out_.reset();
  }

  int returned() const { return returned_; }
  std::uint64_t queued_bytes() const { return queued_bytes_; }

private:
  void on_done(WaveHeader* h) {
    ++returned_;
    if (playing_) {
      h->length = source_.read(h->data, buffer_size_);
      if (source_.at_end())
        playing_ = false;
      queued_bytes_ += h->length;
      if (!out_.write(h))
        playing_ = false;
      return;
    }
    if (++released_ == PLAYBACK_BUFFER_COUNT) {
      out_.close();
      QCoreApplication::quit();
    }
  }

  WaveOut& out_;
  ToneSource source_;
  std::uint32_t buffer_size_;
  std::array<std::vector<std::uint8_t>, PLAYBACK_BUFFER_COUNT> buffers_;
  std::array<WaveHeader, PLAYBACK_BUFFER_COUNT> headers_;
  bool playing_ = false;
  int released_ = 0;
  int returned_ = 0;
  std::uint64_t queued_bytes_ = 0;
};

// User and system time of every thread of the process so far.
double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int play(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: wavory_wave_play [--seconds S] [--rate HZ] [--channels N] "
                         "[--tone HZ] [--stop-after S]\n");
    return 2;
  }
  std::unique_ptr<WaveOut> out = wave_out_create();
  TonePlayer player(options, *out);
  QElapsedTimer clock;
  clock.start();
  const double cpu_at_start = cpu_seconds();
  if (!player.start(options.format)) {
    std::fprintf(stderr, "%s\n", out->error_text().c_str());
    return 1;
  }
  if (options.stop_after >= 0)
    QTimer::singleShot(int(options.stop_after * 1000), [&player] { player.stop(); });
  app.exec();
  std::printf("returned %d buffers, queued %llu bytes; cpu %.3f s over %.3f s\n", player.returned(),
              static_cast<unsigned long long>(player.queued_bytes()), cpu_seconds() - cpu_at_start,
              clock.elapsed() / 1000.0);
  if (!out->error_text().empty()) {
    std::fprintf(stderr, "%s\n", out->error_text().c_str());
    return 2;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) { wave_out_exit(play(argc, argv)); }
