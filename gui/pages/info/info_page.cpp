/*
 * Shows a text report on one file, with a picture for DUV files and a Preview window for video.
 * The Show button, Enter in the file field, Browse and a custom event all end in show_report,
 * which commits the fields, clears the old result, settles the kind and runs the report.
 * file_path_ and type_index_ hold what the fields held at the last commit. shown_path_ holds the
 * file last reported with success, and that is the one Play opens.
 */
#include "gui/pages/info/info_page.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "gui/control_ids.h"
#include "gui/dialogs/dialog_support.h"
#include "gui/fixed_font.h"
#include "gui/message_box.h"
#include "gui/pages/file_dialogs.h"
#include "gui/pages/info/duv_picture_view.h"
#include "gui/pages/info/file_report_run.h"
#include "gui/preview/preview_window.h"
#include "gui/progress/batch_hooks.h"
#include "gui/text_file.h"

namespace {

constexpr char kInfoFilter[] = "HEK File (*.ads)|*.ads|Wave File (*.wav)|*.wav|AIFF File "
                               "(*.aif)|*.aif|DUV File (*.duv)|*.duv|MPEG2 Video File "
                               "(*.m2v)|*.m2v|ZMS File (*.zms)|*.zms|All File (*.*)|*.*||";
constexpr qreal kReportPoints = 9;
// Room for the widest report line and a screenful of lines.
constexpr int kReportColumns = 64;
constexpr int kReportLines = 18;

} // namespace

CInfoPage::CInfoPage(AppSettings& settings, QWidget* parent)
    : CSheetPage(settings, QStringLiteral("infoPage"), parent), file_(new QLineEdit(this)),
      file_type_(new QComboBox(this)), report_(new QPlainTextEdit(this)),
      picture_(new DuvPictureView(this)) {
  setAcceptDrops(true);
  file_->setObjectName(ctl::kFile);
  file_type_->setObjectName(ctl::kFileType);
  report_->setObjectName(ctl::kReport);
  // The row number goes to choose_report_kind as an index, so the items must match kChosenKinds in
  // order and count.
  file_type_->addItems({tr("1:Auto Detect"), tr("2:HEK"), tr("3:Wave"), tr("4:AIFF"), tr("5:DUV"),
                        tr("6:MPEG2 Video"), tr("7:ZMS")});
  QPushButton* browse = named_button(tr("&Browse..."), ctl::kBrowseFile, this);
  QPushButton* show = named_button(tr("&Show"), ctl::kShow, this);
  save_ = named_button(tr("S&ave..."), ctl::kSave, this);
  save_->setEnabled(false);
  play_ = named_button(tr("&Play..."), ctl::kPlay, this);
  play_->setEnabled(false);
  play_->setToolTip(tr("Play the movie or video in a Preview window"));
  file_->setToolTip(tr("The file to report on; Enter shows its report"));
  browse->setToolTip(tr("Choose the file and show its report"));
  file_type_->setToolTip(
      tr("Which report: by the file's first bytes (Auto Detect), or of one type"));
  show->setToolTip(tr("Show the report of the file"));
  save_->setToolTip(tr("Save the report into a text file"));

  report_->setReadOnly(true);
  report_->setLineWrapMode(QPlainTextEdit::NoWrap);
  report_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  report_->setFont(fixed_pitch_font(kReportPoints));
  // Measured after setFont, so the minimum size follows the fixed-pitch font: with an x 7 pixels
  // wide, 64 columns make 448 pixels.
  const QFontMetrics metrics(report_->font());
  report_->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('x')) * kReportColumns,
                          metrics.lineSpacing() * kReportLines);

  QLabel* file_label = buddy_label(tr("&File:"), file_, this);
  QLabel* type_label = buddy_label(tr("File &Type:"), file_type_, this);
  QLabel* report_label = buddy_label(tr("File &Information:"), report_, this);
  auto* version = new QLabel(tr("kelmux GUI Version 1.00 10/01/1999"), this);

  auto* fields = new QGridLayout;
  fields->addWidget(file_label, 0, 0);
  fields->addWidget(file_, 0, 1, 1, 2);
  fields->addWidget(browse, 0, 3);
  fields->addWidget(type_label, 1, 0);
  fields->addWidget(file_type_, 1, 1);
  fields->addWidget(show, 1, 3);
  fields->setColumnStretch(2, 1);

  auto* report_row = new QHBoxLayout;
  report_row->addWidget(report_, 1);
  report_row->addWidget(picture_, 0, Qt::AlignTop);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(version);
  bottom->addStretch(1);
  bottom->addWidget(play_);
  bottom->addWidget(save_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(report_label);
  layout->addLayout(report_row, 1);
  layout->addLayout(bottom);

  // The page has room for the picture from the start, so the window keeps
  // its size; the report takes that room while no picture is shown.
  picture_->setVisible(true);
  // A layout gives a hidden widget no room, so the minimum has to be read between the two
  // setVisible calls.
  setMinimumSize(layout->minimumSize());
  picture_->setVisible(false);

  connect(browse, &QPushButton::clicked, this, [this] {
    choose_files(this, kInfoFilter, false,
                 [this](const QStringList& paths) { show_file(paths.first()); });
  });
  connect(show, &QPushButton::clicked, this, &CInfoPage::show_report);
  connect(file_, &QLineEdit::returnPressed, this, &CInfoPage::show_report);
  connect(save_, &QPushButton::clicked, this, [this] { save_text_as(this, report_text()); });
  connect(play_, &QPushButton::clicked, this, &CInfoPage::open_preview);
  // Save follows the text itself: clear disables it and a new report enables it, with no call
  // needed in show_report.
  connect(report_, &QPlainTextEdit::textChanged, this,
          [this] { save_->setEnabled(!report_->document()->isEmpty()); });
  // The order of the fields in the window, row by row.
  const QList<QWidget*> chain{file_, browse, file_type_, show, report_, play_, save_};
  // Links neighbours in pairs, so seven widgets need six calls.
  for (qsizetype i = 0; i + 1 < chain.size(); ++i)
    setTabOrder(chain[i], chain[i + 1]);
}

