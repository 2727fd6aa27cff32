// Mux files: the text that describes one program stream (settings and one
// block per elementary stream), its readers, its writer and the preparation
// of a multiplexer job from it. Reader messages are shown as
// "<path> (<line>) : <message>".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/mux.h"

// Stream kinds in the order of their indices.
enum class MuxStreamKind : std::uint32_t { video, duv, adpcm, pcm, data };
inline constexpr std::uint32_t kMuxStreamKindCount = 5;

// One stream block of a mux file.
struct MuxScriptStream {
  MuxStreamKind kind;
  std::uint32_t number;
  std::string input;
  std::uint32_t min_packet_size;
  std::uint32_t max_packet_size;
  std::uint32_t rate;
};

// A whole mux file; zero sizes and rates leave the multiplexer's defaults.
struct MuxScript {
  std::uint32_t min_pack_size;
  std::uint32_t max_pack_size;
  std::uint32_t rate;
  std::vector<MuxScriptStream> streams;
};

// The keyword of a stream kind ("video", ...); null outside the five kinds.
const char* mux_stream_kind_word(MuxStreamKind kind);
// The stream id and sub-stream id of a kind and stream number.
void mux_stream_ids(MuxStreamKind kind, std::uint32_t number, std::uint32_t* stream_id,
                    std::uint32_t* sub_stream_id);

// The console's reader: fills the job while reading (streams are added and
// their inputs opened and checked line by line). False after showing the
// first error; what was added stays in the job.
bool mux_file_parse(const char* path, MuxJob* job);
// The GUI's reader: the same grammar and messages, collecting the streams
// only; a last line without line end still ends its line.
bool mux_script_read(const char* path, MuxScript* script);
// Copies the settings into the job and adds and checks every stream in order;
// nonzero packet sizes and rates of the script replace the checked values.
// False after showing the first failure.
bool mux_script_prepare(const MuxScript& script, MuxJob* job);
// Where the console finds an input a mux file names: an absolute path as it
// is; a relative one beside the mux file when a file stands there, else (as
// older scripts expect) in the working folder.
std::string mux_input_path(const char* mux_file, const std::string& input);
// Every file a multiplex of the mux file reads: the mux file itself and the
// inputs of its job.
std::vector<std::string> mux_files_read(const std::string& mux_file, const MuxJob& job);
// Writes the script as a mux file, replacing an existing one in one step: the
// text goes into a new file beside it, renamed over it once complete, so a
// failure (a full disk, a folder or file that may not be written) leaves the
// old file as it was. A symbolic link is followed; the file keeps its
// permissions. 0, ERR_INVALID_PARAMETER for a stream of no kind, or the file
// error (noted on path, failure_note.h).
EngineResult mux_script_save(const MuxScript& script, const char* path);
// The same as a success flag.
bool mux_script_write(const MuxScript& script, const char* path);
