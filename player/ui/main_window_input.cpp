// The input group: opening a file, showing its parameters with the fields
// its format lets the user change, choosing a RAW layout or a stream, and the
// output derived from the input.
#include "player/ui/main_window.h"

#include "player/formats/detect.h"
#include "player/formats/player_hooks.h"
#include "player/ui/command_line.h"
#include "player/ui/format_lists.h"
#include "player/ui/settings_store.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>

namespace {

const QStringList kOpenFilters = {
    QStringLiteral("Common Audio Extensions (*.wav *.aif *.aiff *.aifc *.zms *.ads *.wuk *.lom "
                   "*.vas *.stz *.xa2 *.raw *.pcm *.adpcm)"),
    QStringLiteral("All Files (*)"),
};

constexpr const char* kInputValueFields[] = {"txtInputFreq", "txtInputSamples", "txtInputChannels",
                                             "txtInputInterleave", "txtInputHSkip"};

// How a format lets the user change the input's parameters.
enum class InputRules {
  Wav,     // everything fixed by the header; no interleave (WAV and AIFF)
  Single,  // fixed by the header; the interleave shown for stereo
  Streams, // as Single, with a stream to choose
  Raw,     // the user describes the file
};

InputRules input_rules(FormatKind format) {
  switch (format) {
  case FormatKind::WavPcm:
  case FormatKind::AiffPcm:
    return InputRules::Wav;
  case FormatKind::WukPcm:
  case FormatKind::WukAdpcm:
  case FormatKind::LomAdpcm:
    return InputRules::Single;
  case FormatKind::ZmsPcm:
  case FormatKind::ZmsAdpcm:
  case FormatKind::VasAdpcm:
  case FormatKind::StzAdpcm:
    return InputRules::Streams;
  case FormatKind::RawPcm:
  case FormatKind::RawAdpcm:
    return InputRules::Raw;
  }
  return InputRules::Raw;
}

} // namespace

void MainWindow::on_open() {
  QFileDialog dialog(this, QStringLiteral("Open input audio file"), load_open_folder());
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(kOpenFilters);
  dialog.selectNameFilter(kOpenFilters.last());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  open_chosen(dialog.selectedFiles().first());
}

void MainWindow::open_chosen(const QString& path) {
  const std::string name = QFile::encodeName(path).toStdString();
  if (open_input(name, path_title(name)))
    save_open_folder(QFileInfo(path).absolutePath());
}

bool MainWindow::open_input(const std::string& path, const std::string& title) {
  if (!detect_input_file(session_, path, title))
    return false;
  refresh_path("txtInputFile");
  show_input_params(true);
  // An output named before takes the new input's name in its folder.
  if (!session_.output.path.empty()) {
    const std::string folder =
        session_.output.path.substr(0, session_.output.path.size() - session_.output.title.size());
    const std::size_t dot = title.rfind('.');
    rename_output(folder + title.substr(0, dot == 0 ? title.size() : dot));
  }
  return true;
}

void MainWindow::show_input_params(bool new_file) {
  for (const auto& control : controls_.records())
    if (control->flags & CF_INPUT_GROUP) {
      control->window->setEnabled(true);
      lock_control(*control, false);
    }
  select_format(input_formats_, session_.input.format);
  for (const char* name : kInputValueFields)
    refresh(name);
  show_channel_info(Side::Input);
  if (new_file)
    fill_stream_list();
  apply_input_format_rules();
  reset_position();
  derive_output();
}

void MainWindow::apply_input_format_rules() {
  const InputRules rules = input_rules(session_.input.format);
  const bool mono = session_.input.channels == 1;
  if (rules == InputRules::Raw) {
    set_locked("txtInputSamples", true);
  } else {
    for (const char* name :
         {"cboInputFormat", "txtInputFreq", "txtInputSamples", "txtInputChannels"})
      set_locked(name, true);
    show_field("txtInputHSkip", false);
  }
  if (rules == InputRules::Wav || mono)
    show_field("txtInputInterleave", false);
  else if (rules != InputRules::Raw)
    set_locked("txtInputInterleave", true);
  const bool streams = rules == InputRules::Streams;
  set_enabled("lblInputStream", streams);
  set_enabled("cboInputStream", streams);
}

void MainWindow::fill_stream_list() {
  input_streams_->clear();
  for (const FileParams& entry : session_.streams.entries)
    input_streams_->addItem(QString::asprintf("%.2X  ", entry.stream_number) +
                            QString::fromStdString(stream_summary(entry)));
  if (!session_.streams.entries.empty())
    input_streams_->setCurrentIndex(session_.streams.selected);
}

void MainWindow::derive_output() {
  FileParams output = session_.input;
  output.path = std::move(session_.output.path);
  output.title = std::move(session_.output.title);
  output.format = derived_output_format(session_.input.format);
  output.coding = SampleCoding{}; // every output holds 16-bit samples
  session_.output = std::move(output);
  select_format(output_formats_, session_.output.format);
  on_output_format_changed();
  remember_followed_values();
}

void MainWindow::remember_followed_values() {
  followed_ = {session_.output.sample_rate, session_.output.channels, session_.output.interleave};
}

// A value the user changed differs from the one last followed, and keeps
// differing: it is not followed again.
void MainWindow::follow_input_values() {
  FileParams& output = session_.output;
  const FileParams& input = session_.input;
  const bool rate = output.sample_rate == followed_.sample_rate;
  const bool channels = output.channels == followed_.channels;
  const bool interleave = output.interleave == followed_.interleave;
  if (rate)
    output.sample_rate = input.sample_rate;
  if (channels)
    output.channels = input.channels;
  if (interleave)
    output.interleave = input.interleave;
  on_output_format_changed();
  const FollowedValues before = followed_;
  remember_followed_values();
  if (!rate)
    followed_.sample_rate = before.sample_rate;
  if (!channels)
    followed_.channels = before.channels;
  if (!interleave)
    followed_.interleave = before.interleave;
}

void MainWindow::choose_stream(std::size_t index) {
  input_streams_->setCurrentIndex(static_cast<int>(index));
  on_stream_chosen(static_cast<int>(index));
}

// The list is usable only for RAW inputs: they may be read as PCM or ADPCM.
void MainWindow::on_input_format_chosen(int index) {
  const auto format = static_cast<FormatKind>(input_formats_->itemData(index).toInt());
  if (format != FormatKind::RawPcm && format != FormatKind::RawAdpcm) {
    input_formats_->setCurrentIndex(record("cboInputFormat").remembered_selection);
    show_error_box("File format is unknown - only RAW options are available.");
    return;
  }
  session_.input.format = format;
  if (format == FormatKind::RawAdpcm) {
    session_.input.interleave = whole_adpcm_blocks(session_.input.interleave);
    if (widget("txtInputInterleave")->isEnabled())
      refresh("txtInputInterleave");
  }
}

void MainWindow::on_stream_chosen(int index) {
  if (index < 0 || !select_stream(session_, static_cast<std::size_t>(index)))
    return;
  show_input_params(false);
}
