/*
 * Scrambles text with a repeating key and reverses it. ScrambleText takes each byte as a code,
 * runs Shift forward and writes each result as one UTF-8 code point; UnscrambleText decodes code
 * points back into codes, runs Shift backward and writes plain bytes. Shift wraps by 255 and
 * yields to the pump once per code.
 */
#include "folders/codec.h"

#include <vector>

#include "common/codepage.h"
#include "common/failure.h"
#include "host/pacer.h"

namespace weftline {
namespace {

// Codes run from 0 to 255; a shifted code wraps by this much, not by 256, which keeps 0 out of
// the scrambled text.
constexpr int kWrap = 255;

// Shifts each code by the key, +1 to scramble and -1 to unscramble.
std::vector<int> Shift(const std::vector<int>& codes, std::string_view key, int direction,
                       EventPump& pump) {
  if (codes.size() > kMaxCodecLength) throw Failure("Overflow");
  std::vector<int> out;
  if (codes.empty()) return out;
  // An empty text returns before this check, so only a non-empty text needs a key.
  if (key.empty()) throw Failure("Invalid procedure call or argument");
  out.reserve(codes.size());
  Pacer pacer(pump);
  std::size_t position = 0;
  for (const int c : codes) {
    pacer.MaybeYield();
    const int k = static_cast<unsigned char>(key[position]);
    position = (position + 1) % key.size();
    // Code 200 with key byte 100 gives 300, wrapped to 45; unscrambling gives 45 - 100 = -55, plus
    // 255 is 200.
    int v = c + direction * k;
    if (direction > 0 && v > kWrap) v -= kWrap;
    if (direction < 0 && v < 1) v += kWrap;
    out.push_back(v);
  }
  return out;
}

}  // namespace

std::string ScrambleText(std::string_view text, std::string_view key, EventPump& pump) {
  std::vector<int> codes;
  codes.reserve(text.size());
  for (const char ch : text) codes.push_back(static_cast<unsigned char>(ch));
  std::string out;
  for (const int v : Shift(codes, key, +1, pump)) AppendUtf8(out, static_cast<char32_t>(v));
  return out;
}

std::string UnscrambleText(std::string_view scrambled, std::string_view key, EventPump& pump) {
  std::vector<int> codes;
  codes.reserve(scrambled.size());
  while (!scrambled.empty()) {
    char32_t cp = 0;
    std::size_t n = DecodeUtf8(scrambled, cp);
    // A byte that is not UTF-8 is consumed alone and read as "?".
    if (n == 0) {
      cp = U'?';
      n = 1;
    }
    codes.push_back(cp <= 255 ? static_cast<int>(cp) : '?');
    scrambled.remove_prefix(n);
  }
  std::string out;
  out.reserve(codes.size());
  for (const int v : Shift(codes, key, -1, pump)) out.push_back(static_cast<char>(v));
  return out;
}

}  // namespace weftline
