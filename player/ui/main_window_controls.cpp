// The main window's controls, in creation order (which is also the tab
// order), laid out in the input group, the output group and the row of
// buttons below them.
#include "player/ui/main_window.h"

#include "player/ui/format_lists.h"
#include "player/ui/param_validators.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <string>

namespace {

// One parameter field with its label before and its unit (or info) after.
struct ParamField {
  // The middle part of the control names that create_param_group assembles, after "txt" or "lbl"
  // and the side. Other code finds the fields by the assembled names, so a change here has to be
  // matched in lists such as kInputValueFields and kOutputValueFields.
  const char* key;      // txtInputFreq, lblInputFreq
  const char* label;    // "Frequency:"
  const char* unit_key; // lblInputFreqHz
  const char* unit;     // "Hz"
  const char* caption;  // tooltip title; the error caption adds the side
  unsigned flags;
  // The hex rows leave both at 0 and do not carry CF_RANGE. Samples has 16 for both, which leaves
  // a single value in range.
  std::int32_t min, max;
  int digits; // the edit is wide enough for them
  // Gives the edit the address of a member of the FileParams passed in, so one row serves both
  // session_.input and session_.output. Those two objects must stay in place while the controls
  // exist; assigning to one, as derive_output does, keeps the addresses good.
  BoundValue (*bind)(FileParams&);
  bool (*check)(const FileParams&); // the validator's check, if any
  const char* tooltip;              // %1: "input" or "output"
  bool input_only;
  int row, column; // the field's place in the group: a label and a cell for each
};

constexpr unsigned kDecimalRange = CF_DECIMAL | CF_RANGE;

// The rows are in tab order, because create_param_group creates the controls in this order. The
// limits of the rate are repeated in its tooltip, so the two have to change together.
const ParamField kParamFields[] = {
    {"Freq", "Frequency:", "FreqHz", "Hz", "Frequency", kDecimalRange, 11025, 48000, 5,
     [](FileParams& p) { return BoundValue(&p.sample_rate); }, nullptr,
     "The sample rate for the %1 file.\n\nValid range is from 11025Hz to 48000Hz.", false, 0, 0},
    {"Samples", "Samples:", "SamplesBits", "bits", "Samples", kDecimalRange, 16, 16, 2,
     [](FileParams& p) { return BoundValue(&p.bits); }, nullptr,
     "The bitrate per sample.\n\nThis must be 16bit.", false, 0, 1},
    {"Channels", "Channels:", "ChannelsInfo", "", "Channels", kDecimalRange, 1, 2, 2,
     [](FileParams& p) { return BoundValue(&p.channels); }, validate_lom_mono,
     "The number of channels used by the %1 file.\n\nUse 1 for Mono, or 2 for Stereo.", false, 0,
     2},
    {"Interleave", "Interleave:", "InterleaveBytes", "Bytes", "Interleave", CF_HEX, 0, 0, 8,
     [](FileParams& p) { return BoundValue(&p.interleave); }, validate_interleave,
     "Stereo audio files use alternating packets of data for the left and right channels, which "
     "is called 'Interleaving'. The value you enter here should be the Interleave packet size (in "
     "hex).\n\nIf you are unsure of how to determine the correct value, try each of the following "
     "values until the 'stutter' disappears: 100, 200, 400, 800, 1000, 2000, 4000, 8000, 10000, "
     "20000.",
     false, 1, 0},
    {"HSkip", "Offset:", "HSkipBytes", "Bytes", "Offset", CF_HEX, 0, 0, 8,
     [](FileParams& p) { return BoundValue::low_32_bits(&p.header_skip); }, validate_header_skip,
     "For audio files where the format is unknown ('RAW'), you can use this field to specify an "
     "offset (in hex) to the start of the audio data in the input file.",
     true, 1, 1},
};

constexpr char kStreamTooltip[] =
    "For ZMS files with multiple audio streams, or known archive formats that contain more than "
    "one audio file, you can use this option to specify which stream is to be played or "
    "converted.";

constexpr char kPositionTooltip[] =
    "The position in the stream. Drag it, or use the arrow keys, to play from another place.";

constexpr unsigned kTab = STYLE_TAB_STOP;
// Buttons are at least this wide (pixels at 100 %).
constexpr int kButtonWidth = 77;

// The word goes into control names as well as captions, so it has to keep matching names spelled
// out elsewhere, such as "txtInputFreq".
const char* side_name(bool input) { return input ? "Input" : "Output"; }

} // namespace

