#include "keymap/keymap_loader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ios>
#include <istream>
#include <optional>
#include <sstream>
#include <system_error>

#include "base/file_path.hpp"
#include "keymap/keymap_encoding.hpp"
#include "keymap/keymap_messages.hpp"

namespace plectrel {
namespace {

// A directory opens like a file on some systems and then reads as empty; it is no keymap.
bool is_directory(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(file_path(path), ignored);
}

// No binding line comes near 16 MiB; a longer one is not a keymap (a device such as /dev/zero, or
// a binary file), and reading it whole would take memory without bound.
constexpr std::size_t kLongestLine = std::size_t{16} << 20;

// Nor does a keymap come near 64 MiB: a file that does is something else (/dev/urandom). Of its
// faulty lines the first thousand are shown, and then how many more there were, so that such a
// file cannot fill the terminal with millions of messages.
constexpr std::uint64_t kLargestFile = kKeymapBytesRead - 1;
constexpr int kMostMessages = 1000;

enum class LineRead { Line, End, TooLong, FileTooLarge, Failed };

// The C++ library carries the system's error in the failure's code; errno, set by the read
// that failed, where it does not.
std::string system_reason(const std::ios_base::failure& failure) {
  const std::error_code& code = failure.code();
  if (code.category() == std::generic_category() || code.category() == std::system_category()) {
    return code.message();
  }
  return errno != 0 ? std::strerror(errno) : std::string("read error");
}

// Up to `count` bytes from `bytes`, fewer at its end. A failed read throws, as in LineReader.
std::string take_bytes(std::streambuf& bytes, std::uint64_t count) {
  std::string taken;
  char block[4096];
  while (taken.size() < count) {
    const auto wanted =
        static_cast<std::streamsize>(std::min<std::uint64_t>(sizeof block, count - taken.size()));
    const std::streamsize got = bytes.sgetn(block, wanted);
    if (got <= 0) break;
    taken.append(block, static_cast<std::size_t>(got));
  }
  return taken;
}

// The text of a keymap as the lines are read from it: the file's own bytes after a UTF-8 mark
// or none, or, for UTF-16, the whole file decoded to UTF-8 at once.
class KeymapText {
 public:
  // Reads the start of `file` (which may throw std::ios_base::failure).
  explicit KeymapText(std::streambuf& file) : bytes_(&file) {
    pending_ = take_bytes(file, 3);
    const ByteOrderMark mark = byte_order_mark(pending_);
    pending_.erase(0, mark.length);
    if (mark.encoding != KeymapEncoding::Utf16Le && mark.encoding != KeymapEncoding::Utf16Be) {
      return;
    }
    std::string units = pending_ + take_bytes(file, kLargestFile + 1);
    pending_.clear();
    truncated_ = units.size() > kLargestFile;
    if (truncated_) units.resize(kLargestFile);
    decoded_.str(utf8_from_utf16(units, mark.encoding));
    largest_ = decoded_.str().size();
    bytes_ = &decoded_;
  }
  KeymapText(const KeymapText&) = delete;
  KeymapText& operator=(const KeymapText&) = delete;

  // The next byte, or eof.
  int take() {
    if (next_pending_ < pending_.size())
      return static_cast<unsigned char>(pending_[next_pending_++]);
    return bytes_->sbumpc();
  }

  // Whether more follows the `largest` bytes that are read.
  bool more() {
    return truncated_ || next_pending_ < pending_.size() ||
           bytes_->sgetc() != std::char_traits<char>::eof();
  }

  std::uint64_t largest() const { return largest_; }

 private:
  std::streambuf* bytes_;
  std::stringbuf decoded_;
  std::string pending_;  // taken from the file to look for a mark, and not one
  std::size_t next_pending_ = 0;
  bool truncated_ = false;  // UTF-16 beyond the largest file: not decoded
  std::uint64_t largest_ = kLargestFile;
};

class LineReader {
 public:
  explicit LineReader(KeymapText& text) : text_(text) {}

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

 private:
  LineRead read(std::string& line) {
    line.clear();
    for (;;) {
      // A file of exactly the largest size is read whole: its end is looked for first.
      if (taken_ == text_.largest() && text_.more()) return LineRead::FileTooLarge;
      const auto next = text_.take();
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

  KeymapText& text_;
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
  if (!std::filesystem::is_regular_file(file_path(path), error) || error) return 0;
  const std::uintmax_t size = std::filesystem::file_size(file_path(path), error);
  return error ? 0 : size;
}

}  // namespace

KeymapLoad read_keymap_file(const std::string& path, std::uint64_t most, std::string& bytes) {
  errno = 0;
  std::ifstream file(file_path(path), std::ios::binary);
  if (!file) {
    return {KeymapLoad::Outcome::NotOpened, errno != 0 ? std::strerror(errno) : "cannot open"};
  }
  try {
    bytes = take_bytes(*file.rdbuf(), most);
  } catch (const std::ios_base::failure& failure) {
    return {KeymapLoad::Outcome::ReadFailed, system_reason(failure)};
  }
  return {};
}

KeymapLoad load_keymap(const std::string& path, KeymapContext& context) {
  return load_keymap(path, context, read_keymap_file);
}

KeymapLoad load_keymap(const std::string& path, KeymapContext& context,
                       const KeymapFileReader& read) {
  if (is_directory(path)) return {KeymapLoad::Outcome::NotOpened, std::strerror(EISDIR)};
  const std::uintmax_t size_seen = regular_file_size(path);
  // The file is read at once, so that its lines are parsed from one state of the file, however
  // it changes meanwhile.
  std::string whole;
  if (const KeymapLoad got = read(path, kKeymapBytesRead, whole); !got.read_whole()) return got;
  // An editor that truncates the file and writes it again, caught between the two, leaves a
  // file that was a keymap a moment ago and is empty now: not the keymap the user wrote.
  if (size_seen > 0 && whole.empty()) {
    return {KeymapLoad::Outcome::ReadFailed, "it was emptied while it was read"};
  }
  std::stringbuf contents(std::move(whole));
  if (context.report != nullptr) context.report->file_started(path);
  std::optional<KeymapText> text;
  try {
    text.emplace(contents);
  } catch (const std::ios_base::failure& failure) {
    return {KeymapLoad::Outcome::ReadFailed, system_reason(failure)};
  }
  LineReader reader(*text);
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
