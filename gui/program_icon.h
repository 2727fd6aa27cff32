// kelmuxw's icon on its windows: the project's SVG, built into the program as
// a Qt resource and drawn at the usual icon sizes, so the windows carry it
// whether or not the icon is installed on the system.
#pragma once

#include <QIcon>

// Empty only if the built-in picture cannot be read.
QIcon program_icon();
