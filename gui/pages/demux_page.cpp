/*
 * Passes the key "demuxPage" to CListPage and adds nothing else.
 */
#include "gui/pages/demux_page.h"

CDemuxPage::CDemuxPage(AppSettings& settings, QWidget* parent)
    : CListPage(settings, QStringLiteral("demuxPage"), parent) {}
