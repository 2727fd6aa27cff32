// Saving a shown text into a file the user names ("Save..." of the Result
// dialog and of the Info page): a save dialog with the text filter, default
// extension "txt", asking before it replaces a file; the text is written
// exactly and takes the name only when whole (a failed save leaves the old
// file). A failure is shown in a
// message box with the file's name.
#pragma once

#include <QString>

class QWidget;

// False when the user cancelled or writing failed.
bool save_text_as(QWidget* parent, const QString& text);
bool write_text_file(QWidget* parent, const QString& path, const QString& text);
