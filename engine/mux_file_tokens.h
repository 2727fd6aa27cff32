// The tokens of mux files: the text is read a line at a time (at most 1,023
// characters a read; a longer line comes in several pieces, each counted),
// blank and comment lines give no token, and each word is a keyword, a
// number or text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_file.h"

// Characters taken by one line read; a longer line comes in several pieces.
inline constexpr std::size_t kMuxLinePieceLength = 1023;

// Lines: pieces of at most kMuxLinePieceLength characters, each ending after
// its line end if it has one. A carriage return before a line feed is
// dropped, as a text-mode read does.
class MuxLineSource {
public:
  // With end_last_line, a last line without a line end gets one.
  MuxLineSource(EngineFile* file, bool end_last_line)
      : file_(file), end_last_line_(end_last_line), buffer_(65536) {}

  // The next piece into line: false at the end of the file or on a read error.
  bool next(std::string& line);

private:
  int peek();
  int get();

  EngineFile* file_;
  bool end_last_line_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t fill_ = 0;
};

enum class MuxKeyword {
  none,
  zms,
  end,
  min_pack_size,
  max_pack_size,
  rate,
  stream,
  input,
  min_packet_size,
  max_packet_size,
  video,
  duv,
  adpcm,
  pcm,
  data
};

enum class MuxTokenType { end_of_file, end_of_line, colon, keyword, number, text };

struct MuxToken {
  MuxTokenType type = MuxTokenType::end_of_file;
  MuxKeyword keyword = MuxKeyword::none;
  std::uint32_t number = 0;
  std::string text;
};

// The tokens of the lines, and the count of lines read for the messages.
class MuxTokenizer {
public:
  explicit MuxTokenizer(MuxLineSource& lines) : lines_(lines) {}

  int line_count() const { return line_count_; }

  // The next token: end of line at a line end or "#" (the rest of the line
  // is passed over), a colon, quoted text up to the next quote or the line
  // end, or a word; end of file when the lines run out.
  MuxToken next();

private:
  bool read_line();
  template <class Stop> std::string take_until(std::size_t start, Stop stop);

  MuxLineSource& lines_;
  std::string line_;
  std::size_t position_ = 0;
  bool have_line_ = false;
  int line_count_ = 0;
};
