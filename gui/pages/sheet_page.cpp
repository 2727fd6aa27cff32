#include "gui/pages/sheet_page.h"

CSheetPage::CSheetPage(AppSettings& settings, const QString& object_name, QWidget* parent)
    : QWidget(parent), settings_(settings) {
  setObjectName(object_name);
}
