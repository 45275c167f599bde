#include "keymap/keymap_loader.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ios>
#include <istream>
#include <sstream>
#include <system_error>

#include "keymap/keymap_messages.hpp"

namespace plectrel {
namespace {

// A directory opens like a file on some systems and then reads as empty; it is no keymap.
bool is_directory(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

// No binding line comes near 16 MiB; a longer one is not a keymap (a device such as /dev/zero, or
// a binary file), and reading it whole would take memory without bound.
constexpr std::size_t kLongestLine = std::size_t{16} << 20;

// Nor does a keymap come near 64 MiB: a file that does is something else (/dev/urandom). Of its
// faulty lines the first thousand are shown, and then how many more there were, so that such a
// file cannot fill the terminal with millions of messages.
constexpr std::uint64_t kLargestFile = std::uint64_t{64} << 20;
constexpr int kMostMessages = 1000;

enum class LineRead { Line, End, TooLong, FileTooLarge, Failed };

class LineReader {
 public:
  explicit LineReader(std::istream& in) : bytes_(*in.rdbuf()) {}

  // Reads the next whole line. The line feed stays, because the line grammar ends tokens at
  // it; a carriage return before it is dropped, so files written on Windows read the same. The
  // last line may lack its line feed.
  LineRead next(std::string& line) {
    // The stream buffer reports a failed read by throwing (std::ios_base::failure), whatever
    // the stream's exception mask says.
    try {
      return read(line);
    } catch (const std::ios_base::failure& failure) {
      reason_ = system_reason(failure);
      return LineRead::Failed;
    }
  }

  const std::string& reason() const { return reason_; }

  // The C++ library carries the system's error in the failure's code; errno, set by the read
  // that failed, where it does not.
  static std::string system_reason(const std::ios_base::failure& failure) {
    const std::error_code& code = failure.code();
    if (code.category() == std::generic_category() || code.category() == std::system_category()) {
      return code.message();
    }
    return errno != 0 ? std::strerror(errno) : std::string("read error");
  }

 private:
  LineRead read(std::string& line) {
    line.clear();
    for (;;) {
      // A file of exactly the largest size is read whole: its end is looked for first.
      if (taken_ == kLargestFile && bytes_.sgetc() != std::char_traits<char>::eof()) {
        return LineRead::FileTooLarge;
      }
      const auto next = bytes_.sbumpc();
      if (next == std::char_traits<char>::eof()) {
        return line.empty() ? LineRead::End : LineRead::Line;
      }
      ++taken_;
      const char c = std::char_traits<char>::to_char_type(next);
      if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line += '\n';
        return LineRead::Line;
      }
      if (line.size() == kLongestLine) return LineRead::TooLong;
      line += c;
    }
  }

  std::streambuf& bytes_;
  std::uint64_t taken_ = 0;
  std::string reason_;
};

// The fault that ends the reading early, with its explanation for --check.
void report_stop(LineRead read, std::int64_t line_number, KeymapContext& context) {
  const bool too_long = read == LineRead::TooLong;
  report_rejected_line(
      line_number,
      keymap_messages::keymap_error(
          too_long ? keymap_messages::kLineTooLong : keymap_messages::kFileTooLarge, line_number,
          {},
          too_long ? "line longer than 16 MiB: the rest of the file is not read"
                   : "file larger than 64 MiB: the rest of the file is not read"),
      context);
}

// The size of a regular file as the system tells it before the file is read; 0 for anything
// else (a device, a pipe), whose size says nothing.
std::uintmax_t regular_file_size(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || error) return 0;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// Reads the file at once, so that its lines are parsed from one state of the file, however it
// changes meanwhile; at most one byte past the largest keymap, which the line reader then
// refuses, so that a device without end (/dev/zero) is not read for ever.
KeymapLoad read_whole(std::istream& file, std::string& whole) {
  try {
    std::streambuf& bytes = *file.rdbuf();
    char chunk[65536];
    while (whole.size() <= kLargestFile) {
      const std::streamsize got = bytes.sgetn(chunk, sizeof chunk);
      if (got <= 0) break;
      whole.append(chunk, static_cast<std::size_t>(got));
    }
    if (whole.size() > kLargestFile + 1) whole.resize(kLargestFile + 1);
  } catch (const std::ios_base::failure& failure) {
    return {KeymapLoad::Outcome::ReadFailed, LineReader::system_reason(failure)};
  }
  return {};
}

}  // namespace

KeymapLoad load_keymap(const std::string& path, KeymapContext& context) {
  if (is_directory(path)) return {KeymapLoad::Outcome::NotOpened, std::strerror(EISDIR)};
  const std::uintmax_t size_seen = regular_file_size(path);
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return {KeymapLoad::Outcome::NotOpened, errno != 0 ? std::strerror(errno) : std::string()};
  }
  std::string whole;
  if (const KeymapLoad read = read_whole(file, whole); !read.read_whole()) return read;
  // An editor that truncates the file and writes it again, caught between the two, leaves a
  // file that was a keymap a moment ago and is empty now: not the keymap the user wrote.
  if (size_seen > 0 && whole.empty()) {
    return {KeymapLoad::Outcome::ReadFailed, "it was emptied while it was read"};
  }
  std::istringstream contents(std::move(whole));
  if (context.report != nullptr) context.report->file_started(path);
  LineReader reader(contents);
  std::string line;
  std::int64_t line_number = 0;
  const int faulty_before = context.rejected_lines;
  const MessageSink shown = context.messages;
  std::ostream not_shown(nullptr);  // takes the messages past the limit, and drops them
  KeymapLoad result;
  int stop_messages = 0;  // the message that the reading stopped early
  for (LineRead read; (read = reader.next(line)) != LineRead::End;) {
    if (read == LineRead::Failed) {
      result = {KeymapLoad::Outcome::ReadFailed, reader.reason()};
      break;
    }
    // --check reports every line in its own form; the limit is for the plain messages.
    const bool plain = context.report == nullptr;
    if (plain && context.rejected_lines - faulty_before == kMostMessages) {
      context.messages = not_shown;
    }
    ++line_number;
    if (read == LineRead::TooLong || read == LineRead::FileTooLarge) {
      context.messages = shown;  // the reason the reading stops is always told
      ++stop_messages;
      report_stop(read, line_number, context);
      break;
    }
    const ChordCode code = parse_keymap_line(line, line_number, context);
    if (code != kNoChord && context.report != nullptr) context.report->bound(code, line_number);
  }
  context.messages = shown;
  const int not_told = context.rejected_lines - faulty_before - stop_messages - kMostMessages;
  if (context.report == nullptr && not_told > 0) {
    context.messages.error(keymap_messages::keymap_error(keymap_messages::kMessagesNotShown,
                                                         line_number, std::to_string(not_told))
                               .message);
  }
  return result;
}

}  // namespace plectrel
