/*
 * Collects the settings of an encode run and passes them to encode_file for an entry. enter fills
 * the File Type and ADPCM widgets from data_, and commit reads them back. The raw sample format
 * takes another path: it has no widget here, and its dialog writes straight into data_.raw. The
 * later steps read data_, not the widgets.
 */
#include "gui/pages/encode/encode_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/control_ids.h"
#include "gui/dialogs/dialog_support.h"
#include "gui/dialogs/raw_pcm_format_dlg.h"
#include "gui/pages/list/entry_files.h"

namespace {

constexpr char kAddFilter[] = "Wave File (*.wav)|*.wav|AIFF File (*.aif, *.aiff)|*.aif;*.aiff|"
                              "Raw File (*.raw)|*.raw|All File (*.*)|*.*||";

} // namespace

CEncodePage::CEncodePage(AppSettings& settings, QWidget* parent)
    : CListPage(settings, QStringLiteral("encodePage"), kAddFilter, parent),
      file_type_(new QComboBox(this)), raw_settings_(new QPushButton(tr("Sett&ing..."), this)),
      adpcm_(new QCheckBox(tr("AD-&PCM"), this)) {
  file_type_->setObjectName(ctl::kFileType);
  raw_settings_->setObjectName(ctl::kRawSettings);
  adpcm_->setObjectName(ctl::kAdpcm);
  // Rows are cast to EncodeFileType, so their order is fixed by its values: "3:AIFF File" is row
  // 2, EncodeFileType::aiff.
  file_type_->addItems({tr("1:Auto"), tr("2:Wave File"), tr("3:AIFF File"), tr("4:Raw File")});
  QLabel* label = buddy_label(tr("File &Type:"), file_type_, this);
  raw_settings_->setAccessibleName(label_name(raw_settings_->text()));
  adpcm_->setAccessibleName(label_name(adpcm_->text()));
  file_type_->setToolTip(
      tr("How the files are read: by their extension (Auto), or all as one type"));
  raw_settings_->setToolTip(tr("The sample format of headerless (raw) PCM files"));
  adpcm_->setToolTip(tr("Write 4-bit ADPCM sound; unchecked, 16-bit PCM"));

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(file_type_);
  row->addWidget(raw_settings_);
  row->addStretch(1);
  row->addWidget(adpcm_);
  content_layout()->addLayout(row);

  // "1:Auto" reads files of other extensions as raw, with these settings too.
  connect(file_type_, &QComboBox::currentIndexChanged, this, [this](int index) {
    const auto type = static_cast<EncodeFileType>(index);
    // The button needs no first call of this handler: it starts enabled, which suits row 0,
    // "1:Auto".
    raw_settings_->setEnabled(type == EncodeFileType::raw || type == EncodeFileType::automatic);
  });
  connect(raw_settings_, &QPushButton::clicked, this, &CEncodePage::open_raw_settings);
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
  // Comes before the overwrite flag is copied, so that data_ gets the value the base page has just
  // stored.
  const bool committed = CListPage::commit();
  data_.overwrite = settings().overwrite;
  return committed;
}

// The dialog works on the page's raw settings; only OK stores them back.
void CEncodePage::open_raw_settings() {
  auto* dialog = new CRawPcmFormatDlg(data_.raw, this);
  // deleteLater waits for the event loop, so the dialog still exists when its format is read here.
  connect(dialog, &QDialog::accepted, this, [this, dialog] { data_.raw = dialog->format(); });
  connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
  // Returns at once while the dialog stays open, which is why the dialog lives on the heap and its
  // result comes by signal.
  dialog->open();
}

EntryOutputs CEncodePage::outputs_of(const std::string& entry) const {
  // The extension must be the one encode_file builds its path with, or the expected output would
  // differ from the file written. File Type and ADPCM play no part in the name.
  return entry_outputs(entry, kAdsExtension);
}

bool CEncodePage::process_file(const std::string& entry) { return encode_file(entry, data_); }
