// The command-line help dialog "Wavory Command Line Help": the options and
// file names in two columns of a read-only fixed-pitch text, and Exit.
#pragma once

#include <QDialog>

// The help text: lines separated by line feeds, a tab between the columns.
QString command_line_help_text();

class CommandLineHelpDialog : public QDialog {
  Q_OBJECT

public:
  explicit CommandLineHelpDialog(QWidget* owner);
};

// The options on standard output, as -h and --help ask.
void print_command_line_help();

// Shows the dialog and returns when it is closed; without a display the text
// goes to standard output instead.
void show_command_line_help(QWidget* owner);
