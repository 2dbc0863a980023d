#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace weftline {

// A text for the user, and the file it names when it names one, so that a front can show that
// name its own way (quoted, say) without looking for it in the text.
class UserText {
 public:
  UserText(const char* text) : text_(text) {}
  UserText(std::string text) : text_(std::move(text)) {}
  UserText(std::string_view text) : text_(text) {}
  // `before`, then the file `path`, then `after`.
  UserText(std::string_view before, std::string_view path, std::string_view after = {})
      : text_(std::string(before).append(path).append(after)),
        path_at_(before.size()),
        path_size_(path.size()) {}

  // The whole text.
  const std::string& text() const { return text_; }
  // The file it names; empty when it names none.
  std::string_view path() const {
    if (path_at_ == std::string::npos) return {};
    return std::string_view(text_).substr(path_at_, path_size_);
  }
  // What comes before and after the file's name (the whole text is before when it names none).
  std::string_view before() const { return std::string_view(text_).substr(0, path_at_); }
  std::string_view after() const {
    return std::string_view(text_).substr(std::min(text_.size(), path_at_ + path_size_));
  }

 private:
  std::string text_;
  std::size_t path_at_ = std::string::npos;
  std::size_t path_size_ = 0;
};

}  // namespace weftline
