// Reading and editing the defaults of a mimeapps.list text (freedesktop.org
// MIME applications): the lines "type=desktop-id;..." of its
// [Default Applications] group. Edits touch only the line of the one type;
// every other line, comment and blank stays as it was.
#pragma once

#include <string>
#include <string_view>

// The first desktop id listed as the default for the type; empty when none.
std::string default_application(std::string_view list, std::string_view mime_type);

// The type's default becomes the desktop id alone: its line is replaced, or
// added at the end of the group (the group is added when missing).
std::string set_default_application(std::string_view list, std::string_view mime_type,
                                    std::string_view desktop_id);

// Every default line of the type is removed.
std::string remove_default_application(std::string_view list, std::string_view mime_type);
