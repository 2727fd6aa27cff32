/*
 * Builds the modal options dialog and carries its values back to the caller. The constructor fills
 * edit_, scan_size_mib_ and choices_ first, because the create functions then bind the input
 * controls to those members. Edits stay there until OK or Apply commits the focused field and
 * apply_options writes them to the settings and the desktop's associations. Cancel only rejects
 * the dialog, so it drops what was not applied but does not undo an earlier Apply.
 */
#include "player/ui/options_window.h"

#include "player/ui/settings_store.h"
#include "player/ui/wavory_pictures.h"
#include "player/ui/xdg_associations.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <string>

namespace {

// The file types Wavory can be the player of, in the order they are applied.
struct FileType {
  const char* box_name;
  const char* box_text;
  // The extension and prog_id together name an association: the same pair is used to query, add
  // and remove it. Both must keep matching what earlier runs registered for those associations to
  // be found again.
  const char* extension;
  const char* prog_id;
  const char* description;
  const char* shown_extension; // as the tooltip names it
};

// An entry's index is also its index in choices_ and the type number in kBoxPlaces. A new type
// therefore needs room in choices_ and a place in kBoxPlaces, or it has no box to tick.
constexpr std::array<FileType, 4> kFileTypes = {{
    {"chkDefWUK", ".WUK Files", ".wuk", "Wavory.WUK", "Okaro Qel Sound", ".WUK"},
    {"chkDefLOM", ".LOM Files", ".lom", "Wavory.LOM", "Okaro Marl Sound", ".LOM"},
    {"chkDefADS", ".ADS Files", ".ads", "Wavory.ADS", "Okaro Qel Sound", ".ADS"},
    {"chkDefXA2", ".XA2 Files", ".xa2", "Wavory.XA2", "Okaro Qel Sound", ".XA2"},
}};

// Where each file type's box stands (its creation and tab order): row, column.
struct BoxPlace {
  // An index into kFileTypes, which also picks the element of choices_ that the box is bound to.
  std::size_t type;
  int row;
  int column;
};
// {2, 0, 1} puts .ADS in row 0, column 1. The rows read .WUK, .ADS and then .LOM, .XA2, so tabbing
// follows the rows although changes are applied in the order of kFileTypes.
constexpr BoxPlace kBoxPlaces[] = {{0, 0, 0}, {2, 0, 1}, {1, 1, 0}, {3, 1, 1}};

// Ends with an empty line, so that each of the two scan controls can append its own closing
// paragraph.
constexpr char kZmsScanText[] =
    "A ZMS movie file can contain a video stream and multiple audio streams (for example, "
    "different language tracks). Generally, it is not necessary to scan the entire file; just "
    "the first few Mb will be fine.\n\n";
constexpr char kRawFrequencyText[] =
    "Since RAW files don't contain a header with the audio properties (or it is a header that "
    "Wavory doesn't recognize), it is necessary to determine the settings for yourself. Here you "
    "can enter a frequency to be used as a default when such files are opened.\n\n";

constexpr unsigned kField = CF_DECIMAL | CF_RANGE | CF_INIT;
constexpr unsigned kFieldStyle = STYLE_RIGHT | STYLE_TAB_STOP;

QGridLayout* grid_of(QWidget* group) {
  auto* grid = new QGridLayout(group);
  // Columns 0 to 2 hold label, field and unit. The empty column 3 takes the spare width and keeps
  // those three together at the left, so a control meant to fill a row has to span four columns.
  grid->setColumnStretch(3, 1);
  return grid;
}

} // namespace

