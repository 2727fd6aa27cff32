/*
 * Works on text in memory: each function splits the list into lines and walks them while tracking
 * whether the current group is the defaults group, and the editing ones join the lines into a new
 * string. Reading and writing the file is left to the caller. Trimming serves comparisons and the
 * returned value only, so untouched lines keep their blanks and carriage returns.
 */
#include "player/ui/mimeapps_list.h"

#include <optional>
#include <vector>

namespace {

constexpr std::string_view kDefaultGroup = "[Default Applications]";

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The text as lines without their line feeds; remembers a final line feed.
struct Lines {
  std::vector<std::string> lines;
  bool final_newline = false;

  // Empty text gives no lines, while a lone line feed gives one empty line, so joined() rebuilds
  // both exactly. The texts "a" and "a" plus a line feed give the same single line and differ only
  // in final_newline.
  explicit Lines(std::string_view text) {
    final_newline = !text.empty() && text.back() == '\n';
    if (final_newline)
      text.remove_suffix(1);
    if (text.empty() && !final_newline)
      return;
    std::size_t start = 0;
    for (;;) {
      const auto end = text.find('\n', start);
      lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
      if (end == std::string_view::npos)
        break;
      start = end + 1;
    }
  }

  std::string joined() const {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      text += lines[i];
      if (i + 1 < lines.size() || final_newline)
        text += '\n';
    }
    return text;
  }
};

// A line keeps the carriage return its neighbours end with.
std::string line_like(std::string text, const std::string& neighbour) {
  if (!neighbour.empty() && neighbour.back() == '\r')
    text += '\r';
  return text;
}

bool is_group_header(std::string_view line) {
  const auto text = trimmed(line);
  return !text.empty() && text.front() == '[' && text.back() == ']';
}

// The value of a "key=value" line when its key is the given one.
std::optional<std::string_view> value_for(std::string_view line, std::string_view key) {
  const auto equals = line.find('=');
  // The search for the equals sign comes first: a line that has one is not blank, so front() on
  // the trimmed line is valid.
  if (equals == std::string_view::npos || trimmed(line.substr(0, equals)) != key ||
      trimmed(line).front() == '#')
    return std::nullopt;
  return trimmed(line.substr(equals + 1));
}

// Calls visit(index, in_default_group) for every line.
template <typename Visit> void walk(const Lines& text, Visit visit) {
  bool in_defaults = false;
  for (std::size_t i = 0; i < text.lines.size(); ++i) {
    if (is_group_header(text.lines[i]))
      in_defaults = trimmed(text.lines[i]) == kDefaultGroup;
    else
      visit(i, in_defaults);
  }
}

} // namespace

std::string default_application(std::string_view list, std::string_view mime_type) {
  const Lines text(list);
  std::string found;
  bool done = false;
  walk(text, [&](std::size_t i, bool in_defaults) {
    if (done || !in_defaults)
      return;
    if (const auto value = value_for(text.lines[i], mime_type)) {
      // From "a.desktop;b.desktop;" this keeps a.desktop. Without a semicolon find returns npos
      // and substr takes the whole value.
      found = std::string(trimmed(value->substr(0, value->find(';'))));
      done = true;
    }
  });
  return found;
}

std::string set_default_application(std::string_view list, std::string_view mime_type,
                                    std::string_view desktop_id) {
  Lines text(list);
  const std::string line = std::string(mime_type) + "=" + std::string(desktop_id) + ";";
  // replace is the first line of the type; after is the last line of the group that is not blank,
  // comments included. Blank lines that close the group thus stay behind an added line and still
  // separate it from the next header.
  std::optional<std::size_t> replace, after;
  walk(text, [&](std::size_t i, bool in_defaults) {
    if (!in_defaults || replace)
      return;
    if (value_for(text.lines[i], mime_type))
      replace = i;
    else if (!trimmed(text.lines[i]).empty())
      after = i;
  });
  if (!replace && !after) // the group's header, when there is one
    for (std::size_t i = 0; i < text.lines.size() && !after; ++i)
      if (trimmed(text.lines[i]) == kDefaultGroup)
        after = i;
  if (replace) {
    text.lines[*replace] = line_like(line, text.lines[*replace]);
  } else if (after) {
    text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(*after) + 1,
                      line_like(line, text.lines[*after]));
  } else {
    // A copy, because the push_back calls below may reallocate the vector and leave a reference
    // dangling.
    const std::string last = text.lines.empty() ? std::string() : text.lines.back();
    if (!trimmed(last).empty())
      text.lines.push_back(line_like("", last));
    text.lines.push_back(line_like(std::string(kDefaultGroup), last));
    text.lines.push_back(line_like(line, last));
    text.final_newline = true;
  }
  return text.joined();
}

std::string remove_default_application(std::string_view list, std::string_view mime_type) {
  Lines text(list);
  std::vector<bool> drop(text.lines.size(), false);
  walk(text, [&](std::size_t i, bool in_defaults) {
    // Headers are not visited, so their entry stays false and the group's header is kept even when
    // its last line goes.
    drop[i] = in_defaults && value_for(text.lines[i], mime_type).has_value();
  });
  Lines kept(std::string_view{});
  kept.final_newline = text.final_newline;
  for (std::size_t i = 0; i < text.lines.size(); ++i)
    if (!drop[i])
      kept.lines.push_back(std::move(text.lines[i]));
  return kept.joined();
}