QEvent::Type CInfoPage::show_file_info_event() {
  // Registered once, on the first call. Another registration would give a different number, and
  // customEvent would no longer match the events posted with the first.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void CInfoPage::enter() {
  file_->setText(file_path_);
  file_type_->setCurrentIndex(type_index_);
}

// Accepts whatever the fields hold; the path is checked later, in show_report.
bool CInfoPage::commit() {
  file_path_ = file_->text();
  type_index_ = file_type_->currentIndex();
  return true;
}

QString CInfoPage::report_text() const { return report_->toPlainText(); }

void CInfoPage::show_report() {
  // A running batch is tested first, so a second Show during it changes neither the stored fields
  // nor the report on screen. The commit then refreshes file_path_ and type_index_, which the
  // steps below read.
  if (batch_running() || !commit())
    return;
  // Nothing of an earlier file stays in view once this Show has failed.
  report_->clear();
  picture_->clear_picture();
  // shown_path_ still names the earlier file here, so Play stays off until a new report succeeds.
  play_->setEnabled(false);
  if (refuse_irregular_file(this, file_path_))
    return;
  // The engine takes byte strings, so the name is put into the file system's encoding.
  const std::string path = QFile::encodeName(file_path_).toStdString();
  FileKind kind = FILE_KIND_UNKNOWN;
  std::string text;
  // The order matters: the first call fills kind and the second uses it. Each reports its own
  // failure, so nothing more is said here.
  if (!choose_report_kind(path, type_index_, &kind) || !run_file_report(path, kind, &text))
    return;
  report_->setPlainText(QString::fromLocal8Bit(text));
  // kind is the settled one, so a DUV file found by "1:Auto Detect" gets its picture too.
  if (kind == FILE_KIND_DUV)
    picture_->show_first_picture(file_path_);
  play_->setEnabled(kind == FILE_KIND_DUV || kind == FILE_KIND_ZMS || kind == FILE_KIND_MPEG_VIDEO);
  // Stored last, after success. A name typed later without Show therefore does not change what
  // Play opens.
  shown_path_ = file_path_;
}

CPreviewWindow* CInfoPage::preview() const { return preview_; }

void CInfoPage::open_preview() {
  // The earlier preview is closed before the new file is tried, so it is gone even if that file
  // fails to open.
  if (preview_ != nullptr)
    preview_->close();
  // A top-level window of the main window's, so it goes with it.
  auto preview = std::make_unique<CPreviewWindow>(window());
  // On failure the unique_ptr destroys the unshown window, and preview_ is not changed.
  if (!preview->open_file(shown_path_))
    return;
  // From here the parent window owns the preview, so the unique_ptr must let go of it.
  preview_ = preview.release();
  preview_->show();
}

void CInfoPage::show_file(const QString& path) {
  // The field is set first because show_report commits, which would otherwise replace file_path_
  // with the field's old text.
  file_->setText(path);
  show_report();
}

void CInfoPage::customEvent(QEvent* event) {
  // The event is used only as a signal here: the path must already be in file_path_ when it
  // arrives.
  if (event->type() == show_file_info_event())
    show_file(file_path_);
  // The base class gets each custom event, this page's own included.
  CSheetPage::customEvent(event);
}