// Edits go to the copy in edit_, and settings_ is kept as the target for apply_options.
// CustomizeWindowHint with the title hint alone asks for a title bar without a close button.
OptionsWindow::OptionsWindow(WavorySettings& settings, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings), edit_(settings), scan_size_mib_(settings.zms_scan_size / kBytesPerMiB) {
  // The ticks start from what is_associated reports now, not from the settings. The associated
  // flag keeps that state, so that apply_options can tell a changed tick from an untouched one.
  for (std::size_t i = 0; i < kFileTypes.size(); ++i) {
    choices_[i].associated = is_associated(kFileTypes[i].extension, kFileTypes[i].prog_id);
    choices_[i].ticked = choices_[i].associated ? 1 : 0;
  }
  setObjectName(QStringLiteral("WAVORY-OPT"));
  setWindowTitle(QStringLiteral("Wavory Options"));
  setWindowIcon(wavory_icon());

  auto* layout = new QVBoxLayout(this);
  // Holds the window at the size its content asks for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(create_format_options());
  auto* bottom = new QHBoxLayout;
  layout->addLayout(bottom);
  auto* right = new QVBoxLayout;
  right->addWidget(create_default_player());
  right->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  right->addLayout(buttons);
  bottom->addWidget(create_logo(), 0, Qt::AlignTop);
  bottom->addLayout(right, 1);
  // Called after the other controls exist, so the buttons come last in creation order, which Qt
  // uses as the default tab order.
  create_buttons(*buttons);

  // The clicked signal follows the user's action and is not emitted by setChecked, so the starting
  // state has to be set here by hand. From then on the connection keeps the limit usable only
  // while the whole-file scan is unticked.
  scan_amount_->setEnabled(!static_cast<QAbstractButton*>(scan_full_)->isChecked());
  connect(static_cast<QAbstractButton*>(scan_full_), &QAbstractButton::clicked, this,
          [this](bool ticked) { scan_amount_->setEnabled(!ticked); });
  controls_.focus_first();
  // The size has to be settled before the window is centred, since moveCenter works from the
  // frame's present width and height.
  adjustSize();
  QRect frame = frameGeometry();
  frame.moveCenter(screen()->availableGeometry().center());
  move(frame.topLeft());
}

