/*
 * Builds the window and takes it down again around one settings_ object. The settings are loaded
 * before the pages are constructed on them and saved before those pages are destroyed. finish()
 * does its work once: main() calls it, and the destructor's later call finds sheet_ empty and
 * returns.
 */
#include "gui/main_app.h"

#include <QApplication>
#include <QCoreApplication>

#include "gui/main_sheet.h"
#include "gui/pages/convert/convert_page.h"
#include "gui/pages/demux/demux_page.h"
#include "gui/pages/encode/encode_page.h"
#include "gui/pages/info/info_page.h"
#include "gui/pages/mux/mux_page.h"
#include "gui/program_icon.h"

CMainApp::CMainApp() = default;

CMainApp::~CMainApp() { finish(); }

void CMainApp::start(const QStringList& arguments) {
  QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganisationName));
  QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
  QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));
  settings_ = load_app_settings();
  QApplication::setWindowIcon(program_icon());

  sheet_ = std::make_unique<CMainSheet>();
  sheet_->add_page(new CConvertPage(settings_), QObject::tr("DUV Convert"));
  sheet_->add_page(new CEncodePage(settings_), QObject::tr("HEK Encode"));
  sheet_->add_page(new CMuxPage(settings_), QObject::tr("Mux"));
  sheet_->add_page(new CDemuxPage(settings_), QObject::tr("Demux"));
  info_page_ = new CInfoPage(settings_);
  sheet_->add_page(info_page_, QObject::tr("Info"));
  sheet_->restore_position();
  sheet_->show();

  // An unquoted name with a space arrives as two arguments, "my" and "clip.m2v", and is joined
  // back to "my clip.m2v".
  if (!arguments.isEmpty())
    show_file_info(arguments.join(QLatin1Char(' ')));
}

// The whole text is one path: no splitting, no quote removal.
void CMainApp::show_file_info(const QString& path) {
  info_page_->set_file_path(path);
  sheet_->set_active_page(sheet_->index_of(info_page_));
  // Posted rather than sent, so the page handles it once the event loop runs, after start() has
  // returned.
  QCoreApplication::postEvent(info_page_, new QEvent(CInfoPage::show_file_info_event()));
}

void CMainApp::finish() {
  if (!sheet_)
    return;
  save_app_settings(settings_);
  // The sheet owns the page, so this pointer would dangle after the reset.
  info_page_ = nullptr;
  sheet_.reset();
}
