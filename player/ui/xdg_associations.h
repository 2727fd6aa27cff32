// Wavory as the desktop's player of a file type, for the user alone
// (freedesktop.org shared MIME info and MIME applications): each ProgID's
// extension gets the MIME type its file kind has in the installed package
// ("Wavory.LOM": audio/x-qel-lom; .wuk and .ads share audio/x-qel-ads) from a
// package of its own under $XDG_DATA_HOME/mime/packages with the extension's
// glob and, where the file has one, its header mark; Wavory's desktop entry
// under $XDG_DATA_HOME/applications opens one file; the user's default for
// the type in $XDG_CONFIG_HOME/mimeapps.list names that entry. Failures are
// silent: the options window shows the real state the next time it opens.
#pragma once

#include <string>
#include <string_view>

inline constexpr char kWavoryDesktopId[] = "wavory.desktop";
// The sound types the program reads, as its installed desktop entry lists
// them; the user's entry of the same id lists them too, so it hides none.
inline constexpr char kWavorySoundTypes[] =
    "audio/x-qel-ads;audio/x-qel-lom;audio/x-qel-vas;audio/x-qel-stz;audio/x-qel-xa2;"
    "video/x-qel-zms;audio/x-wav;";

// True when the extension's type is ours and the user's default for it is
// Wavory's desktop entry.
bool is_associated(const char* extension, const char* prog_id);
// Installs the type (then update-mime-database), Wavory's desktop entry, and
// makes that entry the type's default.
void associate_extension(const char* extension, const char* prog_id, const char* description);
// Removes the extension's package and, unless another of our packages still
// defines the type, the type's default; every other line of mimeapps.list
// stays as it was.
void remove_association(const char* extension, const char* prog_id);

// The MIME type of a ProgID.
std::string association_mime_type(std::string_view prog_id);
// The desktop entry's Exec value that opens one file with the program, quoted
// and escaped as desktop entries require.
std::string desktop_exec_line(std::string_view program);
