// The input group: opening a file, showing its parameters with the fields
// its format lets the user change, choosing a RAW layout or a stream, and the
// output derived from the input.
#include "player/ui/main_window.h"

#include "player/formats/detect.h"
#include "player/formats/player_hooks.h"
#include "player/ui/command_line.h"
#include "player/ui/format_lists.h"

#include <QComboBox>
#include <QFileDialog>

namespace {

const QStringList kOpenFilters = {
    QStringLiteral("Common Audio Extensions (*.wav *.aif *.aiff *.aifc *.zms *.ads *.wuk *.lom "
                   "*.vas *.xa2 *.raw *.pcm *.adpcm)"),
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
  QFileDialog dialog(this, QStringLiteral("Open input audio file"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(kOpenFilters);
  dialog.selectNameFilter(kOpenFilters.last());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  const QByteArray path = QFile::encodeName(dialog.selectedFiles().first());
  open_input(path.toStdString(), path_title(path.toStdString()));
}

bool MainWindow::open_input(const std::string& path, const std::string& title) {
  if (!detect_input_file(session_, path, title))
    return false;
  refresh_path("txtInputFile");
  show_input_params(true);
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
    input_streams_->addItem(QString::asprintf("%.2X", entry.stream_number));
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
