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
#include <QLabel>
#include <QLineEdit>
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
    widget(name)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    widget(name)->setMinimumWidth(fontMetrics().averageCharWidth() * kPathChars);
  }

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

// The path with its middle left out where the label is too narrow.
void MainWindow::refresh_path(const char* name) const {
  const ControlRecord& path = record(name);
  auto* label = static_cast<QLabel*>(path.window.data());
  label->setText(label->fontMetrics().elidedText(path.bound.text(), Qt::ElideMiddle,
                                                 label->contentsRect().width()));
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
  event->accept();
  emit closed();
}

void MainWindow::on_options() {
  setEnabled(false);
  run_options_window(this, session_.settings);
  setEnabled(true);
  raise();
  activateWindow();
  widget("cmdOptions")->setFocus(Qt::OtherFocusReason);
}

void MainWindow::on_exit() { close(); }
