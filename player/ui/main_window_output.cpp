// The output group and Process!: the output format and the fields it lets
// the user change, naming the output file, and the conversion.
#include "player/ui/main_window.h"

#include "player/formats/conversion.h"
#include "player/formats/player_hooks.h"
#include "player/ui/command_line.h"
#include "player/ui/format_lists.h"
#include "player/ui/message_boxes.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>

namespace {

struct SaveFilter {
  const char* filter;
  const char* extension; // the default extension; null: none
};

// save_filter picks entries by index, so the order here and its cases have to change together.
constexpr SaveFilter kSaveFilters[] = {
    {"Microsoft WAV Files (*.wav)", "wav"},
    {"Okaro Sound Files (*.wuk)", "wuk"},
    {"LOM Files (*.lom)", "lom"},
    {"Raw Sound Files (*.raw)", "raw"},
    {"All Files (*)", nullptr},
};

// The filter preselected for an output format.
const SaveFilter& save_filter(FormatKind format) {
  // Raw formats and those without a filter of their own end in the default. The "All Files" entry
  // is never returned, so the extension on_save_as takes from the result is not null.
  switch (format) {
  case FormatKind::WavPcm:
    return kSaveFilters[0];
  case FormatKind::WukPcm:
  case FormatKind::WukAdpcm:
    return kSaveFilters[1];
  case FormatKind::LomAdpcm:
    return kSaveFilters[2];
  default:
    return kSaveFilters[3];
  }
}

constexpr const char* kOutputValueFields[] = {"txtOutputFreq", "txtOutputSamples",
                                              "txtOutputChannels", "txtOutputInterleave"};

} // namespace

void MainWindow::choose_output_format(FormatKind format) {
  select_format(output_formats_, format);
  on_output_format_changed();
}

// Applies the chosen format's rules to session_.output, then shows the result. derive_output and
// follow_input_values also call it after changing the output, so it has to work when the format
// stays the same.
void MainWindow::on_output_format_changed() {
  FileParams& output = session_.output;
  const FormatKind previous = output.format;
  // The copy is needed further down to tell whether a value was still the followed one before the
  // rules changed it.
  const FileParams before = output;
  output.format = static_cast<FormatKind>(output_formats_->currentData().toInt());
  // Undoes what the previous format disabled; the restrictions of the new one are applied after
  // this.
  for (const auto& control : controls_.records())
    if (control->flags & CF_OUTPUT_GROUP)
      control->window->setEnabled(true);
  for (const char* name : kOutputValueFields)
    set_locked(name, std::string_view(name) == "txtOutputSamples");
  // LOM is mono. With a stereo input, choosing LOM sets 1 channel and leaving it for WAV brings
  // back 2; a mono input stays at 1.
  if (output.format == FormatKind::LomAdpcm)
    output.channels = 1;
  else if (previous == FormatKind::LomAdpcm && session_.input.channels == 2)
    output.channels = 2;
  // ADPCM is laid out in whole 16-byte blocks.
  if (format_is_adpcm(output.format))
    output.interleave = whole_adpcm_blocks(output.interleave);
  // A value the format's rules changed is still the one the input gave.
  if (followed_.channels == before.channels)
    followed_.channels = output.channels;
  // Compares with the value from before the rounding. Without this step, follow_input_values would
  // take a rounded interleave for one the user had edited and stop following the input.
  if (followed_.interleave == before.interleave)
    followed_.interleave = output.interleave;
  for (const char* name : kOutputValueFields)
    refresh(name);
  show_channel_info(Side::Output);
  // Comes after the loop that enables the whole group, which would otherwise undo it. With one
  // channel there is nothing to interleave.
  if (output.format == FormatKind::WavPcm || output.channels == 1)
    show_field("txtOutputInterleave", false);
  // The name follows the format: a WAV is never written under ".wuk".
  const std::size_t dot = output.title.rfind('.');
  // The cut below relies on the path ending in the title. For "/a/song.wuk" the sizes are 11 and 8
  // and the dot is at 4, so 11 - 8 + 4 = 7 characters remain: "/a/song". Without a dot the whole
  // title is kept.
  const std::string extension = dot == std::string::npos ? "" : output.title.substr(dot + 1);
  if (!output.path.empty() && !extension_fits_format(extension, output.format))
    rename_output(
        output.path.substr(0, output.path.size() - output.title.size() +
                                  (dot == std::string::npos ? output.title.size() : dot)));
}

// stem: the path without an extension.
void MainWindow::rename_output(const std::string& stem) {
  session_.output.path = stem + "." + output_extension(session_.output.format);
  session_.output.title = path_title(session_.output.path);
  // The user has not confirmed this name, so on_process asks before replacing an existing file.
  output_chosen_ = false;
  refresh_path("txtOutputFile");
}

void MainWindow::on_save_as() {
  QFileDialog dialog(this, QStringLiteral("Save As output audio file"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  QStringList filters;
  for (const SaveFilter& filter : kSaveFilters)
    filters << QString::fromLatin1(filter.filter);
  dialog.setNameFilters(filters);
  const SaveFilter& preselected = save_filter(session_.output.format);
  // In the folder of the output named before, else in the input's.
  const std::string& named =
      session_.output.path.empty() ? session_.input.path : session_.output.path;
  // The session keeps paths in the encoding of the file system, so they are decoded for Qt here
  // and encoded again after the dialog.
  dialog.setDirectory(QFileInfo(QFile::decodeName(named.c_str())).absolutePath());
  dialog.selectNameFilter(QString::fromLatin1(preselected.filter));
  dialog.setDefaultSuffix(QString::fromLatin1(preselected.extension));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  const std::string path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  set_output_file(path, path_title(path));
}

void MainWindow::set_output_file(const std::string& path, const std::string& title) {
  session_.output.path = path;
  session_.output.title = title;
  // The save dialog asks about replacing a file itself, so on_process does not ask again.
  output_chosen_ = true;
  refresh_path("txtOutputFile");
  set_enabled("cmdProcess", true);
}

void MainWindow::on_process() {
  if (!validate_fields(CF_INPUT_GROUP | CF_OUTPUT_GROUP))
    return;
  const QString output = QFile::decodeName(session_.output.path.c_str());
  if (!output_chosen_ && QFileInfo::exists(output)) {
    if (!ask_box({this, QStringLiteral("Save As output audio file"),
                  QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(output),
                  QMessageBox::Warning}))
      return;
    // A second conversion to the same name then goes ahead without the question.
    output_chosen_ = true;
  }
  progress_begin("Converting File...");
  const bool converted = convert_file(session_);
  // Ends the progress display on failure too, before a box is shown or the window closes.
  progress_end();
  // Set before close(), with 0 for success and 255 for failure.
  if (convert_and_exit_)
    exit_status_ = converted ? 0 : 255;
  if (convert_and_exit_ || conversion_cancel_requested()) { // a stop signal came
    close();
  } else if (converted) {
    show_box(
        {this, QString(), QStringLiteral("File conversion complete!"), QMessageBox::Information});
  }
}
