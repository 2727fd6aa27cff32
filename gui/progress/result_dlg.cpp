/*
 * Lays out a log view, a line for the batch's ending and a row of buttons, all owned by the dialog
 * through Qt's parent links. The dialog keeps its own copy of the log, and Save and Copy work from
 * that copy, not from the view. The ending line starts hidden and appears once set_ending gets a
 * text, so a caller sets it before running the dialog.
 */
#include "gui/progress/result_dlg.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "gui/control_ids.h"
#include "gui/fixed_font.h"
#include "gui/text_file.h"

namespace {

constexpr qreal kLogPoints = 6;

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  // An auto-default button would become the default when focused; without that, Enter goes to
  // Close from the other buttons too.
  b->setAutoDefault(false);
  return b;
}

} // namespace

// An empty output_folder is resolved to the current directory here, so a later change of directory
// does not affect the folder button.
CResultDlg::CResultDlg(const QString& log, const QString& output_folder, QWidget* parent)
    : QDialog(parent), log_(log), ending_(new QLabel(this)),
      output_folder_(output_folder.isEmpty() ? QDir::currentPath() : output_folder) {
  setWindowTitle(tr("Result"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  auto* view = new QPlainTextEdit(this);
  view->setObjectName(ctl::kResultLog);
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view->setFont(fixed_pitch_font(kLogPoints));
  view->setPlainText(log_);
  view->setAccessibleName(tr("Result"));
  // The end of the log says how the batch ended.
  view->moveCursor(QTextCursor::End);
  // Measured after setFont, so the minimum of 72 characters by 20 lines fits the view's small
  // font.
  const QFontMetrics metrics(view->font());
  view->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('x')) * 72,
                       metrics.lineSpacing() * 20);

  QPushButton* save = button(tr("&Save..."), ctl::kSave, this);
  QPushButton* copy = button(tr("&Copy"), ctl::kCopy, this);
  QPushButton* open_folder = button(tr("Open Output &Folder"), "openOutputFolder", this);
  QPushButton* close = button(tr("Cl&ose"), ctl::kClose, this);
  close->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(save);
  buttons->addWidget(copy);
  buttons->addWidget(open_folder);
  buttons->addStretch(1);
  buttons->addWidget(close);

  ending_->setObjectName("batchEnding");
  // Plain text keeps angle brackets in the ending from being read as markup.
  ending_->setTextFormat(Qt::PlainText);
  ending_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  ending_->setVisible(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view, 1);
  layout->addWidget(ending_);
  layout->addLayout(buttons);

  connect(save, &QPushButton::clicked, this, [this] { save_text_as(this, log_); });
  connect(copy, &QPushButton::clicked, this, &CResultDlg::copy_log);
  connect(open_folder, &QPushButton::clicked, this, &CResultDlg::open_output_folder);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CResultDlg::set_ending(const QString& text) {
  ending_->setText(text);
  ending_->setVisible(!text.isEmpty());
}

void CResultDlg::copy_log() {
  if (!log_.isEmpty())
    QGuiApplication::clipboard()->setText(log_);
}

void CResultDlg::open_output_folder() {
  // fromLocalFile keeps characters such as # in the folder's name part of the path.
  QDesktopServices::openUrl(QUrl::fromLocalFile(output_folder_));
}
