/*
 * Moves one path between the page's data and its line edit: enter() and the posted event overwrite
 * the field from the data, commit() reads the field back, so text typed but not committed is lost
 * when either of the first two runs.
 */
#include "gui/pages/info_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

CInfoPage::CInfoPage(AppSettings& settings, QWidget* parent)
    : CSheetPage(settings, QStringLiteral("infoPage"), parent), file_(new QLineEdit(this)) {
  file_->setObjectName("ctl1000");
  auto* label = new QLabel(tr("&File:"), this);
  label->setBuddy(file_);
  auto* layout = new QGridLayout(this);
  layout->addWidget(label, 0, 0);
  layout->addWidget(file_, 0, 1);
  layout->setRowStretch(1, 1);
}

QEvent::Type CInfoPage::show_file_info_event() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void CInfoPage::enter() { file_->setText(file_path_); }

bool CInfoPage::commit() {
  file_path_ = file_->text();
  return true;
}

// The base class gets the event too, even when it was handled here.
void CInfoPage::customEvent(QEvent* event) {
  if (event->type() == show_file_info_event())
    file_->setText(file_path_);
  CSheetPage::customEvent(event);
}