// Passing controls_ along is what lets later code reach a control by its name through widget(), or
// by its flags through controls_.records().
QWidget* MainWindow::add(const ControlSpec& desc) { return create_control(controls_, desc); }

// A group holding the file's name, its format and its parameters on the
// left, and its buttons on the right.
MainWindow::FileGroup MainWindow::create_file_group(Side side) {
  const bool input = side == Side::Input;
  // The flag marks the controls of one side: show_input_params enables those with CF_INPUT_GROUP,
  // on_output_format_changed those with CF_OUTPUT_GROUP, and on_process validates both sets.
  const unsigned group_flag = input ? CF_INPUT_GROUP : CF_OUTPUT_GROUP;
  const std::string side_text = side_name(input);
  FileGroup file;
  // The temporary string behind c_str() lives until the end of the full expression, so the name
  // stays valid for the whole call to add.
  file.group =
      add({.name = ("frm" + side_text).c_str(),
           .kind = ControlKind::GroupBox,
           .text = input ? QStringLiteral("Input audio file") : QStringLiteral("Output audio file"),
           .parent = this,
           .flags = group_flag});
  auto* columns = new QHBoxLayout(file.group);
  // Both columns start without a parent; addLayout hands them to the outer layout, which then owns
  // them. The left one has stretch 1, so it takes the spare width while the button column keeps
  // its own.
  file.left = new QVBoxLayout;
  file.right = new QVBoxLayout;
  columns->addLayout(file.left, 1);
  columns->addLayout(file.right);
  file.left->addWidget(add({.name = ("txt" + side_text + "File").c_str(),
                            .style = STYLE_SUNKEN,
                            .parent = file.group,
                            .flags = group_flag,
                            .bound = input ? &session_.input.path : &session_.output.path}));
  return file;
}

// Creation order decides the tab order: the buttons come first, then the format list, the
// parameter fields and the slider. A new control therefore needs the right place in this sequence
// as well as in the layout.
QWidget* MainWindow::create_input_group() {
  const FileGroup file = create_file_group(Side::Input);
  // Stop and Pause carry no group flag, so the loop in show_input_params that enables Open and
  // Play for a new file passes them over.
  const struct {
    const char* name;
    const char* text;
    unsigned flags;
  } buttons[] = {{"cmdInputFile", "&Open", CF_INPUT_GROUP},
                 {"cmdPlay", "&Play", CF_INPUT_GROUP},
                 {"cmdStop", "&Stop", 0},
                 {"cmdPause", "Pa&use", 0}};
  for (const auto& button : buttons)
    file.right->addWidget(add({.name = button.name,
                               .kind = ControlKind::PushButton,
                               .text = QString::fromLatin1(button.text),
                               .style = kTab,
                               .parent = file.group,
                               .flags = button.flags}));
  file.right->addWidget(add({.name = "txtTimer",
                             .text = QStringLiteral("0:00 / 0:00"),
                             .style = STYLE_CENTER | STYLE_SUNKEN,
                             .parent = file.group,
                             .flags = CF_INPUT_GROUP}));
  // The stretch takes up the spare height, which keeps the buttons and the timer together at the
  // top.
  file.right->addStretch(1);
  file.left->addWidget(create_format_group(Side::Input, file.group));
  file.left->addWidget(create_param_group(Side::Input, file.group));
  // The slider has no group flag either; show_input_params deals with it separately, through
  // reset_position.
  position_ = static_cast<QSlider*>(add({.name = "sldPosition",
                                         .kind = ControlKind::Slider,
                                         .style = kTab,
                                         .parent = file.group,
                                         .tooltip_text = kPositionTooltip}));
  // No label stands beside the slider, so assistive tools need a name set here.
  position_->setAccessibleName(QStringLiteral("Position"));
  file.left->addWidget(position_);
  return file.group;
}

