#include "engine/mux_file.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "engine/engine_file.h"
#include "engine/error_text.h"
#include "engine/progress_sink.h"
#include "engine/ps_syntax.h"
#include "engine/record.h"

namespace {

// Characters taken by one line read; a longer line comes in several pieces.
constexpr std::size_t kLinePieceLength = 1023;
constexpr std::uint32_t kMaxVideoNumber = 15;
constexpr std::uint32_t kMaxSubStreamNumber = 0xFFFF;

// ---------------------------------------------------------------------------
// Lines: pieces of at most kLinePieceLength characters, each ending after its
// line end if it has one. A carriage return before a line feed is dropped, as
// a text-mode read does.
class LineSource {
public:
  LineSource(EngineFile* file, bool end_last_line)
      : file_(file), end_last_line_(end_last_line), buffer_(65536) {}

  // The next piece into line: false at the end of the file or on a read error.
  bool next(std::string& line) {
    line.clear();
    while (line.size() < kLinePieceLength) {
      int c = get();
      if (c < 0)
        break;
      if (c == '\r' && peek() == '\n')
        continue;
      line.push_back(static_cast<char>(c));
      if (c == '\n')
        return true;
    }
    if (line.empty())
      return false;
    if (end_last_line_ && peek() < 0)
      line.push_back('\n');
    return true;
  }

private:
  int peek() {
    if (position_ == fill_) {
      std::size_t count = 0;
      if (file_read(file_, buffer_.data(), buffer_.size(), &count) != 0)
        count = 0;
      fill_ = count;
      position_ = 0;
      if (fill_ == 0)
        return -1;
    }
    return static_cast<unsigned char>(buffer_[position_]);
  }
  int get() {
    int c = peek();
    if (c >= 0)
      ++position_;
    return c;
  }

  EngineFile* file_;
  bool end_last_line_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t fill_ = 0;
};

// ---------------------------------------------------------------------------
// Tokens.
enum class Keyword {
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

struct KeywordName {
  const char* text;
  Keyword keyword;
};

constexpr std::array<KeywordName, 14> kKeywords{{
    {"zms", Keyword::zms},
    {"end", Keyword::end},
    {"min_pack_size", Keyword::min_pack_size},
    {"max_pack_size", Keyword::max_pack_size},
    {"rate", Keyword::rate},
    {"stream", Keyword::stream},
    {"input", Keyword::input},
    {"min_packet_size", Keyword::min_packet_size},
    {"max_packet_size", Keyword::max_packet_size},
    {"video", Keyword::video},
    {"duv", Keyword::duv},
    {"adpcm", Keyword::adpcm},
    {"pcm", Keyword::pcm},
    {"data", Keyword::data},
}};

// Kind words in the order of MuxStreamKind.
constexpr std::array<Keyword, kMuxStreamKindCount> kKindKeywords{
    Keyword::video, Keyword::duv, Keyword::adpcm, Keyword::pcm, Keyword::data};
constexpr std::array<const char*, kMuxStreamKindCount> kKindWords{"video", "duv", "adpcm", "pcm",
                                                                  "data"};

enum class TokenType { end_of_file, end_of_line, colon, keyword, number, text };

struct Token {
  TokenType type = TokenType::end_of_file;
  Keyword keyword = Keyword::none;
  std::uint32_t number = 0;
  std::string text;
};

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

Token word_token(std::string word) {
  Token token;
  for (const KeywordName& k : kKeywords) {
    if (word == k.text) {
      token.type = TokenType::keyword;
      token.keyword = k.keyword;
      return token;
    }
  }
  if (read_number(word, &token.number)) {
    token.type = TokenType::number;
    return token;
  }
  token.type = TokenType::text;
  token.text = std::move(word);
  return token;
}

class Tokenizer {
public:
  explicit Tokenizer(LineSource& lines) : lines_(lines) {}

  int line_count() const { return line_count_; }

