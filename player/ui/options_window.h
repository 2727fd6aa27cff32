// The options window "Wavory Options": edits a copy of the six settings and
// lets the user make Wavory the desktop's player of four file types. OK and
// Apply commit the focused field and apply the copy and the file-type
// choices; Cancel closes without applying.
#pragma once

#include "player/formats/wavory_settings.h"
#include "player/ui/control_list.h"

#include <QDialog>

#include <array>
#include <cstdint>

class OptionsWindow : public QDialog {
  Q_OBJECT

public:
  // Reads which file types are associated now; owner may be null.
  OptionsWindow(WavorySettings& settings, QWidget* owner);

  // The edit copy becomes the settings; each file type whose box changed is
  // associated or its association removed.
  void apply_options();

private:
  // One of the four file types: associated when the window opened (or since
  // applied), and the box's committed state.
  struct FileTypeChoice {
    bool associated = false;
    std::uint32_t ticked = 0;
  };

  QWidget* add(const ControlSpec& desc) { return create_control(controls_, desc); }
  QWidget* create_format_options();
  QWidget* create_default_player();
  QWidget* create_logo();
  void create_buttons(class QBoxLayout& row);
  void on_ok();
  void on_apply();

  WavorySettings& settings_;
  WavorySettings edit_;
  std::uint32_t scan_size_mib_;
  std::array<FileTypeChoice, 4> choices_;
  ControlList controls_;
  QWidget* scan_full_ = nullptr;
  QWidget* scan_amount_ = nullptr;
};

// Opens the options window above the owner and returns when it is closed.
void run_options_window(QWidget* owner, WavorySettings& settings);