QWidget* OptionsWindow::create_format_options() {
  QWidget* format = add({.name = "frmFormat",
                         .kind = ControlKind::GroupBox,
                         .text = QStringLiteral("Format options"),
                         .parent = this});
  auto* groups = new QGridLayout(format);

  QWidget* adpcm = add({.name = "frmOkaroADPCM",
                        .kind = ControlKind::GroupBox,
                        .text = QStringLiteral("Okaro ADPCM"),
                        .parent = format});
  groups->addWidget(adpcm, 0, 0);
  grid_of(adpcm)->addWidget(
      add({.name = "chkExtFlags",
           .kind = ControlKind::CheckBox,
           .text = QStringLiteral("Use Extended Flagging"),
           .style = STYLE_TAB_STOP,
           .parent = adpcm,
           .flags = CF_INIT,
           .bound = &edit_.extended_flags,
           .tooltip_title = "Use all ADPCM flags when encoding",
           .tooltip_text = "The ADPCM data format used by Okaro allows for a number of information "
                           "flags to be included in the data. These flags specify info such as the "
                           "start and end of data, and mono/stereo status.\n\nIf you leave this "
                           "option unchecked, only the termination flag will be used."}),
      0, 0, 1, 4);

  QWidget* lom = add({.name = "frmLOM",
                      .kind = ControlKind::GroupBox,
                      .text = QStringLiteral("LOM"),
                      .parent = format});
  groups->addWidget(lom, 0, 1);
  QGridLayout* lom_grid = grid_of(lom);
  lom_grid->addWidget(add({.name = "lblLOMVer",
                           .text = QStringLiteral("LOM Version Number: 0x"),
                           .style = STYLE_RIGHT,
                           .parent = lom}),
                      0, 0);
  // The label already ends in 0x, so only the hexadecimal digits are typed: an entry of 20 means
  // 0x20, which is 32.
  lom_grid->addWidget(
      add({.name = "txtLOMVer",
           .kind = ControlKind::Edit,
           .style = kFieldStyle,
           .parent = lom,
           .flags = CF_HEX | CF_RANGE | CF_INIT,
           .min = 0,
           .max = kLomVersionMax,
           .bound = &edit_.lom_version,
           .tooltip_title = "LOM version to be inserted in file header",
           .tooltip_text = "The LOM format includes a version number, presumably to allow for "
                           "enhancements to the format. It is possible that a game may not work if "
                           "you put the wrong value here, although very unlikely.\n\nSuggested "
                           "common values are 0x03 or 0x20.",
           .width_chars = 2}),
      0, 1);

  QWidget* zms = add({.name = "frmZMS",
                      .kind = ControlKind::GroupBox,
                      .text = QStringLiteral("ZMS"),
                      .parent = format});
  groups->addWidget(zms, 1, 0);
  QGridLayout* zms_grid = grid_of(zms);
  // Kept in a named string because tooltip_text is given a bare c_str() pointer, which must stay
  // valid throughout the add call.
  const std::string full_scan_text =
      std::string(kZmsScanText) + "Check this option to scan the entire file, or leave unchecked "
                                  "to set a scan limit below.";
  scan_full_ = add({.name = "chkZMSScanFull",
                    .kind = ControlKind::CheckBox,
                    .text = QStringLiteral("Scan whole file for streams"),
                    .style = STYLE_TAB_STOP,
                    .parent = zms,
                    .flags = CF_INIT,
                    .bound = &edit_.zms_full_scan,
                    .tooltip_title = "Scan entire ZMS file for audio streams",
                    .tooltip_text = full_scan_text.c_str()});
  zms_grid->addWidget(scan_full_, 0, 0, 1, 4);
  zms_grid->addWidget(add({.name = "lblScanAmt",
                           .text = QStringLiteral("Scan up to"),
                           .style = STYLE_RIGHT,
                           .parent = zms}),
                      1, 0);
  const std::string scan_amount_text =
      std::string(kZmsScanText) + "Set the maximum size, in Mb, to use for the scan.";
  // Bound to scan_size_mib_ and not to edit_, because the setting counts bytes. An entry of 5
  // becomes 5 * kBytesPerMiB in apply_options. Ticking the whole-file scan disables this field but
  // leaves its number alone.
  scan_amount_ = add({.name = "txtScanAmt",
                      .kind = ControlKind::Edit,
                      .style = kFieldStyle,
                      .parent = zms,
                      .flags = kField,
                      .min = 0,
                      .max = kScanSizeMaxMiB,
                      .bound = &scan_size_mib_,
                      .tooltip_title = "Set size limit when scanning ZMS file for audio streams",
                      .tooltip_text = scan_amount_text.c_str(),
                      .width_chars = 3});
  zms_grid->addWidget(scan_amount_, 1, 1);
  zms_grid->addWidget(add({.name = "lblScanAmtMb", .text = QStringLiteral("Mb"), .parent = zms}), 1,
                      2);

  QWidget* raw = add({.name = "frmRAW",
                      .kind = ControlKind::GroupBox,
                      .text = QStringLiteral("RAW"),
                      .parent = format});
  groups->addWidget(raw, 1, 1);
  QGridLayout* raw_grid = grid_of(raw);
  // The two frequency rows differ only in names, texts and target, so one loop builds both from
  // this table. bound points into edit_, so a typed frequency reaches the settings only through
  // apply_options.
  struct RawRow {
    const char* label_name;
    const char* label;
    const char* edit_name;
    const char* unit_name;
    std::uint32_t* bound;
    const char* tooltip_title;
    // Tooltip text only: the number in the field comes from edit_, so changing the frequency named
    // here does not change the default.
    const char* good_default;
  };
  const RawRow rows[] = {
      {"lblRAWUFreq", "Default PCM freq", "txtRAWUFreq", "lblRAWUFreqHz", &edit_.raw_pcm_frequency,
       "Default uncompressed RAW file frequency",
       "A good default value is 48000hz, most commonly used by Qel games."},
      {"lblRAWCFreq", "Default ADPCM freq", "txtRAWCFreq", "lblRAWCFreqHz",
       &edit_.raw_adpcm_frequency, "Default compressed RAW file frequency",
       "A good default value is 44100hz, most commonly used by Qel games."},
  };
  // The count is written out, so another entry in rows gets no controls until it is raised.
  for (int row = 0; row < 2; ++row) {
    const RawRow& r = rows[row];
    const std::string tooltip = std::string(kRawFrequencyText) + r.good_default;
    raw_grid->addWidget(add({.name = r.label_name,
                             .text = QString::fromLatin1(r.label),
                             .style = STYLE_RIGHT,
                             .parent = raw}),
                        row, 0);
    raw_grid->addWidget(add({.name = r.edit_name,
                             .kind = ControlKind::Edit,
                             .style = kFieldStyle,
                             .parent = raw,
                             .flags = kField,
                             .min = kRawFrequencyMin,
                             .max = kRawFrequencyMax,
                             .bound = r.bound,
                             .tooltip_title = r.tooltip_title,
                             .tooltip_text = tooltip.c_str(),
                             .width_chars = 5}),
                        row, 1);
    raw_grid->addWidget(add({.name = r.unit_name, .text = QStringLiteral("Hz"), .parent = raw}),
                        row, 2);
  }
  return format;
}

