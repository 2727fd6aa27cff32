// CMainApp: kelmuxw's start and exit. start() names the application, reads
// the settings, shows the sheet with its five pages (DUV Convert, HEK Encode,
// Mux, Demux, Info) at its remembered place and, when arguments were given,
// opens their text as one file path on the Info page. finish() stores the
// settings and destroys the sheet and its pages.
#pragma once

#include <QStringList>

#include <memory>

#include "gui/app_settings.h"

class CInfoPage;
class CMainSheet;

class CMainApp {
public:
  CMainApp();
  ~CMainApp();
  CMainApp(const CMainApp&) = delete;
  CMainApp& operator=(const CMainApp&) = delete;

  // arguments: the command line after the program's name.
  void start(const QStringList& arguments);
  // Writes "OutputFolder" and "Overwrite", then destroys the sheet; once.
  void finish();

  CMainSheet* sheet() const { return sheet_.get(); }
  AppSettings& settings() { return settings_; }

private:
  void show_file_info(const QString& path);

  AppSettings settings_;
  std::unique_ptr<CMainSheet> sheet_;
  CInfoPage* info_page_ = nullptr;
};
