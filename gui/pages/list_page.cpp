/*
 * Lays out an area for a derived page's controls above the output folder field and the overwrite
 * box. enter() loads both from the shared settings and commit() stores them, so edits stay in the
 * widgets until commit() runs.
 */
#include "gui/pages/list_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CListPage::CListPage(AppSettings& settings, const QString& object_name, QWidget* parent)
    : CSheetPage(settings, object_name, parent), content_(new QVBoxLayout),
      output_folder_(new QLineEdit(this)), overwrite_(new QCheckBox(tr("Over&write"), this)) {
  output_folder_->setObjectName("ctl1017");
  overwrite_->setObjectName("ctl1019");
  auto* label = new QLabel(tr("&Output Folder:"), this);
  label->setBuddy(output_folder_);

  auto* output = new QGridLayout;
  output->addWidget(label, 0, 0);
  output->addWidget(output_folder_, 0, 1);
  output->addWidget(overwrite_, 1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(content_, 1);
  layout->addLayout(output);
}

void CListPage::enter() {
  output_folder_->setText(settings().output_folder);
  // The setting is a number: any nonzero value checks the box, and commit() writes back 1 or 0.
  overwrite_->setChecked(settings().overwrite != 0);
}

bool CListPage::commit() {
  settings().output_folder = output_folder_->text();
  settings().overwrite = overwrite_->isChecked() ? 1 : 0;
  return true;
}
