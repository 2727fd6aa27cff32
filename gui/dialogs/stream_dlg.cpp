/*
 * Edits one stream entry on a private copy of it. The constructor fills the controls from the
 * entry, browse() only replaces the text of the source field, and accept() has read_controls()
 * check everything into a scratch entry before stream_ changes. The number fields bound each value
 * by itself; the rules that depend on the stream's kind or on two sizes together are checked in
 * read_controls(), when OK is pressed.
 */
#include "gui/dialogs/stream_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/control_ids.h"
#include "gui/dialogs/dialog_support.h"
#include "gui/dialogs/number_field.h"

namespace {

constexpr std::uint32_t kMaxStreamNumber = 65535;
constexpr std::uint32_t kMaxVideoNumber = 15;
constexpr std::uint32_t kMaxPacketSize = 65535;
constexpr std::uint32_t kMinPacketSize = 128;
constexpr std::uint32_t kMaxRate = 9999999;

// A mux file is read in pieces of at most 1023 characters, line end
// included; the input line adds two tabs, "input ", two quotes and the line
// end to the path.
constexpr qsizetype kMaxSourcePathBytes = 1023 - 11;

// The position in this list is the value of MuxStreamKind: the constructor and read_controls()
// cast between the two, so the order must follow the enum.
const char* const kKindItems[kMuxStreamKindCount] = {"1:Video", "2:DUV", "3:ADPCM", "4:PCM",
                                                     "5:Data"};

const QString kStreamFilter = QStringLiteral(
    "MPEG2 Video File (*.m2v);;DUV File (*.duv);;HEK File (*.ads);;Data File (*.dat);;"
    "All File (*)");

// A path a mux file carries unchanged. A double quote ends the quoted text and
// a line break (or a carriage return, which editors take for one) ends the
// line, so the file would read back as another path or not at all; a line
// longer than one read is cut in two and does not read back.
bool mux_file_can_hold_path(const QString& path) {
  for (QChar c : path)
    if (c == u'"' || c == u'\n' || c == u'\r')
      return false;
  // The limit counts encoded bytes, not characters: in UTF-8 a path of 600 two-byte letters takes
  // 1200 bytes and is refused, though 600 is below 1012.
  return QFile::encodeName(path).size() <= kMaxSourcePathBytes;
}

QString source_text(const std::string& input) {
  return QFile::decodeName(QByteArray::fromStdString(input));
}

NumberField* named_field(const char* name, const NumberField::Options& options) {
  auto* field = new NumberField(options);
  field->setObjectName(QString::fromUtf8(name));
  return field;
}

} // namespace

