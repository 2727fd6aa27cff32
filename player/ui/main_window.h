// Wavory's main window: the input group (file, Open, Play, Stop, elapsed
// time, format, parameters, stream), the output group (file, Save As,
// format, parameters), Options, Process! and Exit. The window shows the
// session's input and output records in its fields and keeps their rules:
// which fields each format lets the user change, the output derived from the
// input, playback with its timer, and the conversion.
#pragma once

#include "player/formats/audio_session.h"
#include "player/ui/control_list.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QGridLayout;
class QLabel;

class MainWindow : public QWidget {
  Q_OBJECT

public:
  explicit MainWindow(AudioSession& session);
  ~MainWindow() override;

  AudioSession& session() const { return session_; }
  ControlList& controls() { return controls_; }
  // The control's record; the name must be one of the window's.
  ControlRecord& record(const char* name) const;

  // Detects the file, shows it and derives the output from it; false when
  // detection refused it (its message has been shown).
  bool open_input(const std::string& path, const std::string& title);
  // Names the output file as the user chose it (Save As, the command line)
  // and makes Process! usable.
  void set_output_file(const std::string& path, const std::string& title);
  // Selects entry index of the stream list, as the user would.
  void choose_stream(std::size_t index);
  // Selects the output format in its list and applies it.
  void choose_output_format(FormatKind format);
  // Puts the text into an edit as if typed and commits it.
  bool enter_field(const char* name, const std::string& text);

  // With convert_and_exit set, the window closes after Process! instead of
  // telling that the conversion is complete.
  void set_convert_and_exit(bool on) { convert_and_exit_ = on; }
  // 0, or 255 after a conversion with convert_and_exit that failed.
  int exit_status() const { return exit_status_; }

  // The window's actions, as its buttons run them.
  void on_open();
  void on_play();
  void on_stop();
  void on_pause();
  void on_save_as();
  void on_process();
  void on_options();
  void on_exit();

signals:
  // The window was closed (Exit, the close button, or after convert-and-exit).
  void closed();
  // The time display and the slider show the playback at this frame.
  void positionShown(quint64 frame);

protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  enum class Side { Input, Output };

  // Construction (main_window_controls.cpp).
  struct FileGroup {
    QWidget* group;
    class QVBoxLayout* left;  // the file's name, format and parameters
    class QVBoxLayout* right; // its buttons
  };
  QWidget* add(const ControlSpec& desc);
  FileGroup create_file_group(Side side);
  QWidget* create_input_group();
  QWidget* create_output_group();
  QWidget* create_format_group(Side side, QWidget* parent);
  QWidget* create_param_group(Side side, QWidget* parent);
  void create_buttons(class QBoxLayout& row);
  void connect_controls();

  // Shared helpers (main_window.cpp).
  QWidget* widget(const char* name) const { return record(name).window; }
  void set_enabled(const char* name, bool on) const;
  void set_locked(const char* name, bool on) const;
  void refresh(const char* name) const;
  void refresh_path(const char* name) const;
  // An edit with its labels: shown enables them all and shows its value;
  // hidden disables them all and clears the edit.
  void show_field(const char* edit, bool shown) const;
  void show_channel_info(Side side) const;
  void select_format(QComboBox* list, FormatKind format) const;
  // Runs the validator of every enabled edit of the groups; a refusal (its
  // message has been shown) leaves the focus in that field.
  bool validate_fields(unsigned groups) const;
  void on_field_committed(QWidget* control);
  void on_channels_committed(Side side);
  // Opens the file the user chose (Open, a drop) and remembers its folder.
  void open_chosen(const QString& path);

  // The input group (main_window_input.cpp).
  void show_input_params(bool new_file);
  void apply_input_format_rules();
  void fill_stream_list();
  void derive_output();
  // A RAW input's rate, channels or interleave changed: each output value
  // the user has not changed follows it.
  void follow_input_values();
  void remember_followed_values();
  // The output's name with the extension of its format; Process! then asks
  // before it replaces an existing file.
  void rename_output(const std::string& path);
  void on_input_format_chosen(int index);
  void on_stream_chosen(int index);

  // The output group (main_window_output.cpp).
  void on_output_format_changed();

  // Playback (main_window_playback.cpp).
  void create_playback_keys();
  std::uint64_t total_frames() const;
  // The time display and the slider at the frame.
  void show_time(std::uint64_t frame);
  // The slider's range and steps for the input, at its start.
  void reset_position();
  void seek_to(std::uint64_t frame);
  void seek_by(std::int64_t seconds);
  void seek_back();
  void seek_forward();
  void on_slider_action(int action);
  void on_playback_progress();
  void on_playback_finished();

  AudioSession& session_;
  ControlList controls_;
  QComboBox* input_formats_ = nullptr;
  QComboBox* input_streams_ = nullptr;
  QComboBox* output_formats_ = nullptr;
  static constexpr int kParamColumns = 6;
  std::array<int, kParamColumns> param_columns_{}; // widths both parameter groups share
  class QSlider* position_ = nullptr;
  std::vector<class QShortcut*> playback_keys_;
  bool convert_and_exit_ = false;
  // The output values as last derived from the input.
  struct FollowedValues {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    std::uint32_t interleave = 0;
  } followed_;
  // The output file was named by the user, who has been asked about an
  // existing file; false for a name the window made.
  bool output_chosen_ = false;
  int exit_status_ = 0;
};
