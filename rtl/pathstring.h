// PathString: a text of at most 255 characters, as the program's file names
// and directories are. Text is UTF-8; the limit counts characters, and a cut
// never splits one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rtl {

class PathString {
 public:
  static constexpr std::size_t kMaxLength = 255;

  // Implicit on purpose: a text is assigned to a PathString as to a string.
  PathString() = default;
  PathString(std::string_view text);
  PathString(const char* text) : PathString(std::string_view(text)) {}
  PathString(const std::string& text) : PathString(std::string_view(text)) {}

  // Assigning keeps the first 255 characters; appending stops at 255.
  PathString& operator=(std::string_view text);
  // These two keep `p = "C:\\"` and `p = someString` from being ambiguous.
  PathString& operator=(const char* text) { return *this = std::string_view(text); }
  PathString& operator=(const std::string& text) { return *this = std::string_view(text); }
  PathString& operator+=(std::string_view text);
  friend PathString operator+(PathString left, std::string_view right) { return left += right; }

  // Length in characters.
  std::size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  const std::string& Str() const { return text_; }

  // The last character, or an empty view when the text is empty.
  std::string_view LastChar() const;

  // True when some text was cut off to keep within 255 characters: such a
  // name is not the one that was meant and must not be used for a file.
  bool Truncated() const { return truncated_; }

  friend bool operator==(const PathString& a, const PathString& b) { return a.text_ == b.text_; }

 private:
  std::string text_;
  std::size_t length_ = 0;
  bool truncated_ = false;
};

// Number of characters of a UTF-8 text.
std::size_t Utf8Length(std::string_view text);

}  // namespace rtl