CStreamDlg::CStreamDlg(const MuxScriptStream& stream, QWidget* parent)
    : QDialog(parent), stream_(stream) {
  setWindowTitle(QStringLiteral("Stream Setting"));

  source_ = new QLineEdit(source_text(stream.input));
  source_->setObjectName(QString::fromLatin1(ctl::kSourceFile));
  source_->setMinimumWidth(source_->fontMetrics().averageCharWidth() * 40);
  auto* browse = new QPushButton(QStringLiteral("&Browse..."));
  browse->setObjectName(QString::fromLatin1(ctl::kBrowseSource));
  connect(browse, &QPushButton::clicked, this, &CStreamDlg::browse);

  kind_ = new QComboBox;
  kind_->setObjectName(QString::fromLatin1(ctl::kStream));
  for (const char* item : kKindItems)
    kind_->addItem(QString::fromUtf8(item));
  kind_->setCurrentIndex(static_cast<int>(stream.kind));
  // The field takes the full range for every kind, because the kind can still change while the
  // dialog is open; the tighter limit for video waits for read_controls().
  number_ = named_field(ctl::kStreamNumber, {kMaxStreamNumber, 1});
  number_->set_value(stream.number);
  number_->setAccessibleName(QStringLiteral("Stream No"));

  max_packet_ = named_field(ctl::kMaxPacketSize, {kMaxPacketSize, 1000, true});
  max_packet_->set_value(stream.max_packet_size);
  // The field itself does not enforce kMinPacketSize; that lower bound is applied in
  // read_controls(), together with the comparison against the maximum.
  min_packet_ = named_field(ctl::kMinPacketSize, {kMaxPacketSize, 1000, true});
  min_packet_->set_value(stream.min_packet_size);
  rate_ = named_field(ctl::kRate, {kMaxRate, 1000, true});
  rate_->set_value(stream.rate);

  auto* source_row = new QHBoxLayout;
  source_row->addWidget(source_, 1);
  source_row->addWidget(browse);
  auto* kind_row = new QHBoxLayout;
  kind_row->addWidget(kind_);
  kind_row->addWidget(number_);
  kind_row->addStretch();

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  form->addRow(buddy_label(QStringLiteral("Source &File:"), source_), source_row);
  form->addRow(buddy_label(QStringLiteral("&Stream:"), kind_), kind_row);
  form->addRow(buddy_label(QStringLiteral("Ma&ximun Packet Size (byte) :"), max_packet_),
               max_packet_);
  form->addRow(buddy_label(QStringLiteral("Mi&nimux Packet Size (byte) :"), min_packet_),
               min_packet_);
  form->addRow(buddy_label(QStringLiteral("Bit &Rate (byte/sec) :"), rate_), rate_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(ok_cancel_buttons(this));
}

// open() returns at once, so the dialog has to live on the heap and frees itself through finished,
// whether a file was chosen or not. fileSelected is emitted only for an accepted choice, so
// cancelling leaves the source text alone.
void CStreamDlg::browse() {
  auto* dialog = new QFileDialog(this, QStringLiteral("Open"),
                                 QFileInfo(source_->text()).absolutePath(), kStreamFilter);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  connect(dialog, &QFileDialog::fileSelected, source_, &QLineEdit::setText);
  connect(dialog, &QFileDialog::finished, dialog, &QObject::deleteLater);
  dialog->open();
}

// The checks stop at the first failure, so the user is sent to one field at a time. By then some
// members of stream may already hold new values, which is why the caller must pass a copy it can
// throw away.
bool CStreamDlg::read_controls(MuxScriptStream* stream) {
  if (!number_->take(&stream->number) || !max_packet_->take(&stream->max_packet_size) ||
      !min_packet_->take(&stream->min_packet_size) || !rate_->take(&stream->rate))
    return false;
  const QString source = source_->text();
  if (source.isEmpty() || !mux_file_can_hold_path(source))
    return refuse(source_, QStringLiteral("Invalid Source File"));
  stream->input = QFile::encodeName(source).toStdString();
  stream->kind = static_cast<MuxStreamKind>(kind_->currentIndex());
  // Video numbers run from 0 to 15: 15 passes and 16 is refused, while the other kinds may use the
  // field's whole range.
  if (stream->kind == MuxStreamKind::video && stream->number > kMaxVideoNumber)
    return refuse(number_, QStringLiteral("Invalid Stream No"));
  if (!size_pair_valid(stream->min_packet_size, stream->max_packet_size, kMinPacketSize))
    return refuse(min_packet_, QStringLiteral("Invalid Packet Size"));
  // A rate of 0 means Auto. Video, ADPCM and PCM entries may keep it; DUV and data entries must
  // give a number.
  const bool rate_required =
      stream->kind == MuxStreamKind::duv || stream->kind == MuxStreamKind::data;
  if (rate_required && stream->rate == 0)
    return refuse(rate_, QStringLiteral("Invalid Bit Rate\nA DUV or data stream needs a bit rate: "
                                        "Auto cannot be used for it."));
  return true;
}

void CStreamDlg::accept() {
  // Starting from stream_ rather than from an empty entry keeps the value of any member that
  // read_controls() does not set.
  MuxScriptStream stream = stream_;
  if (!read_controls(&stream))
    return;
  stream_ = std::move(stream);
  QDialog::accept();
}
