/*
 * Checks the grammar of a mux file by recursive descent and passes what it finds to a handler,
 * which decides what the lines do. parse() takes the "zms" line, then program settings and stream
 * blocks in any order up to "end"; stream_block() handles one block. Tokens are pulled one at a
 * time and never put back, so each method must consume exactly its part, line end included. The
 * first false, from the grammar or the handler, ends the parse.
 */
#include "engine/mux_file_parser.h"

#include <array>

#include "engine/error_text.h"

namespace {

// The number is added to the base video id, so this allows sixteen video streams, 0 to 15.
constexpr std::uint32_t kMaxVideoNumber = 15;
constexpr std::uint32_t kMaxSubStreamNumber = 0xFFFF;

// Kind words in the order of MuxStreamKind.
constexpr std::array<MuxKeyword, kMuxStreamKindCount> kKindKeywords{
    MuxKeyword::video, MuxKeyword::duv, MuxKeyword::adpcm, MuxKeyword::pcm, MuxKeyword::data};

constexpr std::array<MuxKeyword, 3> kProgramSettings{MuxKeyword::min_pack_size,
                                                     MuxKeyword::max_pack_size, MuxKeyword::rate};
constexpr std::array<MuxKeyword, 3> kStreamSettings{MuxKeyword::rate, MuxKeyword::min_packet_size,
                                                    MuxKeyword::max_packet_size};

bool is_keyword(const MuxToken& token, MuxKeyword keyword) {
  // The type is tested first, so the keyword field counts only in a keyword token.
  return token.type == MuxTokenType::keyword && token.keyword == keyword;
}

bool is_setting(MuxKeyword keyword, const std::array<MuxKeyword, 3>& settings) {
  for (MuxKeyword k : settings)
    if (k == keyword)
      return true;
  return false;
}

} // namespace

void show_mux_line_error(const char* path, int line, const char* message) {
  // For example "a.mux (7) : need a number".
  std::string text = std::string(path) + " (" + std::to_string(line) + ") : " + message;
  show_error(text.c_str());
}

bool MuxFileParser::fail(const char* message) {
  // The line is the one the token source has reached at the time of the call, so handlers must
  // fail from within their callback to name the right place.
  show_mux_line_error(path_, tokens_.line_count(), message);
  return false;
}

bool MuxFileParser::parse() {
  MuxToken token = tokens_.next();
  if (!is_keyword(token, MuxKeyword::zms))
    return fail("need 'zms'");
  if (!end_of_line())
    return false;
  bool have_stream = false;
  for (;;) {
    token = tokens_.next();
    if (token.type == MuxTokenType::keyword && is_setting(token.keyword, kProgramSettings)) {
      std::uint32_t value = 0;
      // The whole line is checked before the handler sees the value. A repeated setting is passed
      // on again, and with both handlers the last one wins.
      if (!number_line(&value) || !handler_.setting(*this, token.keyword, value))
        return false;
    } else if (is_keyword(token, MuxKeyword::stream)) {
      if (!stream_block())
        return false;
      have_stream = true;
    } else if (is_keyword(token, MuxKeyword::end)) {
      if (!end_of_line())
        return false;
      // Parsing stops here; text after the "end" line is not read.
      return have_stream || fail("need a stream");
    } else {
      return fail("unexpected token [zms]");
    }
  }
}

bool MuxFileParser::end_of_line() {
  return tokens_.next().type == MuxTokenType::end_of_line || fail("need new line");
}

// A number and the end of its line.
bool MuxFileParser::number_line(std::uint32_t* value) {
  MuxToken token = tokens_.next();
  if (token.type != MuxTokenType::number)
    return fail("need a number");
  *value = token.number;
  return end_of_line();
}

// From the kind after "stream" to the block's "end" line.
bool MuxFileParser::stream_block() {
  MuxToken token = tokens_.next();
  std::uint32_t kind = 0;
  // The index found doubles as the enumeration value, so the table must keep the order of
  // MuxStreamKind: "adpcm" stops at 2. Reaching 5 means no kind matched.
  while (kind < kMuxStreamKindCount && !is_keyword(token, kKindKeywords[kind]))
    ++kind;
  if (kind == kMuxStreamKindCount)
    return fail("invalid stream id");
  std::uint32_t number = 0;
  if (!stream_number(static_cast<MuxStreamKind>(kind), &number) ||
      !handler_.stream(*this, static_cast<MuxStreamKind>(kind), number))
    return false;

  if (!is_keyword(tokens_.next(), MuxKeyword::input))
    return fail("need 'input'");
  token = tokens_.next();
  if (token.type != MuxTokenType::text)
    return fail("need stream input file");
  // Here the handler runs before the line end is checked, so stray text after the path is reported
  // only once the input has been accepted.
  if (!handler_.input(*this, token.text) || !end_of_line())
    return false;

  for (;;) {
    token = tokens_.next();
    // Settings are accepted only after the input line, in any order and number.
    if (token.type == MuxTokenType::keyword && is_setting(token.keyword, kStreamSettings)) {
      std::uint32_t value = 0;
      if (!number_line(&value) || !handler_.attribute(*this, token.keyword, value))
        return false;
    } else if (is_keyword(token, MuxKeyword::end)) {
      return end_of_line();
    } else {
      return fail("unexpected token [stream]");
    }
  }
}

// The rest of a stream line after its kind: nothing (number 0) or ":" number.
bool MuxFileParser::stream_number(MuxStreamKind kind, std::uint32_t* number) {
  MuxToken token = tokens_.next();
  // The line end is already consumed here, so the caller must not ask for it again; *number keeps
  // the 0 the caller gave it.
  if (token.type == MuxTokenType::end_of_line)
    return true;
  if (token.type != MuxTokenType::colon)
    return fail("need ':'");
  token = tokens_.next();
  if (token.type != MuxTokenType::number)
    return fail("need stream no");
  *number = token.number;
  // Video is tested first for its narrower range: 16 fails for video but passes for duv, and 65536
  // fails for duv with the general message.
  if (kind == MuxStreamKind::video && *number > kMaxVideoNumber)
    return fail("invalid stream no (video)");
  if (*number > kMaxSubStreamNumber)
    return fail("invalid stream no");
  return end_of_line();
}
