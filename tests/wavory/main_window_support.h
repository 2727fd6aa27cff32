// Helpers of the main window tests: the sound files they open (made by sox
// and ffmpeg into the media folder, by kelmux e and kelmux m, or by hand),
// and driving the window's lists and fields as a user does.
#pragma once

#include "player/codec/adpcm.h"
#include "player/formats/audio_session.h"
#include "player/ui/main_window.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/wavory/ui_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The files of the window tests, made once per test program.
struct WindowMedia {
  ScratchDir dir;
  std::string wav_stereo = media_path("wavory/sox_11025_2.wav"); // 11025 Hz
  std::string wav_mono = media_path("wavory/sox_22050_1.wav");   // 22050 Hz
  std::string raw = media_path("plain_16k_stereo_s16le.raw");    // headerless PCM
  std::string wuk_stereo_adpcm;                                  // 48000 Hz, interleave 0x20
  std::string wuk_mono_pcm;                                      // 22050 Hz
  std::string zms_two_streams; // stream 00: stereo ADPCM, 01: mono PCM 44100 Hz
  std::string lom;             // 32000 Hz, 56 samples of silence

  WindowMedia() {
    wuk_stereo_adpcm = encode("music", media_path("wavory/sox_48000_2.wav"), {"-a", "-is:32"});
    wuk_mono_pcm = encode("voice", wav_mono, {});
    const std::string stream0 = encode("s0", media_path("wavory/ffmpeg_22050_2.wav"), {"-a"});
    const std::string stream1 = encode("s1", media_path("wavory/sox_44100_1.wav"), {});
    write_text(dir.file("movie.mux"), "zms\nstream adpcm:0\n  input \"" + stream0 +
                                          "\"\nend\nstream pcm:1\n  input \"" + stream1 +
                                          "\"\nend\nend\n");
    zms_two_streams = dir.file("movie.zms");
    expect_success(run_kelmux({"m", "-o", dir.file("movie.mux"), zms_two_streams}));
    lom = dir.file("silence.lom");
    write_bytes(lom, lom_file());
  }

  static void expect_success(const ProcessResult& result) {
    if (result.status != 0)
      qFatal("kelmux failed: %s", result.err.c_str());
  }

  std::string encode(const std::string& name, const std::string& wav,
                     const std::vector<std::string>& options) {
    std::vector<std::string> args{"e", "-o"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {wav, dir.file(name + ".ads")});
    expect_success(run_kelmux(args));
    return dir.file(name + ".ads");
  }

  // A LOM header and two silent blocks with the terminator after them.
  static Bytes lom_file() {
    Bytes lom(64 + 3 * kAdpcmBlockBytes, 0);
    const auto put_be32 = [&lom](std::size_t at, std::uint32_t value) {
      for (int i = 0; i < 4; ++i)
        lom[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    lom[0] = 'L', lom[1] = 'O', lom[2] = 'M', lom[3] = 'p';
    put_be32(4, 3);
    put_be32(12, 3 * kAdpcmBlockBytes + 16);
    put_be32(16, 32000);
    std::copy(adpcm_terminator_block, adpcm_terminator_block + kAdpcmBlockBytes,
              lom.begin() + 64 + 2 * kAdpcmBlockBytes);
    return lom;
  }
};

// A WAV file of the given length: a ramp of 16-bit samples.
inline Bytes ramp_wav(std::uint32_t seconds, std::uint32_t rate, std::uint16_t channels) {
  const std::uint32_t bytes = seconds * rate * 2 * channels;
  Bytes wav(44 + bytes, 0);
  const auto put = [&wav](std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
      wav[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  std::memcpy(&wav[0], "RIFF", 4);
  put(4, 36 + bytes, 4);
  std::memcpy(&wav[8], "WAVEfmt ", 8);
  put(16, 16, 4);
  put(20, 1, 2);
  put(22, channels, 2);
  put(24, rate, 4);
  put(28, rate * 2 * channels, 4);
  put(32, 2 * channels, 2);
  put(34, 16, 2);
  std::memcpy(&wav[36], "data", 4);
  put(40, bytes, 4);
  for (std::size_t i = 44; i < wav.size(); i += 2)
    put(i, (i * 37) & 0x3FFF, 2);
  return wav;
}

inline std::string title_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Runs the action once the modal dialog it opens is up, with that dialog.
template <typename Dialog> void when_dialog_opens(std::function<void(Dialog*)> action) {
  QTimer::singleShot(0, [action] {
    QTRY_VERIFY(qobject_cast<Dialog*>(QApplication::activeModalWidget()) != nullptr);
    action(qobject_cast<Dialog*>(QApplication::activeModalWidget()));
  });
}

// Chooses an item of a drop-down list as a user does: the list opens on a
// click, the keys walk to the item and Return takes it.
inline void choose_item(QComboBox* list, int index) {
  QTest::mouseClick(list, Qt::LeftButton);
  QTRY_VERIFY(list->view()->isVisible());
  QTest::keyClick(list->view(), Qt::Key_Home);
  for (int i = 0; i < index; ++i)
    QTest::keyClick(list->view(), Qt::Key_Down);
  QTest::keyClick(list->view(), Qt::Key_Return);
  QTRY_VERIFY(!list->view()->isVisible());
}

// Types into the field as a user would: focus, select all, keys, then Tab.
inline void type_and_tab(QLineEdit* field, const QString& text) {
  QTest::mouseClick(field, Qt::LeftButton);
  field->selectAll();
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
  QTest::keyClick(field, Qt::Key_Tab);
}

// A main window over a fresh session, as the program makes it, with every
// message box recorded; and the ways the tests read and drive it.
class WindowUnderTest {
public:
  BoxLog log; // made first, gone last
  AudioSession session;
  MainWindow window{session};

  WindowUnderTest() { set_main_window(&window); }
  ~WindowUnderTest() { set_main_window(nullptr); }
  WindowUnderTest(const WindowUnderTest&) = delete;
  WindowUnderTest& operator=(const WindowUnderTest&) = delete;

  // Shows the window; true once it is active.
  bool show() {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
  }
  bool open(const std::string& path) { return window.open_input(path, title_of(path)); }

  template <typename T = QWidget> T* control(const char* name) const {
    return find_control<T>(window, name);
  }
  QLineEdit* edit(const char* name) const { return control<QLineEdit>(name); }
  QComboBox* list(const char* name) const { return control<QComboBox>(name); }
  // What a label or an edit shows.
  QString text(const char* name) const {
    if (auto* label = qobject_cast<QLabel*>(control(name)))
      return label->text();
    return edit(name)->text();
  }
  bool locked(const char* name) const { return window.record(name).flags & CF_LOCKED; }
  void click(const char* name) const { QTest::mouseClick(control(name), Qt::LeftButton); }
  // The controls that are usable, in creation order.
  QStringList enabled() const {
    QStringList names;
    for (const auto& record : const_cast<MainWindow&>(window).controls().records())
      if (record->window->isEnabled())
        names << QString::fromStdString(record->name);
    return names;
  }
  QStringList box_titles() const {
    QStringList titles;
    for (const BoxRequest& box : log.boxes)
      titles << box.title;
    return titles;
  }
};
