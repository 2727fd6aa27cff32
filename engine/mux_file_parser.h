// The grammar of mux files: "zms", program settings and stream blocks in
// any order, "end". The parser hands what it reads to a handler (the
// console's reader acts on a job at once, the GUI's collects a script) and
// shows the first error as "<path> (<line>) : <message>".
#pragma once

#include <cstdint>
#include <string>

#include "engine/mux_file.h"
#include "engine/mux_file_tokens.h"

class MuxFileParser;

// What a reader does with each item; false stops the reading (the handler
// has shown why, through the parser's fail when the message takes a line).
class MuxFileHandler {
public:
  virtual ~MuxFileHandler() = default;
  // A program setting: min_pack_size, max_pack_size or rate.
  virtual bool setting(MuxFileParser& parser, MuxKeyword keyword, std::uint32_t value) = 0;
  // A stream line, its number checked against the kind's range.
  virtual bool stream(MuxFileParser& parser, MuxStreamKind kind, std::uint32_t number) = 0;
  // The input line of the stream.
  virtual bool input(MuxFileParser& parser, const std::string& path) = 0;
  // A stream setting: rate, min_packet_size or max_packet_size.
  virtual bool attribute(MuxFileParser& parser, MuxKeyword keyword, std::uint32_t value) = 0;
};

// Shows "<path> (<line>) : <message>".
void show_mux_line_error(const char* path, int line, const char* message);

class MuxFileParser {
public:
  MuxFileParser(const char* path, MuxLineSource& lines, MuxFileHandler& handler)
      : path_(path), tokens_(lines), handler_(handler) {}

  // Shows message with the current line and returns false.
  bool fail(const char* message);

  // Reads the whole file; false after the first error.
  bool parse();

private:
  bool end_of_line();
  bool number_line(std::uint32_t* value);
  bool stream_block();
  bool stream_number(MuxStreamKind kind, std::uint32_t* number);

  const char* path_;
  MuxTokenizer tokens_;
  MuxFileHandler& handler_;
};
