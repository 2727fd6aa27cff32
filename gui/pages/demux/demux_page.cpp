/*
 * Lets the user pick a stream kind and number, and hands both to demux_outputs and demux_file for
 * an entry. The choice exists twice: enter copies data_ into the widgets, and commit reads the
 * widgets back. outputs_of and process_file look at data_ alone, so a change on screen counts only
 * after a commit.
 */
#include "gui/pages/demux/demux_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/control_ids.h"
#include "gui/dialogs/dialog_support.h"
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
  // The row is cast straight to DemuxChoice, so the items must keep the order of the enumerators:
  // "4:DUV" is row 3, DemuxChoice::duv.
  stream_->addItems({tr("1:All"), tr("2:MPEG Video"), tr("3:MPEG Audio"), tr("4:DUV"), tr("5:PCM"),
                     tr("6:ADPCM"), tr("7:Data")});
  QLabel* label = buddy_label(tr("S&tream:"), stream_, this);
  QLabel* number_label = buddy_label(tr("Stream No:"), number_, this);
  stream_->setToolTip(tr("Which streams are written: all, or the one stream of a kind and number"));
  number_->setToolTip(tr("The number of the one stream written"));

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(stream_);
  row->addWidget(number_label);
  row->addWidget(number_);
  row->addStretch(1);
  content_layout()->addLayout(row);

  connect(stream_, &QComboBox::currentIndexChanged, this, [this, number_label](int index) {
    const bool used = index != static_cast<int>(DemuxChoice::all);
    number_->setEnabled(used);
    number_label->setEnabled(used);
  });
  // Row 0 was already current when the signal was connected, so the handler has not run yet and
  // the first state is set by hand.
  number_->setEnabled(false);
  number_label->setEnabled(false);
  finish_tab_order({stream_, number_});
}

void CDemuxPage::enter() {
  CListPage::enter();
  stream_->setCurrentIndex(static_cast<int>(data_.choice));
  number_->set_value(data_.number);
}

// The output fields are taken even when the number is refused, so a folder
// typed before the window closes is kept. "1:All" uses no number: its field,
// disabled and out of the focus's reach, is not checked then.
bool CDemuxPage::commit() {
  CListPage::commit();
  // Read after the base page's commit, so data_ gets the flag as that commit left it.
  data_.overwrite = settings().overwrite;
  data_.choice = static_cast<DemuxChoice>(stream_->currentIndex());
  // For "1:All" the || skips take, so data_.number keeps its last value and enter shows it again.
  return data_.choice == DemuxChoice::all || number_->take(&data_.number);
}

EntryOutputs CDemuxPage::outputs_of(const std::string& entry) const {
  return demux_outputs(entry, data_);
}

bool CDemuxPage::process_file(const std::string& entry) { return demux_file(entry, data_); }
