// The "HEK Encode" page of the main sheet:
// WAV, AIFF or raw PCM files into ADS files.
// Its own controls go above the output fields of the list page.
#pragma once

#include "gui/pages/list_page.h"

class CEncodePage : public CListPage {
  Q_OBJECT

public:
  explicit CEncodePage(AppSettings& settings, QWidget* parent = nullptr);
};
