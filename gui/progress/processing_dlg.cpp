#include "gui/progress/processing_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

#include "gui/control_ids.h"
#include "gui/progress/batch_state.h"
#include "gui/progress/progress_lines.h"

namespace {

// A one-line text that never widens the dialog: a long path is shown with
// its middle left out, and text() keeps all of it.
class ElidedLabel : public QLabel {
public:
  ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
  }
};

// A progress bar paints itself at once on every change of its value; the
// paint is left to the next dispatch of pending events instead (at most
// 30 ms later), as the texts beside it do, so a busy phase does not spend its
// time painting.
void set_bar(QProgressBar* bar, int value) {
  bar->setUpdatesEnabled(false);
  bar->setValue(value);
  bar->setUpdatesEnabled(true); // schedules the paint
}

QProgressBar* percent_bar(const char* name, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(name);
  bar->setRange(0, 100);
  bar->setTextVisible(false);
  return bar;
}

} // namespace

CProcessingDlg::CProcessingDlg(int files_total, QWidget* parent)
    : QDialog(parent), caption_text_(new ElidedLabel(tr("Caption"), this)),
      file_text_(new ElidedLabel(tr("File Name"), this)), batch_text_(new QLabel("100%", this)),
      batch_bar_(percent_bar(ctl::kBatchBar, this)), phase_text_(new QLabel("100%", this)),
      phase_bar_(percent_bar(ctl::kPhaseBar, this)), time_text_(new QLabel(this)),
      cancel_(new QPushButton(tr("Cancel"), this)), files_total_(files_total) {
  setWindowTitle(tr("Processing..."));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowModality(Qt::ApplicationModal);
  caption_text_->setObjectName(ctl::kCaption);
  file_text_->setObjectName(ctl::kFileName);
  batch_text_->setObjectName(ctl::kBatchLine);
  phase_text_->setObjectName(ctl::kPhaseLine);
  cancel_->setObjectName(ctl::kCancel);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(tr("Caption:"), this), 0, 0);
  grid->addWidget(caption_text_, 0, 1);
  grid->addWidget(new QLabel(tr("File:"), this), 1, 0);
  grid->addWidget(file_text_, 1, 1);
  grid->addWidget(new QLabel(tr("Total Process:"), this), 2, 0);
  grid->addWidget(batch_text_, 2, 1);
  grid->addWidget(batch_bar_, 3, 0, 1, 2);
  grid->addWidget(new QLabel(tr("Current Phase:"), this), 4, 0);
  grid->addWidget(phase_text_, 4, 1);
  grid->addWidget(phase_bar_, 5, 0, 1, 2);
  grid->addWidget(new QLabel(tr("Time:"), this), 6, 0);
  grid->addWidget(time_text_, 6, 1);
  time_text_->setObjectName("batchTime");
  batch_bar_->setAccessibleName(tr("Total Process"));
  phase_bar_->setAccessibleName(tr("Current Phase"));
  grid->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  setMinimumWidth(fontMetrics().averageCharWidth() * 60);

  connect(cancel_, &QPushButton::clicked, this, &CProcessingDlg::cancel);
  clock_.start();
}

void CProcessingDlg::open_window() {
  caption_text_->setText(caption_);
  file_text_->setText(file_);
  cancel_request().clear();
  reset_phase_line();
  draw_batch_line();
  window_open_ = true;
  show();
}

void CProcessingDlg::set_caption(const QString& caption) {
  caption_ = caption;
  if (!window_open_)
    return;
  caption_text_->setText(caption_);
  reset_phase_line();
}

void CProcessingDlg::start_file(const QString& path) {
  ++files_started_;
  file_ = path;
  phase_current_ = 0;
  phase_total_ = 0;
  if (!window_open_)
    return;
  file_text_->setText(file_);
  draw_batch_line();
}

void CProcessingDlg::set_phase_counts(std::uint32_t current, std::uint32_t total) {
  phase_current_ = current;
  phase_total_ = total;
  if (window_open_)
    draw_phase_line();
}

void CProcessingDlg::reject() { cancel(); }

void CProcessingDlg::cancel() {
  cancel_request().set();
  cancel_->setEnabled(false);
}

void CProcessingDlg::draw_batch_line() {
  batch_text_->setText(batch_text(files_started_, files_total_));
  draw_batch_bar();
}

// The bar counts the running file's phase too, so a batch of one file does
// not stand at 0 % until it ends; it never goes back when a phase begins.
void CProcessingDlg::draw_batch_bar() {
  const double done = batch_done(files_started_, files_total_, phase_current_, phase_total_);
  const int percent =
      std::max(batch_percent(files_started_, files_total_), static_cast<int>(done * 100.0));
  if (percent > batch_bar_->value())
    set_bar(batch_bar_, percent);
  time_text_->setText(time_text(clock_.elapsed(), done));
}

void CProcessingDlg::reset_phase_line() {
  last_percent_ = -1;
  phase_current_ = 0;
  phase_total_ = 0;
  draw_phase_line();
}

void CProcessingDlg::draw_phase_line() {
  const int percent = phase_percent(phase_current_, phase_total_);
  if (percent == last_percent_)
    return;
  last_percent_ = percent;
  phase_text_->setText(phase_text(phase_current_, phase_total_));
  set_bar(phase_bar_, percent);
  draw_batch_bar();
}
