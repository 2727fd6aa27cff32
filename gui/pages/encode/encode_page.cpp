#include "gui/pages/encode/encode_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/control_ids.h"
#include "gui/dialogs/raw_pcm_format_dlg.h"
#include "gui/pages/list/entry_files.h"

namespace {

constexpr char kAddFilter[] = "Wave File (*.wav)|*.wav|AIFF File (*.aif, *.aiff)|*.aif;*.aiff|"
                              "Raw File (*.raw)|*.raw|All File (*.*)|*.*||";

} // namespace

CEncodePage::CEncodePage(AppSettings& settings, QWidget* parent)
    : CListPage(settings, QStringLiteral("encodePage"), kAddFilter, parent),
      file_type_(new QComboBox(this)), raw_settings_(new QPushButton(tr("&Setting..."), this)),
      adpcm_(new QCheckBox(tr("AD-&PCM"), this)) {
  file_type_->setObjectName(ctl::kFileType);
  raw_settings_->setObjectName(ctl::kRawSettings);
  adpcm_->setObjectName(ctl::kAdpcm);
  file_type_->addItems({tr("1:Auto"), tr("2:Wave File"), tr("3:AIFF File"), tr("4:Raw File")});
  auto* label = new QLabel(tr("File &Type:"), this);
  label->setBuddy(file_type_);

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(file_type_);
  row->addWidget(raw_settings_);
  row->addStretch(1);
  row->addWidget(adpcm_);
  content_layout()->addLayout(row);

  connect(file_type_, &QComboBox::currentIndexChanged, this, [this](int index) {
    raw_settings_->setEnabled(index == static_cast<int>(EncodeFileType::raw));
  });
  connect(raw_settings_, &QPushButton::clicked, this, &CEncodePage::open_raw_settings);
  raw_settings_->setEnabled(false);
  finish_tab_order({file_type_, raw_settings_, adpcm_});
}

void CEncodePage::enter() {
  CListPage::enter();
  file_type_->setCurrentIndex(static_cast<int>(data_.file_type));
  adpcm_->setChecked(data_.adpcm != 0);
}

bool CEncodePage::commit() {
  data_.file_type = static_cast<EncodeFileType>(file_type_->currentIndex());
  data_.adpcm = adpcm_->isChecked() ? 1 : 0;
  const bool committed = CListPage::commit();
  data_.overwrite = settings().overwrite;
  return committed;
}

// The dialog works on the page's raw settings; only OK stores them back.
void CEncodePage::open_raw_settings() {
  auto* dialog = new CRawPcmFormatDlg(data_.raw, this);
  connect(dialog, &QDialog::accepted, this, [this, dialog] { data_.raw = dialog->format(); });
  connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
  dialog->open();
}

EntryOutputs CEncodePage::outputs_of(const std::string& entry) const {
  return entry_outputs(entry, kAdsExtension);
}

bool CEncodePage::process_file(const std::string& entry) { return encode_file(entry, data_); }
