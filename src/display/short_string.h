// A counted string of at most 255 single-byte (CP437) characters, held in place: the program's
// strings never allocate. Indexes here are 0-based; code that follows a 1-based description
// converts at the call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class ShortString {
 public:
  static constexpr std::size_t kCapacity = 255;

  constexpr ShortString() = default;
  constexpr ShortString(std::string_view s) { Assign(s); }  // NOLINT: texts convert freely

  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr std::string_view view() const { return {chars_.data(), length_}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT
  constexpr std::uint8_t operator[](std::size_t i) const {
    return static_cast<std::uint8_t>(chars_[i]);
  }

  constexpr void Clear() { length_ = 0; }
  // Keeps the first 255 characters of a longer text.
  constexpr void Assign(std::string_view s) {
    length_ = s.size() < kCapacity ? s.size() : kCapacity;
    for (std::size_t i = 0; i < length_; ++i) chars_[i] = s[i];
  }
  // Append, Insert and Set do nothing when the result would not fit or the index is outside.
  constexpr void Append(std::uint8_t c) {
    if (length_ < kCapacity) chars_[length_++] = static_cast<char>(c);
  }
  constexpr void Insert(std::size_t at, std::uint8_t c) {
    if (length_ >= kCapacity || at > length_) return;
    for (std::size_t i = length_; i > at; --i) chars_[i] = chars_[i - 1];
    chars_[at] = static_cast<char>(c);
    ++length_;
  }
  constexpr void Erase(std::size_t at) {
    if (at >= length_) return;
    for (std::size_t i = at; i + 1 < length_; ++i) chars_[i] = chars_[i + 1];
    --length_;
  }
  constexpr void Set(std::size_t at, std::uint8_t c) {
    if (at < length_) chars_[at] = static_cast<char>(c);
  }

  friend constexpr bool operator==(const ShortString& a, const ShortString& b) {
    return a.view() == b.view();
  }

 private:
  std::size_t length_ = 0;
  std::array<char, kCapacity> chars_{};
};
