// The main window as a whole: its construction and first state, the helpers
// the groups share, the events it receives (committed fields, the end of
// playback, closing), Options and Exit.
#include "player/ui/main_window.h"

#include "player/formats/detect.h"
#include "player/playback/playback.h"
#include "player/ui/options_window.h"
#include "player/ui/wavory_pictures.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// The controls usable before a file is open.
constexpr std::array<std::string_view, 5> kFirstEnabled = {"frmInput", "txtInputFile",
                                                           "cmdInputFile", "cmdOptions", "cmdExit"};

// The fields that are hidden (disabled and cleared) with their labels.
struct FieldLabels {
  std::string_view edit;
  const char* label;
  const char* unit;
};

constexpr FieldLabels kFieldLabels[] = {
    {"txtInputInterleave", "lblInputInterleave", "lblInputInterleaveBytes"},
    {"txtInputHSkip", "lblInputHSkip", "lblInputHSkipBytes"},
    {"txtOutputInterleave", "lblOutputInterleave", "lblOutputInterleaveBytes"},
};

// Path labels are as wide as this many average characters.
constexpr int kPathChars = 64;

QString elided_path(const QString& path, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(path) <= width)
    return path;
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString name = path.mid(slash + 1);
  const int name_width = metrics.horizontalAdvance(name);
  if (slash < 0 || name_width >= width - metrics.horizontalAdvance(QStringLiteral("\u2026/")))
    return metrics.elidedText(name, Qt::ElideMiddle, width);
  return metrics.elidedText(path.left(slash + 1), Qt::ElideMiddle, width - name_width) + name;
}

// The accessible names of the controls a screen reader announces by a label
// that stands apart from them, or by none.
struct AccessibleName {
  const char* control;
  const char* name;
};

constexpr AccessibleName kAccessibleNames[] = {
    {"txtInputFile", "Input audio file"},    {"txtOutputFile", "Output audio file"},
    {"cboInputFormat", "Input File Format"}, {"cboOutputFormat", "Output File Format"},
    {"cboInputStream", "Input Stream"},      {"txtTimer", "Playing time"},
};

} // namespace

MainWindow::MainWindow(AudioSession& session)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      session_(session) {
  setObjectName(QStringLiteral("WAVORY"));
  setWindowTitle(QStringLiteral("Wavory"));
  setWindowIcon(wavory_icon());
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetNoConstraint); // the size is fixed once, below
  layout->addWidget(create_input_group());
  layout->addWidget(create_output_group());
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  create_buttons(*buttons);
  connect_controls();
  for (const char* name : {"txtInputFile", "txtOutputFile"}) {
    auto* path = static_cast<QLabel*>(widget(name));
    path->setTextFormat(Qt::PlainText);
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    path->setMinimumWidth(fontMetrics().averageCharWidth() * kPathChars);
  }
  for (const AccessibleName& entry : kAccessibleNames)
    widget(entry.control)->setAccessibleName(QString::fromLatin1(entry.name));
  // Every field is named by its error caption ("Input Frequency") and takes
  // no drops of its own: a dropped file goes to the window.
  for (const auto& control : controls_.records())
    if (control->kind == ControlKind::Edit) {
      control->window->setAccessibleName(QString::fromStdString(control->error_caption));
      control->window->setAcceptDrops(false);
    }
  setAcceptDrops(true);

  for (const auto& control : controls_.records())
    control->window->setEnabled(std::find(kFirstEnabled.begin(), kFirstEnabled.end(),
                                          control->name) != kFirstEnabled.end());
  controls_.focus_first();
  // The window keeps the size its controls ask for with their polished look.
  ensurePolished();
  layout->activate();
  setFixedSize(sizeHint());
  QRect frame = frameGeometry();
  frame.moveCenter(screen()->availableGeometry().center());
  move(frame.topLeft());
}

MainWindow::~MainWindow() = default;

ControlRecord& MainWindow::record(const char* name) const {
  ControlRecord* found = controls_.find(std::string_view(name));
  if (found == nullptr)
    qFatal("the main window has no control %s", name);
  return *found;
}

void MainWindow::set_enabled(const char* name, bool on) const { widget(name)->setEnabled(on); }

void MainWindow::set_locked(const char* name, bool on) const { lock_control(record(name), on); }

void MainWindow::refresh(const char* name) const { refresh_control(record(name)); }

// The path as plain text; where the label is too narrow its folders are
// shortened in the middle and the file's name stays whole, as long as it fits.
void MainWindow::refresh_path(const char* name) const {
  const ControlRecord& path = record(name);
  auto* label = static_cast<QLabel*>(path.window.data());
  const QString full = path.bound.text();
  label->setText(elided_path(full, label->fontMetrics(),
                             std::max(label->contentsRect().width(), label->minimumWidth()) -
                                 2 * label->frameWidth() - label->margin()));
  label->setToolTip(full.toHtmlEscaped());
  label->setAccessibleDescription(full);
}