  Token next() {
    if (!have_line_ && !read_line())
      return Token{};
    for (;;) {
      while (position_ < line_.size() && is_blank(line_[position_]))
        ++position_;
      if (position_ < line_.size())
        break;
      // The characters ended without a line end: the token goes on in the next line.
      if (!read_line())
        return Token{};
    }
    char c = line_[position_];
    Token token;
    if (c == '\n' || c == '#') {
      have_line_ = false;
      token.type = TokenType::end_of_line;
    } else if (c == ':') {
      ++position_;
      token.type = TokenType::colon;
    } else if (c == '"') {
      token.type = TokenType::text;
      token.text = take_until(position_ + 1, [](char x) { return x == '"' || x == '\n'; });
      if (position_ < line_.size() && line_[position_] == '"')
        ++position_;
    } else {
      token = word_token(take_until(
          position_, [](char x) { return is_blank(x) || x == ':' || x == '#' || x == '\n'; }));
    }
    return token;
  }

private:
  // Reads lines until one holds a token (not blank, not a comment).
  bool read_line() {
    while (lines_.next(line_)) {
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
  template <class Stop> std::string take_until(std::size_t start, Stop stop) {
    std::size_t end = start;
    while (end < line_.size() && !stop(line_[end]))
      ++end;
    position_ = end;
    return line_.substr(start, end - start);
  }

  LineSource& lines_;
  std::string line_;
  std::size_t position_ = 0;
  bool have_line_ = false;
  int line_count_ = 0;
};

// ---------------------------------------------------------------------------
// Grammar. The parser calls a handler for what it reads; the two readers
// differ only in their handlers.
class MuxFileParser;

class MuxFileHandler {
public:
  virtual ~MuxFileHandler() = default;
  virtual bool setting(MuxFileParser& parser, Keyword keyword, std::uint32_t value) = 0;
  virtual bool stream(MuxFileParser& parser, MuxStreamKind kind, std::uint32_t number) = 0;
  virtual bool input(MuxFileParser& parser, const std::string& path) = 0;
  virtual bool attribute(MuxFileParser& parser, Keyword keyword, std::uint32_t value) = 0;
};

// Shows "<path> (<line>) : <message>".
void show_line_error(const char* path, int line, const char* message) {
  std::string text = std::string(path) + " (" + std::to_string(line) + ") : " + message;
  show_error(text.c_str());
}

class MuxFileParser {
public:
  MuxFileParser(const char* path, LineSource& lines, MuxFileHandler& handler)
      : path_(path), tokens_(lines), handler_(handler) {}

  // Shows message with the current line and returns false.
  bool fail(const char* message) {
    show_line_error(path_, tokens_.line_count(), message);
    return false;
  }

  bool parse() {
    Token token = tokens_.next();
    if (!is_keyword(token, Keyword::zms))
      return fail("need 'zms'");
    if (!end_of_line())
      return false;
    bool have_stream = false;
    for (;;) {
      token = tokens_.next();
      if (token.type == TokenType::keyword && is_setting(token.keyword, kProgramSettings)) {
        std::uint32_t value = 0;
        if (!number_line(&value) || !handler_.setting(*this, token.keyword, value))
          return false;
      } else if (is_keyword(token, Keyword::stream)) {
        if (!stream_block())
          return false;
        have_stream = true;
      } else if (is_keyword(token, Keyword::end)) {
        if (!end_of_line())
          return false;
        return have_stream || fail("need a stream");
      } else {
        return fail("unexpected token [zms]");
      }
    }
  }

private:
  static constexpr std::array<Keyword, 3> kProgramSettings{Keyword::min_pack_size,
                                                           Keyword::max_pack_size, Keyword::rate};
  static constexpr std::array<Keyword, 3> kStreamSettings{Keyword::rate, Keyword::min_packet_size,
                                                          Keyword::max_packet_size};

  static bool is_keyword(const Token& token, Keyword keyword) {
    return token.type == TokenType::keyword && token.keyword == keyword;
  }
  static bool is_setting(Keyword keyword, const std::array<Keyword, 3>& settings) {
    for (Keyword k : settings)
      if (k == keyword)
        return true;
    return false;
  }

  bool end_of_line() {
    return tokens_.next().type == TokenType::end_of_line || fail("need new line");
  }

  // A number and the end of its line.
  bool number_line(std::uint32_t* value) {
    Token token = tokens_.next();
    if (token.type != TokenType::number)
      return fail("need a number");
    *value = token.number;
    return end_of_line();
  }

  bool stream_block() {
    Token token = tokens_.next();
    std::uint32_t kind = 0;
    while (kind < kMuxStreamKindCount && !is_keyword(token, kKindKeywords[kind]))
      ++kind;
    if (kind == kMuxStreamKindCount)
      return fail("invalid stream id");
    std::uint32_t number = 0;
    if (!stream_number(static_cast<MuxStreamKind>(kind), &number) ||
        !handler_.stream(*this, static_cast<MuxStreamKind>(kind), number))
      return false;

    if (!is_keyword(tokens_.next(), Keyword::input))
      return fail("need 'input'");
    token = tokens_.next();
    if (token.type != TokenType::text)
      return fail("need stream input file");
    if (!handler_.input(*this, token.text) || !end_of_line())
      return false;

    for (;;) {
      token = tokens_.next();
      if (token.type == TokenType::keyword && is_setting(token.keyword, kStreamSettings)) {
        std::uint32_t value = 0;
        if (!number_line(&value) || !handler_.attribute(*this, token.keyword, value))
          return false;
      } else if (is_keyword(token, Keyword::end)) {
        return end_of_line();
      } else {
        return fail("unexpected token [stream]");
      }
    }
  }

  // The rest of a stream line after its kind: nothing (number 0) or ":" number.
  bool stream_number(MuxStreamKind kind, std::uint32_t* number) {
    Token token = tokens_.next();
    if (token.type == TokenType::end_of_line)
      return true;
    if (token.type != TokenType::colon)
      return fail("need ':'");
    token = tokens_.next();
    if (token.type != TokenType::number)
      return fail("need stream no");
    *number = token.number;
    if (kind == MuxStreamKind::video && *number > kMaxVideoNumber)
      return fail("invalid stream no (video)");
    if (*number > kMaxSubStreamNumber)
      return fail("invalid stream no");
    return end_of_line();
  }

  const char* path_;
  Tokenizer tokens_;
  MuxFileHandler& handler_;
};

// ---------------------------------------------------------------------------
// Stream preparation shared by both readers.

// The verbose line shown before an input is checked; null for video.
const char* check_caption(MuxStreamKind kind) {
  switch (kind) {
  case MuxStreamKind::duv:
    return "check duv video stream...";
  case MuxStreamKind::data:
    return "check data stream...";
  case MuxStreamKind::adpcm:
  case MuxStreamKind::pcm:
    return "check hek auido stream...";
  case MuxStreamKind::video:
    break;
  }
  return nullptr;
}

// Adds a stream of the kind and number to the job: null after reporting a
// failure (through fail for a duplicate).
template <class Fail>
MuxInput* add_stream(MuxJob* job, MuxStreamKind kind, std::uint32_t number, Fail fail) {
  std::uint32_t stream_id = 0;
  std::uint32_t sub_stream_id = 0;
  mux_stream_ids(kind, number, &stream_id, &sub_stream_id);
  MuxInput* input = nullptr;
  EngineResult r = mux_job_add_stream(job, stream_id, sub_stream_id, &input);
  if (r == MUX_DUPLICATE_STREAM)
    fail("duplex stream id");
  else if (r < 0)
    report_result(r);
  return input;
}

void show_check_caption(MuxStreamKind kind) {
  if (const char* caption = check_caption(kind))
    print_message(caption);
}

// The field a program setting line sets in a job or a script.
template <class Program> auto& program_field(Program& program, Keyword keyword) {
  return keyword == Keyword::min_pack_size   ? program.min_pack_size
         : keyword == Keyword::max_pack_size ? program.max_pack_size
                                             : program.rate;
}

// The field a stream setting line sets in an input or a script stream.
template <class Stream> auto& stream_field(Stream& stream, Keyword keyword) {
  return keyword == Keyword::min_packet_size   ? stream.min_packet_size
         : keyword == Keyword::max_packet_size ? stream.max_packet_size
                                               : stream.rate;
}

// Console reader: every line acts on the job at once.
class JobHandler : public MuxFileHandler {
public:
  explicit JobHandler(MuxJob* job) : job_(job) {}

  bool setting(MuxFileParser&, Keyword keyword, std::uint32_t value) override {
    program_field(*job_, keyword) = value;
    return true;
  }
  bool stream(MuxFileParser& parser, MuxStreamKind kind, std::uint32_t number) override {
    kind_ = kind;
    input_ = add_stream(job_, kind, number, [&](const char* m) { parser.fail(m); });
    return input_ != nullptr;
  }
  bool input(MuxFileParser& parser, const std::string& path) override {
    show_check_caption(kind_);
    EngineResult r = mux_input_open(input_, path.c_str());
    if (r >= 0)
      return true;
    report_file_result(path.c_str(), r);
    return parser.fail("invalid stream input file");
  }
  bool attribute(MuxFileParser&, Keyword keyword, std::uint32_t value) override {
    stream_field(*input_, keyword) = value;
    return true;
  }

private:
  MuxJob* job_;
  MuxStreamKind kind_ = MuxStreamKind::video;
  MuxInput* input_ = nullptr;
};

// GUI reader: the lines are only collected.
class ScriptHandler : public MuxFileHandler {
public:
  explicit ScriptHandler(MuxScript* script) : script_(script) {}

  bool setting(MuxFileParser&, Keyword keyword, std::uint32_t value) override {
    program_field(*script_, keyword) = value;
    return true;
  }
  bool stream(MuxFileParser&, MuxStreamKind kind, std::uint32_t number) override {
    MuxScriptStream stream{};
    stream.kind = kind;
    stream.number = number;
    script_->streams.push_back(std::move(stream));
    return true;
  }
  bool input(MuxFileParser&, const std::string& path) override {
    script_->streams.back().input = path;
    return true;
  }
  bool attribute(MuxFileParser&, Keyword keyword, std::uint32_t value) override {
    stream_field(script_->streams.back(), keyword) = value;
    return true;
  }

private:
  MuxScript* script_;
};

// Opens the file and runs the parser over it; a file that cannot be opened is
// reported by on_open_failure.
template <class OpenFailure>
bool parse_file(const char* path, bool end_last_line, MuxFileHandler& handler,
                OpenFailure on_open_failure) {
  EngineFile* raw = nullptr;
  EngineResult r = open_read(path, &raw);
  EngineFilePtr file(raw);
  if (r < 0) {
    on_open_failure(r);
    return false;
  }
  // A parse error has been shown already; only running out of memory is left to report.
  r = guard_allocation([&]() -> EngineResult {
    LineSource lines(file.get(), end_last_line);
    MuxFileParser parser(path, lines, handler);
    return parser.parse() ? 0 : ERR_INVALID_PARAMETER;
  });
  if (r == ERR_OUT_OF_MEMORY)
    report_result(r);
  return r == 0;
}

bool write_text(EngineFile* file, const std::string& text) {
  return file_write_all(file, text.data(), text.size()) == 0;
}

// "<indent><word> <value>\n" (with a colon for a stream line), or nothing
// when optional and value is 0.
std::string value_line(const char* indent, const char* word, const char* separator,
                       std::uint32_t value, bool optional = true) {
  if (optional && value == 0)
    return {};
  char line[64];
  std::snprintf(line, sizeof line, "%s%s%s%u\n", indent, word, separator, value);
  return line;
}

bool write_script(EngineFile* file, const MuxScript& script) {
  std::string head = "zms\n";
  head += value_line("\t", "min_pack_size", " ", script.min_pack_size);
  head += value_line("\t", "max_pack_size", " ", script.max_pack_size);
  head += value_line("\t", "rate", " ", script.rate);
  if (!write_text(file, head))
    return false;
  for (const MuxScriptStream& s : script.streams) {
    const char* word = mux_stream_kind_word(s.kind);
    if (word == nullptr)
      return false;
    std::string block = "\n";
    block += value_line("\tstream ", word, ":", s.number, false);
    block += "\t\tinput \"";
    block += s.input;
    block += "\"\n";
    block += value_line("\t\t", "min_packet_size", " ", s.min_packet_size);
    block += value_line("\t\t", "max_packet_size", " ", s.max_packet_size);
    block += value_line("\t\t", "rate", " ", s.rate);
    block += "\tend\n";
    if (!write_text(file, block))
      return false;
  }
  return write_text(file, "end\n");
}

} // namespace

const char* mux_stream_kind_word(MuxStreamKind kind) {
  auto index = static_cast<std::uint32_t>(kind);
  if (index >= kMuxStreamKindCount)
    return nullptr;
  return kKindWords[index];
}

void mux_stream_ids(MuxStreamKind kind, std::uint32_t number, std::uint32_t* stream_id,
                    std::uint32_t* sub_stream_id) {
  static constexpr std::array<std::uint32_t, kMuxStreamKindCount> kSubStreamBase{
      0, SUBSTREAM_DUV, SUBSTREAM_ADPCM, SUBSTREAM_PCM, SUBSTREAM_DATA};
  if (kind == MuxStreamKind::video) {
    *stream_id = STREAM_VIDEO + number;
    *sub_stream_id = 0;
  } else {
    *stream_id = STREAM_PRIVATE_1;
    *sub_stream_id = kSubStreamBase[static_cast<std::uint32_t>(kind)] + number;
  }
}

bool mux_file_parse(const char* path, MuxJob* job) {
  JobHandler handler(job);
  return parse_file(path, false, handler, [path](EngineResult) {
    show_line_error(path, 0, "cannot open direction file");
  });
}

bool mux_script_read(const char* path, MuxScript* script) {
  *script = MuxScript{};
  ScriptHandler handler(script);
  return parse_file(path, true, handler, [path](EngineResult r) { report_file_result(path, r); });
}

bool mux_script_prepare(const MuxScript& script, MuxJob* job) {
  job->min_pack_size = script.min_pack_size;
  job->max_pack_size = script.max_pack_size;
  job->rate = script.rate;
  for (const MuxScriptStream& s : script.streams) {
    MuxInput* input = add_stream(job, s.kind, s.number, [](const char* m) { show_error(m); });
    if (input == nullptr)
      return false;
    show_check_caption(s.kind);
    EngineResult r = mux_input_open(input, s.input.c_str());
    if (r < 0) {
      error_text_append_line("invalid stream input file");
      report_file_result(s.input.c_str(), r);
      return false;
    }
    for (Keyword k : {Keyword::min_packet_size, Keyword::max_packet_size, Keyword::rate})
      if (stream_field(s, k) != 0)
        stream_field(*input, k) = stream_field(s, k);
  }
  return true;
}

bool mux_script_write(const MuxScript& script, const char* path) {
  EngineFile* raw = nullptr;
  if (open_write(path, 1, &raw) < 0)
    return false;
  EngineFilePtr file(raw);
  bool written = guard_allocation([&]() -> EngineResult {
                   return write_script(file.get(), script) ? 0 : ERR_FILE_WRITE;
                 }) == 0;
  return file_close(file.release()) == 0 && written;
}
