/*
 * Shows the command line options from one table in three ways: as tabbed text in a dialog, as the
 * same text on standard output when headless, and as padded columns for a terminal. The dialog
 * measures the table's strings in its fixed-pitch font to place the tab stop and size the text
 * box, so a changed or added row needs no change to the layout code.
 */
#include "player/ui/help_dialog.h"

#include "player/ui/control_ids.h"
#include "player/ui/message_boxes.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

struct HelpLine {
  // Null and empty differ: null puts the text at the left edge, while an empty string still yields
  // a tab, so the text continues the second column.
  const char* before_tab; // null: the line has no tab
  const char* after_tab;
};

constexpr HelpLine kHelpLines[] = {
    {nullptr, "Valid command line options:"},
    {nullptr, ""},
    {"/IFnnnnn", "Input frequency"},
    {"/ICn", "Input channels"},
    {"/IIxxxx", "Input interleave (hex)"},
    {"/IHxxxx", "Input headerskip (hex)"},
    {"/ISn", "Input stream (from 0)"},
    {"/OTtttt", "Output type (WAVU, LOMC,"},
    {"", " WUKU, WUKC, RAWU, RAWC)"},
    {"/OFnnnnn", "Output frequency"},
    {"/OCn", "Output channels"},
    {"/OIxxxx", "Output interleave (hex)"},
    {"\"InputFile\"", "Input file to play/convert"},
    {"\"OutputFile\"", "Output file to convert to"},
};

// The tab stop of the text: 65 dialog units (a dialog unit is a quarter of
// the dialog font's average character width), and never inside the first
// column.
qreal tab_stop(const QFontMetricsF& dialog, const QFontMetricsF& fixed) {
  qreal widest = 0;
  for (const HelpLine& line : kHelpLines)
    if (line.before_tab != nullptr)
      widest = std::max(widest, fixed.horizontalAdvance(QString::fromLatin1(line.before_tab)));
  // With an average dialog character of 6 pixels the first value is 97.5; a widest entry of 12
  // characters at 8 pixels plus a space needs 104, so 104 wins.
  return std::max(dialog.averageCharWidth() * 65 / 4, widest + fixed.horizontalAdvance(' '));
}

} // namespace

QString command_line_help_text() {
  QStringList lines;
  for (const HelpLine& line : kHelpLines)
    lines << (line.before_tab == nullptr ? QString::fromLatin1(line.after_tab)
                                         : QString::fromLatin1(line.before_tab) + '\t' +
                                               QString::fromLatin1(line.after_tab));
  // The last line gets no line feed, so a caller that prints the text adds its own.
  return lines.join('\n');
}

CommandLineHelpDialog::CommandLineHelpDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("dlg105"));
  setWindowTitle(QStringLiteral("Wavory Command Line Help"));

  auto* text = new QPlainTextEdit(this);
  text->setObjectName(QString::fromLatin1(kHelpTextId));
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The font must be set before the metrics below are taken, or the tab stop and the box size
  // would be computed for another font.
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  const QFontMetricsF fixed(text->font());
  const qreal tab = tab_stop(QFontMetricsF(font()), fixed);
  text->setTabStopDistance(tab);
  text->setPlainText(command_line_help_text());
  // Room for every line without scrolling.
  qreal second_column = 0;
  for (const HelpLine& line : kHelpLines)
    second_column =
        std::max(second_column, fixed.horizontalAdvance(QString::fromLatin1(line.after_tab)));
  // The frame and the document margin each take room on both sides, hence the factor of two.
  const int margins =
      2 * (text->frameWidth() + static_cast<int>(text->document()->documentMargin()));
  // Two characters and two lines are added as slack: 14 rows give a height of 16 lines.
  text->setFixedSize(static_cast<int>(tab + second_column) + margins + fixed.averageCharWidth() * 2,
                     static_cast<int>(fixed.lineSpacing() * (std::size(kHelpLines) + 2)) + margins);

  auto* exit = new QPushButton(QStringLiteral("Exit"), this);
  exit->setObjectName(QString::fromLatin1(kHelpExitId));
  exit->setDefault(true);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  // Ties the dialog to its layout's size hint, so the user can't resize it around the fixed text
  // box.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(text);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(exit);
  layout->addLayout(buttons);
  // Puts the keyboard focus on the button instead of the read-only text.
  exit->setFocus();
}

void print_command_line_help() {
  std::printf("Usage: wavory [options] [\"InputFile\" [\"OutputFile\"]]\n\n");
  // The longest first column has 12 characters, so padding to 14 leaves at least two blanks. A
  // null first column is printed as an empty one, since %s needs a string.
  for (const HelpLine& line : kHelpLines)
    std::printf("%-14s%s\n", line.before_tab == nullptr ? "" : line.before_tab, line.after_tab);
  std::printf("\n/? shows these options in a window.\n");
  std::fflush(stdout);
}

void show_command_line_help(QWidget* owner) {
  // Has to come before the dialog is made: exec waits until someone closes it, which nobody could
  // do without a display.
  if (headless()) {
    std::printf("%s\n", command_line_help_text().toLocal8Bit().constData());
    std::fflush(stdout);
    return;
  }
  CommandLineHelpDialog dialog(owner);
  dialog.exec();
}
