/*
 * Turns the bytes of a mux file into tokens in two stages. MuxLineSource refills a block buffer
 * from the file and hands out line pieces; MuxTokenizer keeps one piece and cuts a token from it
 * at each call of next. The flag have_line_ links the calls: an end-of-line token clears it, and
 * the following call then fetches the next line that holds something. Unquoted words go through
 * word_token to become a keyword, a number or text.
 */
#include "engine/mux_file_tokens.h"

#include <array>
#include <string_view>

namespace {

struct KeywordName {
  const char* text;
  MuxKeyword keyword;
};

constexpr std::array<KeywordName, 14> kKeywords{{
    {"zms", MuxKeyword::zms},
    {"end", MuxKeyword::end},
    {"min_pack_size", MuxKeyword::min_pack_size},
    {"max_pack_size", MuxKeyword::max_pack_size},
    {"rate", MuxKeyword::rate},
    {"stream", MuxKeyword::stream},
    {"input", MuxKeyword::input},
    {"min_packet_size", MuxKeyword::min_packet_size},
    {"max_packet_size", MuxKeyword::max_packet_size},
    {"video", MuxKeyword::video},
    {"duv", MuxKeyword::duv},
    {"adpcm", MuxKeyword::adpcm},
    {"pcm", MuxKeyword::pcm},
    {"data", MuxKeyword::data},
}};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of a word that starts with digits after an optional sign, like the
// C library's unsigned conversion: past 32 bits it saturates, a minus sign
// gives the two's complement, trailing characters are ignored.
bool read_number(std::string_view word, std::uint32_t* value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-'))
    negative = word[i++] == '-';
  if (i == word.size() || !is_digit(word[i]))
    return false;
  // The sum has 64 bits and is cut back to UINT32_MAX after each digit that passes it, so a digit
  // string of any length cannot wrap. "12ab" gives 12, "-1" gives 4294967295, and "-4294967296"
  // also gives 4294967295 because an overflowed value is not negated.
  std::uint64_t number = 0;
  bool overflow = false;
  for (; i < word.size() && is_digit(word[i]); ++i) {
    number = number * 10 + static_cast<unsigned>(word[i] - '0');
    if (number > UINT32_MAX) {
      overflow = true;
      number = UINT32_MAX;
    }
  }
  auto result = static_cast<std::uint32_t>(number);
  *value = (negative && !overflow) ? 0u - result : result;
  return true;
}

MuxToken word_token(std::string word) {
  MuxToken token;
  for (const KeywordName& k : kKeywords) {
    if (word == k.text) {
      token.type = MuxTokenType::keyword;
      token.keyword = k.keyword;
      return token;
    }
  }
  // read_number writes only on success, so a text token keeps number 0.
  if (read_number(word, &token.number)) {
    token.type = MuxTokenType::number;
    return token;
  }
  token.type = MuxTokenType::text;
  token.text = std::move(word);
  return token;
}

} // namespace

bool MuxLineSource::next(std::string& line) {
  line.clear();
  while (line.size() < kMuxLinePieceLength) {
    int c = get();
    if (c < 0)
      break;
    // peek may refill the buffer here, so a pair split across two blocks is still joined. The
    // dropped character does not count toward the piece length.
    if (c == '\r' && peek() == '\n')
      continue;
    line.push_back(static_cast<char>(c));
    if (c == '\n')
      return true;
  }
  if (line.empty())
    return false;
  // The peek tells a full piece in the middle of a long line from the last piece of the file; only
  // the last one gets the line end.
  if (end_last_line_ && peek() < 0)
    line.push_back('\n');
  return true;
}

int MuxLineSource::peek() {
  if (position_ == fill_) {
    std::size_t count = 0;
    // A read error is treated as the end of the file.
    if (file_read(file_, buffer_.data(), buffer_.size(), &count) != 0)
      count = 0;
    fill_ = count;
    position_ = 0;
    if (fill_ == 0)
      return -1;
  }
  // Without the unsigned cast a byte 0xFF could become -1 and look like the end.
  return static_cast<unsigned char>(buffer_[position_]);
}

int MuxLineSource::get() {
  int c = peek();
  if (c >= 0)
    ++position_;
  return c;
}

MuxToken MuxTokenizer::next() {
  if (!have_line_ && !read_line())
    return MuxToken{};
  for (;;) {
    while (position_ < line_.size() && is_blank(line_[position_]))
      ++position_;
    if (position_ < line_.size())
      break;
    // The characters ended without a line end: the token goes on in the next line.
    if (!read_line())
      return MuxToken{};
  }
  char c = line_[position_];
  MuxToken token;
  if (c == '\n' || c == '#') {
    have_line_ = false;
    token.type = MuxTokenType::end_of_line;
  } else if (c == ':') {
    ++position_;
    token.type = MuxTokenType::colon;
  } else if (c == '"') {
    token.type = MuxTokenType::text;
    // An unclosed quote stops at the line end, which stays in place so that the next call returns
    // it as end of line. Quoted words skip word_token, so "rate" in quotes is text.
    token.text = take_until(position_ + 1, [](char x) { return x == '"' || x == '\n'; });
    if (position_ < line_.size() && line_[position_] == '"')
      ++position_;
  } else {
    token = word_token(take_until(
        position_, [](char x) { return is_blank(x) || x == ':' || x == '#' || x == '\n'; }));
  }
  return token;
}

// Reads lines until one holds a token (not blank, not a comment).
bool MuxTokenizer::read_line() {
  while (lines_.next(line_)) {
    // Skipped lines are counted too, which keeps the line number in messages right.
    ++line_count_;
    std::size_t first = line_.find_first_not_of(" \t");
    if (first != std::string::npos && line_[first] != '\n' && line_[first] != '#') {
      position_ = first;
      have_line_ = true;
      return true;
    }
  }
  have_line_ = false;
  return false;
}

// The characters from start up to the first one that stops; the position
// moves to that one.
template <class Stop> std::string MuxTokenizer::take_until(std::size_t start, Stop stop) {
  std::size_t end = start;
  while (end < line_.size() && !stop(line_[end]))
    ++end;
  position_ = end;
  return line_.substr(start, end - start);
}
