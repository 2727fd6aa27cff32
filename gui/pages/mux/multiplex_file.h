// One file of a Mux batch: a mux file into <base name>.zms in the output
// folder. Inputs the mux file names by relative paths are taken from the mux
// file's own folder, whatever the program's working folder.
#pragma once

#include <string>

#include "engine/mux_file.h"

inline constexpr char kZmsExtension[] = ".zms";

// Makes every relative input path of the script start at the folder of the
// mux file it was read from.
void resolve_relative_inputs(MuxScript& script, const std::string& mux_file);

// Reads, prepares and multiplexes one mux file, logging the input paths used;
// false after its failure was reported.
bool multiplex_file(const std::string& mux_file, int overwrite);
