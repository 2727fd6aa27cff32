// The "DUV Convert" page: MPEG video, or the video of ZMS files, into DUV
// files. Its data is the input kind, chosen by two radio buttons (1023, 1024).
#pragma once

#include "gui/pages/convert/convert_file.h"
#include "gui/pages/list/list_page.h"

class QRadioButton;

class CConvertPage : public CListPage {
  Q_OBJECT

public:
  explicit CConvertPage(AppSettings& settings, QWidget* parent = nullptr);

  void enter() override;
  bool commit() override;

  ConvertInputKind input_kind() const { return kind_; }

protected:
  EntryOutputs outputs_of(const std::string& entry) const override;
  bool process_file(const std::string& entry) override;

private:
  ConvertInputKind kind_ = ConvertInputKind::mpeg_video;
  QRadioButton* mpeg_video_;
  QRadioButton* zms_;
};
