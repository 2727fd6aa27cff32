// The "HEK Encode" page: WAV, AIFF or raw PCM files into ADS files. Its data
// is the File Type choice (1002), the raw PCM settings edited through
// "Setting..." (1026, enabled only for "4:Raw File") and the ADPCM flag (1035).
#pragma once

#include "gui/pages/encode/encode_file.h"
#include "gui/pages/list/list_page.h"

class QCheckBox;
class QComboBox;

class CEncodePage : public CListPage {
  Q_OBJECT

public:
  explicit CEncodePage(AppSettings& settings, QWidget* parent = nullptr);

  void enter() override;
  bool commit() override;

protected:
  EntryOutputs outputs_of(const std::string& entry) const override;
  bool process_file(const std::string& entry) override;

private:
  void open_raw_settings();

  EncodeSettings data_;
  QComboBox* file_type_;
  QPushButton* raw_settings_;
  QCheckBox* adpcm_;
};
