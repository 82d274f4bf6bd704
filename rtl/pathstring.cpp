#include "rtl/pathstring.h"

namespace rtl {

namespace {

bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Byte length that a lead byte announces; 1 for a byte that cannot start a
// character, so that malformed text still moves on byte by byte.
std::size_t AnnouncedLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// End of the character that starts at byte `pos`. A sequence that breaks
// off early ends where the continuation bytes stop.
std::size_t CharEnd(std::string_view text, std::size_t pos) {
  std::size_t end = pos + 1;
  std::size_t limit = pos + AnnouncedLength(static_cast<unsigned char>(text[pos]));
  while (end < limit && end < text.size() &&
         IsContinuationByte(static_cast<unsigned char>(text[end]))) {
    ++end;
  }
  return end;
}

}  // namespace

std::size_t Utf8Length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos = CharEnd(text, pos)) ++count;
  return count;
}

PathString::PathString(std::string_view text) { *this = text; }

PathString& PathString::operator=(std::string_view text) {
  std::size_t pos = 0;
  std::size_t count = 0;
  while (pos < text.size() && count < kMaxLength) {
    pos = CharEnd(text, pos);
    ++count;
  }
  text_.assign(text.substr(0, pos));
  length_ = count;
  truncated_ = pos < text.size();
  return *this;
}

PathString& PathString::operator+=(std::string_view text) {
  // Cut the joined text as a whole, so that a character is counted the
  // same however the text was put together.
  bool wasTruncated = truncated_;
  std::string joined = text_;
  joined.append(text);
  *this = joined;
  truncated_ = truncated_ || wasTruncated;
  return *this;
}

std::string_view PathString::LastChar() const {
  std::string_view text = text_;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < text.size(); pos = CharEnd(text, pos)) start = pos;
  return text.substr(start);
}

}  // namespace rtl