QWidget* MainWindow::create_output_group() {
  const FileGroup file = create_file_group(Side::Output);
  file.right->addWidget(add({.name = "cmdOutputFile",
                             .kind = ControlKind::PushButton,
                             .text = QStringLiteral("Save &As"),
                             .style = kTab,
                             .parent = file.group,
                             .flags = CF_OUTPUT_GROUP}));
  file.right->addStretch(1);
  file.left->addWidget(create_format_group(Side::Output, file.group));
  file.left->addWidget(create_param_group(Side::Output, file.group));
  return file.group;
}

QWidget* MainWindow::create_format_group(Side side, QWidget* parent) {
  const bool input = side == Side::Input;
  const unsigned group_flag = input ? CF_INPUT_GROUP : CF_OUTPUT_GROUP;
  const std::string side_text = side_name(input);
  QWidget* group = add({.name = (std::string("frm") + side_text + "Format").c_str(),
                        .kind = ControlKind::GroupBox,
                        .text = QStringLiteral("File Format"),
                        .parent = parent,
                        .flags = group_flag});
  // The cast is unchecked: it relies on DropDownList producing a QComboBox. If the kind changes,
  // the cast has to change with it.
  auto* list = static_cast<QComboBox*>(add({.name = ("cbo" + side_text + "Format").c_str(),
                                            .kind = ControlKind::DropDownList,
                                            .style = kTab,
                                            .parent = group,
                                            .flags = group_flag}));
  // The output list leaves out formats without an output_type, so the same index can mean
  // different formats in the two lists. The item data carries the FormatKind, and the selection
  // handlers read that instead of the index.
  for (const FormatName& name : kFormatNames)
    if (input || name.output_type != nullptr)
      list->addItem(QString::fromLatin1(name.item_text), static_cast<int>(name.format));
  (input ? input_formats_ : output_formats_) = list;
  (new QVBoxLayout(group))->addWidget(list);
  return group;
}