void MainWindow::show_field(const char* edit, bool shown) const {
  for (const FieldLabels& field : kFieldLabels) {
    if (field.edit != edit)
      continue;
    for (const char* name : {edit, field.label, field.unit})
      set_enabled(name, shown);
    if (shown)
      refresh(edit);
    else
      static_cast<QLineEdit*>(widget(edit))->clear();
  }
}

void MainWindow::show_channel_info(Side side) const {
  const bool input = side == Side::Input;
  const std::uint16_t channels = (input ? session_.input : session_.output).channels;
  auto* info =
      static_cast<QLabel*>(widget(input ? "lblInputChannelsInfo" : "lblOutputChannelsInfo"));
  info->setText(channels == 1   ? QStringLiteral("(Mono)")
                : channels == 2 ? QStringLiteral("(Stereo)")
                                : QString());
}

void MainWindow::select_format(QComboBox* list, FormatKind format) const {
  list->setCurrentIndex(list->findData(static_cast<int>(format)));
}

bool MainWindow::validate_fields(unsigned groups) const {
  for (const auto& control : controls_.records())
    if ((control->flags & groups) && control->kind == ControlKind::Edit && control->validator &&
        control->window->isEnabled() && !control->validator(*control)) {
      control->window->setFocus(Qt::OtherFocusReason);
      return false;
    }
  return true;
}

bool MainWindow::enter_field(const char* name, const std::string& text) {
  ControlRecord& field = record(name);
  static_cast<QLineEdit*>(field.window.data())->setText(QString::fromStdString(text));
  return commit_control(field);
}

bool MainWindow::event(QEvent* event) {
  if (event->type() == FieldCommittedEvent::registered_type()) {
    on_field_committed(static_cast<FieldCommittedEvent*>(event)->control());
    return true;
  }
  if (event->type() == PlaybackProgressEvent::registered_type()) {
    on_playback_progress();
    return true;
  }
  if (event->type() == PlaybackFinishedEvent::registered_type()) {
    on_playback_finished();
    return true;
  }
  return QWidget::event(event);
}

void MainWindow::on_field_committed(QWidget* control) {
  const ControlRecord* field = controls_.find(control);
  if (field == nullptr)
    return;
  if (field->name == "txtInputChannels")
    on_channels_committed(Side::Input);
  else if (field->name == "txtOutputChannels")
    on_channels_committed(Side::Output);
  else if (field->name == "txtInputHSkip")
    apply_header_skip(session_);
  const bool raw =
      session_.input.format == FormatKind::RawPcm || session_.input.format == FormatKind::RawAdpcm;
  if (raw && (field->name == "txtInputFreq" || field->name == "txtInputChannels" ||
              field->name == "txtInputInterleave"))
    follow_input_values();
}

// Mono hides the interleave; stereo shows it, for the user to set in RAW
// files, fixed by the header of the others (VAS and STZ entries: as it was).
void MainWindow::on_channels_committed(Side side) {
  const bool input = side == Side::Input;
  const FileParams& params = input ? session_.input : session_.output;
  const char* interleave = input ? "txtInputInterleave" : "txtOutputInterleave";
  show_channel_info(side);
  show_field(interleave, params.channels != 1);
  if (params.channels == 1)
    return;
  if (params.format == FormatKind::RawPcm || params.format == FormatKind::RawAdpcm)
    set_locked(interleave, false);
  else if (params.format != FormatKind::VasAdpcm && params.format != FormatKind::StzAdpcm)
    set_locked(interleave, true);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (playback_is_open())
    playback_stop();
  event->accept();
  emit closed();
}

namespace {

// The local file a drag carries, if it carries exactly one.
QString dragged_file(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 ||
      !data->urls().first().isLocalFile())
    return {};
  return data->urls().first().toLocalFile();
}

} // namespace

// A file dropped while the input can be opened opens as with Open.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (widget("cmdInputFile")->isEnabled() && !dragged_file(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString path = dragged_file(event->mimeData());
  if (path.isEmpty() || !widget("cmdInputFile")->isEnabled())
    return;
  event->acceptProposedAction();
  open_chosen(path);
}

void MainWindow::on_options() {
  setEnabled(false);
  run_options_window(this, session_.settings);
  setEnabled(true);
  raise();
  activateWindow();
  widget("cmdOptions")->setFocus(Qt::OtherFocusReason);
}

// Also while playing: the sound stops and the window closes.
void MainWindow::on_exit() { close(); }
