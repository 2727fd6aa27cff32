#include "gui/pages/demux/demux_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/control_ids.h"
#include "gui/dialogs/number_field.h"

namespace {

constexpr char kAddFilter[] = "ZMS File (*.zms)|*.zms|All File (*.*)|*.*||";
constexpr std::uint32_t kMaxStreamNumber = 65535;

} // namespace

CDemuxPage::CDemuxPage(AppSettings& settings, QWidget* parent)
    : CListPage(settings, QStringLiteral("demuxPage"), kAddFilter, parent),
      stream_(new QComboBox(this)), number_(new NumberField({kMaxStreamNumber, 1}, this)) {
  stream_->setObjectName(ctl::kStream);
  number_->setObjectName(ctl::kStreamNumber);
  stream_->addItems({tr("1:All"), tr("2:MPEG Video"), tr("3:MPEG Audio"), tr("4:DUV"), tr("5:PCM"),
                     tr("6:ADPCM"), tr("7:Data")});
  auto* label = new QLabel(tr("S&tream:"), this);
  label->setBuddy(stream_);

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(stream_);
  row->addWidget(number_);
  row->addStretch(1);
  content_layout()->addLayout(row);

  connect(stream_, &QComboBox::currentIndexChanged, this,
          [this](int index) { number_->setEnabled(index != static_cast<int>(DemuxChoice::all)); });
  number_->setEnabled(false);
  finish_tab_order({stream_, number_});
}

void CDemuxPage::enter() {
  CListPage::enter();
  stream_->setCurrentIndex(static_cast<int>(data_.choice));
  number_->set_value(data_.number);
}

// The output fields are taken even when the number is refused, so a folder
// typed before the window closes is kept.
bool CDemuxPage::commit() {
  CListPage::commit();
  data_.overwrite = settings().overwrite;
  data_.choice = static_cast<DemuxChoice>(stream_->currentIndex());
  return number_->take(&data_.number);
}

EntryOutputs CDemuxPage::outputs_of(const std::string& entry) const {
  return demux_outputs(entry, data_);
}

bool CDemuxPage::process_file(const std::string& entry) { return demux_file(entry, data_); }
