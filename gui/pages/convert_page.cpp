/*
 * Builds the page by handing the key "convertPage" to CListPage, adding no controls.
 */
#include "gui/pages/convert_page.h"

CConvertPage::CConvertPage(AppSettings& settings, QWidget* parent)
    : CListPage(settings, QStringLiteral("convertPage"), parent) {}
