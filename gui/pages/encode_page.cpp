/*
 * Gives CListPage the key "encodePage" and does nothing more.
 */
#include "gui/pages/encode_page.h"

CEncodePage::CEncodePage(AppSettings& settings, QWidget* parent)
    : CListPage(settings, QStringLiteral("encodePage"), parent) {}
