/*
 * Edits the four two-way choices and the sampling rate that describe headerless sound. The
 * constructor and accept() walk the same kPairs table: one turns each flag into a checked button,
 * the other turns the checked button back into the flag. format_ is written only after the rate
 * has passed, so a refused OK leaves it as it was.
 */
#include "gui/dialogs/raw_pcm_format_dlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/control_ids.h"
#include "gui/dialogs/dialog_support.h"
#include "gui/dialogs/number_field.h"

namespace {

constexpr std::uint32_t kMaxSampleRate = 96000;

// One pair of radio buttons setting one flag of the format.
struct RadioPair {
  const char* names[2];
  const char* texts[2];
  int PcmSampleFormat::*flag;
  bool flag_on_first; // the flag is set when the first button is chosen
};

// Row i belongs to pairs_[i], so the count here must stay equal to that of pairs_ in the class.
constexpr std::array<RadioPair, 4> kPairs{{
    {{ctl::k8Bit, ctl::k16Bit}, {"&8 bit", "&16 bit"}, &PcmSampleFormat::eight_bit, true},
    {{ctl::kMono, ctl::kStereo}, {"&Mono", "&Stereo"}, &PcmSampleFormat::stereo, false},
    {{ctl::kLittleEndian, ctl::kBigEndian},
     {"&Little Endian", "&Big Endian"},
     &PcmSampleFormat::big_endian,
     false},
    {{ctl::kSigned, ctl::kUnsigned},
     {"S&igned", "&Unsigned"},
     &PcmSampleFormat::unsigned_samples,
     false},
}};

} // namespace

CRawPcmFormatDlg::CRawPcmFormatDlg(const PcmSampleFormat& format, QWidget* parent)
    : QDialog(parent), format_(format) {
  setWindowTitle(QStringLiteral("Raw PCM Sample Format"));

  auto* radios = new QGridLayout;
  for (std::size_t i = 0; i < kPairs.size(); ++i) {
    const RadioPair& pair = kPairs[i];
    // Radio buttons under one parent exclude one another, so without a group for each pair only
    // one of the eight could be chosen.
    pairs_[i] = new QButtonGroup(this);
    // With stereo = 1 the flag is set but flag_on_first is false, so this is false and the second
    // button, Stereo, is checked. With eight_bit = 1 both are true and the first is.
    const bool first_chosen = (format.*pair.flag != 0) == pair.flag_on_first;
    for (int side = 0; side < 2; ++side) {
      auto* radio = new QRadioButton(QString::fromUtf8(pair.texts[side]));
      radio->setObjectName(QString::fromLatin1(pair.names[side]));
      radio->setChecked((side == 0) == first_chosen);
      pairs_[i]->addButton(radio, side);
      radios->addWidget(radio, static_cast<int>(i), side);
    }
  }

  rate_ = new NumberField({kMaxSampleRate, 1000, false, true});
  rate_->setObjectName(QString::fromLatin1(ctl::kSampleRate));
  rate_->set_value(format.sample_rate);
  auto* rate_row = new QHBoxLayout;
  rate_row->addWidget(buddy_label(QStringLiteral("Sampling &Rate:"), rate_));
  rate_row->addWidget(rate_);
  rate_row->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(radios);
  layout->addLayout(rate_row);
  layout->addWidget(ok_cancel_buttons(this));
  // The focus starts on the choice made, as Tab would bring it there.
  pairs_[0]->checkedButton()->setFocus();
}

void CRawPcmFormatDlg::accept() {
  std::uint32_t rate = 0;
  if (!rate_->take(&rate))
    return;
  // Raw sound needs a rate: with 0 every encode of it would fail.
  if (rate == 0) {
    refuse(rate_, QStringLiteral("Enter a sampling rate from 1 to %1 Hz.").arg(kMaxSampleRate));
    return;
  }
  for (std::size_t i = 0; i < kPairs.size(); ++i) {
    const bool first_chosen = pairs_[i]->checkedId() == 0;
    // The reverse of the constructor's test: choosing 16 bit gives false against true, so
    // eight_bit becomes 0.
    format_.*kPairs[i].flag = first_chosen == kPairs[i].flag_on_first ? 1 : 0;
  }
  format_.sample_rate = rate;
  QDialog::accept();
}