// Places the fields from kParamFields, fixes the column widths and, for the input, adds the stream
// row. The input group has to be built before the output group, because only the input pass
// measures param_columns_ and the output pass reuses the result.
QWidget* MainWindow::create_param_group(Side side, QWidget* parent) {
  const bool input = side == Side::Input;
  const unsigned group_flag = input ? CF_INPUT_GROUP : CF_OUTPUT_GROUP;
  const std::string side_text = side_name(input);
  FileParams& params = input ? session_.input : session_.output;
  QWidget* group = add({.name = ("frm" + side_text + "Param").c_str(),
                        .kind = ControlKind::GroupBox,
                        .text = QStringLiteral("File Parameters"),
                        .parent = parent,
                        .flags = group_flag});
  // Three fields a row, each a label and a cell holding the edit and its unit.
  auto* grid = new QGridLayout(group);
  const auto cell = [grid](int row, int column) {
    auto* line = new QHBoxLayout;
    grid->addLayout(line, row, column);
    return line;
  };
  for (const ParamField& field : kParamFields) {
    // The output has no offset field, so its grid cells in the second row stay empty.
    if (field.input_only && !input)
      continue;
    // replace() leaves a text without "%1" as it is, which suits the Samples and Interleave
    // tooltips. The result is kept in a local because add gets a pointer into it.
    const std::string tooltip =
        QString::fromLatin1(field.tooltip).replace("%1", input ? "input" : "output").toStdString();
    const std::string caption = side_text + " " + field.caption;
    auto* label = static_cast<QLabel*>(add({.name = ("lbl" + side_text + field.key).c_str(),
                                            .text = QString::fromLatin1(field.label),
                                            .style = STYLE_RIGHT,
                                            .parent = group,
                                            .flags = group_flag}));
    // Each field takes two grid columns. Channels, in column 2, has its label in grid column 4 and
    // its edit with the unit in grid column 5.
    grid->addWidget(label, field.row, 2 * field.column);
    // Stays empty for a row without a check. Otherwise the lambda holds its own copy of the
    // function pointer and refers to the FileParams inside session_, so it remains valid after
    // this function returns and sees the values current at each call.
    Validator validator;
    if (field.check != nullptr)
      validator = [check = field.check, &params](const ControlRecord&) { return check(params); };
    QHBoxLayout* line = cell(field.row, 2 * field.column + 1);
    QWidget* edit = add({.name = ("txt" + side_text + field.key).c_str(),
                         .error_caption = caption.c_str(),
                         .kind = ControlKind::Edit,
                         .style = STYLE_RIGHT | kTab,
                         .parent = group,
                         .flags = group_flag | field.flags,
                         .min = field.min,
                         .max = field.max,
                         .bound = field.bind(params),
                         .validator = validator,
                         .tooltip_title = field.caption,
                         .tooltip_text = tooltip.c_str(),
                         .width_chars = field.digits});
    // Ties the label to its edit for mnemonics and assistive tools; the edit has to exist first,
    // though the label is created before it.
    label->setBuddy(edit);
    line->addWidget(edit);
    line->addWidget(add({.name = ("lbl" + side_text + field.unit_key).c_str(),
                         .text = QString::fromLatin1(field.unit),
                         .parent = group,
                         .flags = group_flag}));
    line->addStretch(1);
  }
  // The channel info has room for "(Stereo)"; both groups share the input
  // group's columns, so their fields line up.
  widget(input ? "lblInputChannelsInfo" : "lblOutputChannelsInfo")
      ->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("(Stereo)")));
  // Takes the widest item of each column. This runs before the stream row is added, so the wide
  // stream list does not stretch the field columns. Positions without an item, such as those right
  // of Offset, give null and are skipped.
  if (input)
    for (int column = 0; column < kParamColumns; ++column)
      for (int row = 0; row < grid->rowCount(); ++row)
        if (QLayoutItem* item = grid->itemAtPosition(row, column))
          param_columns_[column] = std::max(param_columns_[column], item->sizeHint().width());
  // The stream list has a row of its own, wide enough for the kind, rate,
  // channels and length of each stream.
  if (input) {
    auto* stream_label = static_cast<QLabel*>(add({.name = "lblInputStream",
                                                   .text = QStringLiteral("Stream:"),
                                                   .style = STYLE_RIGHT,
                                                   .parent = group,
                                                   .flags = CF_INPUT_GROUP}));
    // Row 2 is the first one below the fields, which use rows 0 and 1. A further row in
    // kParamFields would have to move the stream row down.
    grid->addWidget(stream_label, 2, 0);
    input_streams_ = static_cast<QComboBox*>(add({.name = "cboInputStream",
                                                  .kind = ControlKind::DropDownList,
                                                  .style = kTab,
                                                  .parent = group,
                                                  .flags = CF_INPUT_GROUP,
                                                  .tooltip_title = "Stream",
                                                  .tooltip_text = kStreamTooltip}));
    stream_label->setBuddy(input_streams_);
    // The sample text has 31 characters, and std::size also counts the terminating null, so the
    // minimum is 32.
    input_streams_->setMinimumContentsLength(int(std::size("00  ADPCM 48000 Hz stereo 88:88")));
    // Makes the width depend on the minimum length above and not on the items, so the box keeps
    // its size when fill_stream_list replaces them.
    input_streams_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    QHBoxLayout* line = new QHBoxLayout;
    // Spans all columns after the label's.
    grid->addLayout(line, 2, 1, 1, kParamColumns - 1);
    line->addWidget(input_streams_);
    line->addStretch(1);
  }
  // For the output group these are the widths measured from the input group, which is what lines
  // the two up.
  for (int column = 0; column < kParamColumns; ++column)
    grid->setColumnMinimumWidth(column, param_columns_[column]);
  // The last column takes the spare width, so the others stay at their measured positions when the
  // window grows.
  grid->setColumnStretch(kParamColumns - 1, 1);
  return group;
}

