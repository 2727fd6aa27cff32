/*
 * Adds the choice between two kinds of input to the list page and supplies the work done on each
 * file. The choice moves from the buttons to kind_ in commit(), and from kind_ back to the buttons
 * in enter(). process_file() reads kind_, not the buttons, so a newly chosen button counts only
 * after commit() has run.
 */
#include "gui/pages/convert/convert_page.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/control_ids.h"
#include "gui/dialogs/dialog_support.h"
#include "gui/pages/list/entry_files.h"

namespace {

constexpr char kAddFilter[] = "MPEG Video File (*.m2v, *.m1v)|*.m2v;*.m1v|ZMS File (*.zms)|*.zms|"
                              "All File (*.*)|*.*||";

} // namespace

CConvertPage::CConvertPage(AppSettings& settings, QWidget* parent)
    : CListPage(settings, QStringLiteral("convertPage"), kAddFilter, parent),
      mpeg_video_(new QRadioButton(tr("MPEG &Video Elementary Stream"), this)),
      zms_(new QRadioButton(tr("MPEG2 Program Stream (ZMS)"), this)) {
  mpeg_video_->setObjectName(ctl::kMpegVideo);
  zms_->setObjectName(ctl::kZms);
  auto* group = new QButtonGroup(this);
  group->addButton(mpeg_video_);
  group->addButton(zms_);
  content_layout()->addWidget(mpeg_video_);
  content_layout()->addWidget(zms_);
  mpeg_video_->setChecked(true);
  mpeg_video_->setAccessibleName(label_name(mpeg_video_->text()));
  // This text has no "&" shortcut mark, so it can serve as the accessible name as it is.
  zms_->setAccessibleName(zms_->text());
  mpeg_video_->setToolTip(tr("The files are MPEG video elementary streams (.m2v, .m1v)"));
  zms_->setToolTip(tr("The files are ZMS program streams; their first video stream is converted"));
  finish_tab_order({mpeg_video_, zms_});
}

void CConvertPage::enter() {
  CListPage::enter();
  (kind_ == ConvertInputKind::zms ? zms_ : mpeg_video_)->setChecked(true);
}

bool CConvertPage::commit() {
  kind_ = zms_->isChecked() ? ConvertInputKind::zms : ConvertInputKind::mpeg_video;
  return CListPage::commit();
}

// Uses the same extension as convert_file(), so the outputs named here match the files a
// conversion writes.
EntryOutputs CConvertPage::outputs_of(const std::string& entry) const {
  return entry_outputs(entry, kDuvExtension);
}

bool CConvertPage::process_file(const std::string& entry) {
  return convert_file(entry, kind_, settings().overwrite);
}
