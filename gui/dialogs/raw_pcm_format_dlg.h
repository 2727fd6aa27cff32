// CRawPcmFormatDlg: the "Raw PCM Sample Format" dialog, which describes
// headerless PCM input for the HEK Encode page. The values come back only when
// OK accepted them.
#pragma once

#include <QDialog>

#include <array>

#include "engine/audio/pcm_input.h"

class QButtonGroup;
class NumberField;

class CRawPcmFormatDlg : public QDialog {
  Q_OBJECT
public:
  explicit CRawPcmFormatDlg(const PcmSampleFormat& format, QWidget* parent = nullptr);

  // The format shown when the dialog opened, or what OK accepted.
  const PcmSampleFormat& format() const { return format_; }

  void accept() override;

private:
  PcmSampleFormat format_;
  std::array<QButtonGroup*, 4> pairs_{};
  NumberField* rate_ = nullptr; // ctl1033 with its arrows (1034)
};