// Options stays at the left; the stretch pushes Process and Exit to the right. None of the three
// belongs to a group, so the enabling loops for the groups do not touch them.
void MainWindow::create_buttons(QBoxLayout& row) {
  const auto button = [this](const char* name, const char* text, unsigned flags) {
    return add({.name = name,
                .kind = ControlKind::PushButton,
                .text = QString::fromLatin1(text),
                .style = kTab,
                .parent = this,
                .flags = flags});
  };
  // "&Play" has the P, so Options takes the t.
  row.addWidget(button("cmdOptions", "Op&tions", 0));
  row.addStretch(1);
  row.addWidget(button("cmdProcess", "P&rocess!", 0));
  row.addWidget(button("cmdExit", "E&xit", CF_NO_VALIDATE));
}

// Has to run after both groups and the button row are built, since it looks the buttons up by name
// and uses position_ and the three lists.
void MainWindow::connect_controls() {
  const struct {
    const char* name;
    void (MainWindow::*action)();
  } actions[] = {
      {"cmdInputFile", &MainWindow::on_open},     {"cmdPlay", &MainWindow::on_play},
      {"cmdStop", &MainWindow::on_stop},          {"cmdPause", &MainWindow::on_pause},
      {"cmdOutputFile", &MainWindow::on_save_as}, {"cmdOptions", &MainWindow::on_options},
      {"cmdProcess", &MainWindow::on_process},    {"cmdExit", &MainWindow::on_exit},
  };
  // The first pass finds the widest size hint, the second gives that width to every button. If the
  // widest hint is 90, all get 90; if it is 70, all get 77.
  int width = kButtonWidth;
  for (const auto& action : actions)
    width = std::max(width, widget(action.name)->sizeHint().width());
  for (const auto& action : actions) {
    auto* button = static_cast<QPushButton*>(widget(action.name));
    button->setFixedWidth(width);
    connect(button, &QPushButton::clicked, this, action.action);
  }
  // Has room for two-digit minutes, the frame on both sides and one character to spare, and is at
  // least as wide as the buttons. The fixed width keeps the column still while the time changes.
  widget("txtTimer")
      ->setFixedWidth(std::max(
          width,
          widget("txtTimer")->fontMetrics().horizontalAdvance(QStringLiteral("00:00 / 00:00")) +
              2 * static_cast<QLabel*>(widget("txtTimer"))->frameWidth() +
              widget("txtTimer")->fontMetrics().averageCharWidth()));
  // A drag seeks once, when the slider is let go.
  connect(position_, &QSlider::sliderReleased, this,
          [this] { seek_to(std::uint64_t(position_->value())); });
  // Covers the key and page steps, which send no sliderReleased. At this signal the slider
  // position has already moved but value() has not.
  connect(position_, &QSlider::actionTriggered, this, &MainWindow::on_slider_action);
  // One signal serves the three lists, told apart by pointer. choose_stream and
  // choose_output_format set the selection from code and then call the handler themselves.
  connect(&controls_, &ControlList::selectionChanged, this, [this](QComboBox* list, int index) {
    if (list == input_formats_)
      on_input_format_chosen(index);
    else if (list == input_streams_)
      on_stream_chosen(index);
    else if (list == output_formats_)
      on_output_format_changed();
  });
  create_playback_keys();
}
