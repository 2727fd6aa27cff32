/*
 * Edits a copy of a mux script: the pack sizes and rate in number fields, the streams in a list.
 * Stream changes go into script_ at once and refill rebuilds the rows from it, so a row's index is
 * also its index in script_.streams. The sizes and rate are read on OK, into a further copy that
 * replaces script_ once every check has passed. In edit mode the dialog then closes; otherwise it
 * closes only after a path is chosen in a save dialog.
 */
#include "gui/dialogs/program_stream_dlg.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

#include "gui/control_ids.h"
#include "gui/dialogs/dialog_support.h"
#include "gui/dialogs/number_field.h"
#include "gui/dialogs/stream_dlg.h"

namespace {

constexpr std::uint32_t kMaxPackSize = 65535;
// The least size OK accepts unless both sizes are Auto. The fields let smaller numbers through, so
// read_controls has to test it.
constexpr std::uint32_t kMinPackSize = 256;
constexpr std::uint32_t kMaxRate = 9999999;

// Indexed by the numeric value of the stream's kind, so the names must stay in the order of that
// enumeration.
const char* const kKindNames[kMuxStreamKindCount] = {"Video", "DUV", "ADPCM", "PCM", "Data"};

struct Column {
  const char* title;
  int width; // at the least; wider when the title needs it
};
constexpr std::array<Column, 4> kColumns{
    {{"Stream", 48}, {"ID", 24}, {"File", 200}, {"Bit Rate", 64}}};

const QString kMuxFilter = QStringLiteral("Mux File (*.mux);;All File (*)");

QString auto_or_number(std::uint32_t value) {
  return value == 0 ? QStringLiteral("Auto") : QString::number(value);
}

// The texts follow the order of kColumns; a change to one needs the same change to the other.
QStringList row_texts(const MuxScriptStream& stream) {
  return {QString::fromUtf8(kKindNames[static_cast<std::size_t>(stream.kind)]),
          QString::number(stream.number),
          QFile::decodeName(QByteArray::fromStdString(stream.input)), auto_or_number(stream.rate)};
}

// A number has to be unique only within its kind: Video 0 and PCM 0 may stand together, two PCM 0
// may not.
bool has_duplicate_ids(const MuxScript& script) {
  const auto& streams = script.streams;
  for (std::size_t i = 0; i < streams.size(); ++i)
    for (std::size_t j = i + 1; j < streams.size(); ++j)
      if (streams[i].kind == streams[j].kind && streams[i].number == streams[j].number)
        return true;
  return false;
}

// The last option makes it an Auto field, where 0 shows as "Auto"; one click of the arrows moves
// by 1000.
NumberField* pack_field(const char* name, std::uint32_t maximum, std::uint32_t value) {
  auto* field = new NumberField({maximum, 1000, true});
  field->setObjectName(QString::fromUtf8(name));
  field->set_value(value);
  return field;
}

// The report-style list of streams: whole rows, one at a time, columns at
// least as wide as their titles and with room for all of them.
QTreeWidget* make_stream_list() {
  auto* list = new QTreeWidget;
  list->setObjectName(QString::fromLatin1(ctl::kStreamList));
  list->setRootIsDecorated(false);
  list->setItemsExpandable(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  QStringList titles;
  for (const Column& column : kColumns)
    titles << QString::fromUtf8(column.title);
  list->setHeaderLabels(titles);
  list->header()->setSectionsMovable(false);
  int columns_width = 0;
  for (int i = 0; i < static_cast<int>(kColumns.size()); ++i) {
    // The header measures its titles here, so the labels must be set before this loop.
    list->setColumnWidth(i, std::max(kColumns[i].width, list->header()->sectionSizeHint(i)));
    columns_width += list->columnWidth(i);
  }
  // Counts both frame edges and a vertical scroll bar, so that the columns still fit when a long
  // list shows the bar.
  list->setMinimumWidth(columns_width + 2 * list->frameWidth() +
                        list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  return list;
}

} // namespace

CProgramStreamDlg::CProgramStreamDlg(const MuxScript& script, Mode mode, QWidget* parent)
    : QDialog(parent), script_(script), mode_(mode) {
  setWindowTitle(QStringLiteral("Program Stream Setting"));

  max_pack_ = pack_field(ctl::kMaxPackSize, kMaxPackSize, script.max_pack_size);
  min_pack_ = pack_field(ctl::kMinPackSize, kMaxPackSize, script.min_pack_size);
  rate_ = pack_field(ctl::kRate, kMaxRate, script.rate);

  list_ = make_stream_list();
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &CProgramStreamDlg::update_buttons);

  add_ = named_button("&Add...", ctl::kAddStream);
  edit_ = named_button("&Edit...", ctl::kEdit);
  delete_ = named_button("&Delete", ctl::kDeleteStream);
  connect(add_, &QPushButton::clicked, this, &CProgramStreamDlg::add_stream);
  connect(edit_, &QPushButton::clicked, this, &CProgramStreamDlg::edit_stream);
  connect(delete_, &QPushButton::clicked, this, &CProgramStreamDlg::delete_stream);
  // The shortcut works only while the list itself has the focus, so Delete in a number field still
  // edits its text.
  auto* delete_key =
      new QShortcut(QKeySequence::Delete, list_, nullptr, nullptr, Qt::WidgetShortcut);
  connect(delete_key, &QShortcut::activated, this, &CProgramStreamDlg::delete_stream);

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  form->addRow(buddy_label(QStringLiteral("Ma&ximum Pack Size (byte) :"), max_pack_), max_pack_);
  form->addRow(buddy_label(QStringLiteral("Mi&nimum Pack Size (byte) :"), min_pack_), min_pack_);
  form->addRow(buddy_label(QStringLiteral("Bit &Rate (byte/sec) :"), rate_), rate_);

  auto* streams = new QGridLayout;
  streams->addWidget(buddy_label(QStringLiteral("&Stream:"), list_), 0, 0);
  streams->addWidget(list_, 1, 0, 4, 1);
  streams->addWidget(add_, 1, 1);
  streams->addWidget(edit_, 2, 1);
  streams->addWidget(delete_, 3, 1);
  // The list spans rows 1 to 4 and the buttons fill 1 to 3; the empty stretching row takes the
  // spare height and keeps the buttons together at the top.
  streams->setRowStretch(4, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(streams, 1);
  layout->addWidget(ok_cancel_buttons(this));

  refill(-1);
}

// Rebuilds every row from script_ and selects the given one. With -1 topLevelItem returns null,
// and no row is selected.
void CProgramStreamDlg::refill(int row) {
  list_->clear();
  for (const MuxScriptStream& stream : script_.streams)
    list_->addTopLevelItem(new QTreeWidgetItem(row_texts(stream)));
  if (QTreeWidgetItem* item = list_->topLevelItem(row)) {
    list_->setCurrentItem(item);
    list_->scrollToItem(item);
  }
  // Called directly as well, so the buttons fit the new rows even if the rebuild signals no change
  // of selection.
  update_buttons();
}

void CProgramStreamDlg::update_buttons() {
  const int selected = static_cast<int>(list_->selectedItems().size());
  edit_->setEnabled(selected == 1);
  delete_->setEnabled(selected > 0);
}

int CProgramStreamDlg::selected_row() const {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.first());
}

// Returns at once, as open does not wait; store runs later, and only if the stream dialog is
// accepted. deleteLater puts the deletion off to the event loop, so the dialog still exists when
// its stream is read.
void CProgramStreamDlg::open_stream_dialog(const MuxScriptStream& entry,
                                           std::function<void(const MuxScriptStream&)> store) {
  auto* dialog = new CStreamDlg(entry, this);
  connect(dialog, &QDialog::accepted, this,
          [dialog, store = std::move(store)] { store(dialog->stream()); });
  connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
  dialog->open();
}

// The new stream joins script_ only when its dialog is accepted, so cancelling adds nothing. Its
// row is then selected: the third stream is row 2.
void CProgramStreamDlg::add_stream() {
  open_stream_dialog(MuxScriptStream{}, [this](const MuxScriptStream& stream) {
    script_.streams.push_back(stream);
    refill(static_cast<int>(script_.streams.size()) - 1);
  });
}

void CProgramStreamDlg::edit_stream() {
  const int row = selected_row();
  if (row < 0)
    return;
  // The row number stays right until the result is stored, because open makes the stream dialog
  // modal to this window and the list cannot be changed meanwhile.
  open_stream_dialog(script_.streams[static_cast<std::size_t>(row)],
                     [this, row](const MuxScriptStream& stream) {
                       script_.streams[static_cast<std::size_t>(row)] = stream;
                       refill(row);
                     });
}

void CProgramStreamDlg::delete_stream() {
  // The Delete key gets here even when the button is disabled, so an empty selection must be
  // handled.
  const int row = selected_row();
  if (row < 0)
    return;
  script_.streams.erase(script_.streams.begin() + row);
  // No row is selected afterwards, so pressing Delete again does not remove the next stream by
  // accident.
  refill(-1);
}

// Stops at the first problem, so the user sees one message at a time; take has already shown its
// own. Some members of script may be overwritten by then, which is why accept passes a copy.
bool CProgramStreamDlg::read_controls(MuxScript* script) {
  if (!max_pack_->take(&script->max_pack_size) || !min_pack_->take(&script->min_pack_size) ||
      !rate_->take(&script->rate))
    return false;
  // Both Auto passes, as does 1024 with 2048; 2048 with 1024, or Auto with 2048, is refused.
  if (!size_pair_valid(script->min_pack_size, script->max_pack_size, kMinPackSize))
    return refuse(min_pack_, QStringLiteral("Invalid Pack Size"));
  if (script->streams.empty())
    return refuse(add_, QStringLiteral("Add at least 1 stream"));
  if (has_duplicate_ids(*script))
    return refuse(list_, QStringLiteral("Stream ID Duplex Error"));
  return true;
}

void CProgramStreamDlg::accept() {
  MuxScript script = script_;
  if (!read_controls(&script))
    return;
  // Outside edit mode this happens before the path is asked for, so cancelling the save dialog
  // keeps the values just read.
  script_ = std::move(script);
  if (mode_ == Mode::edit)
    QDialog::accept();
  else
    ask_path();
}

// The save dialog asks before it replaces a file; cancelling it leaves this
// dialog open as it was.
void CProgramStreamDlg::ask_path() {
  auto* dialog = new QFileDialog(this, QStringLiteral("Save As"), QString(), kMuxFilter);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // A name typed without a suffix gets this one: "a" is saved as "a.mux".
  dialog->setDefaultSuffix(QStringLiteral("mux"));
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
    path_ = path;
    // The base class is named on purpose: a plain accept() would run the checks and ask for a path
    // again. path_ is set first so that it is ready for whoever handles the accepted signal.
    QDialog::accept();
  });
  connect(dialog, &QFileDialog::finished, dialog, &QObject::deleteLater);
  dialog->open();
}
