/*
 * Sets the page up as a list page named muxPage.
 */
#include "gui/pages/mux_page.h"

CMuxPage::CMuxPage(AppSettings& settings, QWidget* parent)
    : CListPage(settings, QStringLiteral("muxPage"), parent) {}
