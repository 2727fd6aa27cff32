// The "DUV Convert" page of the main sheet:
// MPEG video or the video of a ZMS file into DUV files.
// Its own controls go above the output fields of the list page.
#pragma once

#include "gui/pages/list_page.h"

class CConvertPage : public CListPage {
  Q_OBJECT

public:
  explicit CConvertPage(AppSettings& settings, QWidget* parent = nullptr);
};