QWidget* OptionsWindow::create_default_player() {
  QWidget* group = add({.name = "frmDefaultPlay",
                        .kind = ControlKind::GroupBox,
                        .text = QStringLiteral("Set as default player"),
                        .parent = this});
  auto* grid = new QGridLayout(group);
  for (const BoxPlace& place : kBoxPlaces) {
    const FileType& type = kFileTypes[place.type];
    const std::string tooltip =
        std::string("Selecting this option will allow you to double-click "
                    "any ") +
        type.shown_extension +
        " file in your desktop's file manager, to automatically launch Wavory "
        "and "
        "play the file.";
    // place.type selects the bound choice while row and column only position the box: the second
    // box made is .ADS and writes to choices_[2].
    grid->addWidget(add({.name = type.box_name,
                         .kind = ControlKind::CheckBox,
                         .text = QString::fromLatin1(type.box_text),
                         .style = STYLE_TAB_STOP,
                         .parent = group,
                         .flags = CF_INIT,
                         .bound = &choices_[place.type].ticked,
                         .tooltip_title = "Set as default player",
                         .tooltip_text = tooltip.c_str()}),
                    place.row, place.column);
  }
  // Both box columns stay at their natural width, and the empty third column takes what is left.
  grid->setColumnStretch(2, 1);
  return group;
}

QWidget* OptionsWindow::create_logo() {
  QWidget* frame =
      add({.name = "frmLogo", .kind = ControlKind::Frame, .style = STYLE_SUNKEN, .parent = this});
  auto* column = new QVBoxLayout(frame);
  auto* picture = static_cast<QLabel*>(add(
      {.name = "picLogo", .kind = ControlKind::Picture, .style = STYLE_CENTER, .parent = frame}));
  picture->setPixmap(wavory_logo(QSize(101, 52), devicePixelRatioF()));
  column->addWidget(picture);
  column->addWidget(add({.name = "lblLogo",
                         .text = QStringLiteral("Wavory v1.1"),
                         .style = STYLE_CENTER | STYLE_SUNKEN,
                         .parent = frame}));
  return frame;
}

void OptionsWindow::create_buttons(QBoxLayout& row) {
  auto* ok = static_cast<QPushButton*>(add({.name = "cmdOK",
                                            .kind = ControlKind::PushButton,
                                            .text = QStringLiteral("OK"),
                                            .style = STYLE_TAB_STOP,
                                            .parent = this}));
  auto* apply = static_cast<QPushButton*>(add({.name = "cmdApply",
                                               .kind = ControlKind::PushButton,
                                               .text = QStringLiteral("Apply"),
                                               .style = STYLE_TAB_STOP,
                                               .parent = this}));
  // CF_NO_VALIDATE exempts this button from the field check, so that an unacceptable entry does
  // not hold the user in the dialog.
  auto* cancel = static_cast<QPushButton*>(add({.name = "cmdCancel",
                                                .kind = ControlKind::PushButton,
                                                .text = QStringLiteral("Cancel"),
                                                .style = STYLE_TAB_STOP,
                                                .parent = this,
                                                .flags = CF_NO_VALIDATE}));
  // Enter can press the default button while the focus is still in a field, which is why on_ok
  // commits the focused field before anything else.
  ok->setDefault(true);
  for (QPushButton* button : {ok, apply, cancel})
    row.addWidget(button);
  connect(ok, &QPushButton::clicked, this, &OptionsWindow::on_ok);
  connect(apply, &QPushButton::clicked, this, &OptionsWindow::on_apply);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void OptionsWindow::on_ok() {
  // When the field is refused the window stays open and nothing is applied, not even the valid
  // changes in other controls.
  if (!controls_.commit_focused())
    return;
  apply_options();
  accept();
}

// Does the work of on_ok without closing, so apply_options may run several times in the life of
// one window.
void OptionsWindow::on_apply() {
  if (controls_.commit_focused())
    apply_options();
}

// Writes the whole edited copy back, then touches only those associations whose tick differs from
// the remembered state. A type that starts unassociated and is ticked is associated by Apply, and
// its flag becomes true; a following OK then finds no difference and skips it. Unticking it before
// that OK removes the association again.
void OptionsWindow::apply_options() {
  // Has to come before the assignment below, or the settings would receive the previous scan
  // limit.
  edit_.zms_scan_size = scan_size_mib_ * kBytesPerMiB;
  settings_ = edit_;
  for (std::size_t i = 0; i < kFileTypes.size(); ++i) {
    const FileType& type = kFileTypes[i];
    FileTypeChoice& choice = choices_[i];
    if (choice.associated && choice.ticked == 0) {
      remove_association(type.extension, type.prog_id);
      choice.associated = false;
    } else if (!choice.associated && choice.ticked != 0) {
      associate_extension(type.extension, type.prog_id, type.description);
      choice.associated = true;
    }
  }
}

// Returns once the dialog is closed. The result of exec is not needed: OK and Apply have by then
// written their changes to settings, and after Cancel alone it is unchanged.
void run_options_window(QWidget* owner, WavorySettings& settings) {
  OptionsWindow window(settings, owner);
  window.exec();
}
