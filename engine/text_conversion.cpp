#include "engine/text_conversion.h"

#include <iconv.h>
#include <uchardet.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/codepage.h"
#include "common/failure.h"

namespace weftline {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// How many bytes past the pending ones are joined to them to finish a character cut by a piece's
// end: longer than any character or shift sequence of the encodings offered (four bytes).
constexpr std::size_t kStitchBytes = 32;

// True when `s`, at least one byte, is the start of a valid UTF-8 sequence that `s` ends too
// early: a character cut by the end of a piece rather than a wrong byte.
bool IsCutUtf8(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  const std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
  if (len == 0 || b0 > 0xF4 || s.size() >= len) return false;
  // The second byte is narrowed where the lead would give overlongs, surrogates or values past
  // U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 == 0xE0) lo = 0xA0;
  if (b0 == 0xED) hi = 0x9F;
  if (b0 == 0xF0) lo = 0x90;
  if (b0 == 0xF4) hi = 0x8F;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (i == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) return false;
  }
  return true;
}

// The length of the run of ASCII bytes at the start of `data`, eight bytes at a time.
std::size_t AsciiRun(const char* data, std::size_t size) {
  std::size_t i = 0;
  while (i + 8 <= size) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    if (word & 0x8080808080808080ULL) break;
    i += 8;
  }
  while (i < size && static_cast<unsigned char>(data[i]) < 0x80) ++i;
  return i;
}

// Copies the valid UTF-8 of `data` to `out` and puts `replacement` for each byte that is not part
// of a valid character, counting them in `bad`. Returns the bytes used: all of them, unless the
// data ends in a cut character and `last` is false, which is left for the next piece. With
// `last`, a cut character at the end is one bad "character" when `cut_as_one`, else one per byte.
std::size_t CopyValidUtf8(const char* data, std::size_t size, bool last, bool cut_as_one,
                          std::string_view replacement, std::string& out, std::uint64_t& bad) {
  std::size_t i = 0;
  std::size_t run = 0;
  while (i < size) {
    i += AsciiRun(data + i, size - i);
    if (i == size) break;
    const std::string_view rest(data + i, size - i);
    char32_t cp;
    const std::size_t n = DecodeUtf8(rest, cp);
    if (n > 0) {
      i += n;
      continue;
    }
    const bool cut = IsCutUtf8(rest);
    if (cut && !last) break;
    out.append(data + run, i - run);
    out.append(replacement);
    ++bad;
    i += cut && cut_as_one ? rest.size() : 1;
    run = i;
  }
  out.append(data + run, i - run);
  return i;
}

// Opens a converter from `from` to `to`; a Failure names `shown` when the system has none.
iconv_t OpenConverter(std::string_view to, std::string_view from, std::string_view reason) {
  const iconv_t cd = iconv_open(std::string(to).c_str(), std::string(from).c_str());
  if (cd == kNoConverter) {
    const int error = errno;
    throw Failure(FailureKind::kSystem, std::error_code(error, std::generic_category()),
                  std::string(reason), {});
  }
  return cd;
}

// Makes room for at least `wanted` more bytes after `used` bytes of `out`.
void MakeRoom(std::string& out, std::size_t used, std::size_t wanted) {
  if (out.size() - used < wanted) out.resize(used + wanted);
}

// Runs iconv over `in` into `out` (its first `used` bytes are kept), growing `out` as needed.
// Returns iconv's result with errno as iconv left it; `used` and `in` move past what was done.
std::size_t RunConverter(iconv_t cd, char** in, std::size_t* in_left, std::string& out,
                         std::size_t& used) {
  for (;;) {
    // Text mostly grows by at most half when it changes encoding; more room is made if not.
    MakeRoom(out, used, (in ? *in_left + *in_left / 2 : 0) + 16);
    char* to = out.data() + used;
    std::size_t to_left = out.size() - used;
    const std::size_t result = iconv(cd, in, in_left, &to, &to_left);
    const int error = errno;
    used = static_cast<std::size_t>(to - out.data());
    if (result == static_cast<std::size_t>(-1) && error == E2BIG) {
      MakeRoom(out, used, out.size() - used + 64);
      continue;
    }
    errno = error;
    return result;
  }
}

// Decoders that hold a letter back to join it with an accent that may follow: before anything
// is put in between, the letter held must be written.
bool HoldsLetterBack(std::string_view decode_as) {
  return decode_as == "WINDOWS-1255" || decode_as == "WINDOWS-1258";
}

// The start of a character cut by the end of one piece, finished with the first bytes of the
// next: the decoder and the encoder read their text through one of these.
struct CutCharacter {
  std::string pending;  // the start of a character cut by the end of the last piece
  std::string joined;   // the pending bytes and the next piece's first, reused

  // Converts `piece` after the pending bytes with `convert(data, size, last)`, which gives the
  // bytes it used; what it leaves at the end waits for the next piece. A pending start longer
  // than any character has a first byte that is no part of one: `not_a_character` handles it.
  template <class Convert, class NotACharacter>
  void Feed(std::string_view piece, bool last, Convert&& convert, NotACharacter&& not_a_character) {
    while (!pending.empty()) {
      const std::size_t take = std::min(piece.size(), kStitchBytes);
      const bool all = take == piece.size();
      joined.assign(pending);
      joined.append(piece.substr(0, take));
      const std::size_t used = convert(joined.data(), joined.size(), last && all);
      if (used >= pending.size()) {
        piece.remove_prefix(used - pending.size());
        pending.clear();
        break;
      }
      if (all) {
        pending.assign(joined, used);
        return;
      }
      pending.erase(0, used + 1);
      not_a_character();
    }
    const std::size_t used = convert(piece.data(), piece.size(), last);
    pending.assign(piece.substr(used));
  }
};

}  // namespace

struct TextDecoder::State {
  iconv_t cd = kNoConverter;  // none when the text is UTF-8 already
  std::size_t unit = 1;       // the bytes an invalid unit spans: 2 in UTF-16, 4 in UTF-32
  bool holds_letter_back = false;
  CutCharacter cut;

  ~State() {
    if (cd != kNoConverter) iconv_close(cd);
  }

  // Decodes `data` to `out`; returns the bytes used (all unless a cut character ends them and
  // `last` is false).
  std::size_t DecodeSome(const char* data, std::size_t size, bool last, std::string& out,
                         std::uint64_t& invalid);
};

std::size_t TextDecoder::State::DecodeSome(const char* data, std::size_t size, bool last,
                                           std::string& out, std::uint64_t& invalid) {
  if (cd == kNoConverter) {
    return CopyValidUtf8(data, size, last, false, kReplacementCharacter, out, invalid);
  }
  char* in = const_cast<char*>(data);
  std::size_t in_left = size;
  std::size_t used = out.size();
  for (;;) {
    const std::size_t result = RunConverter(cd, &in, &in_left, out, used);
    if (result != static_cast<std::size_t>(-1)) break;
    const int error = errno;
    if (error == EINVAL && !last) break;
    if (error != EINVAL && error != EILSEQ) {
      out.resize(used);
      throw SystemFailure(error);
    }
    if (holds_letter_back) RunConverter(cd, nullptr, nullptr, out, used);
    // One byte (one unit in UTF-16 and UTF-32, whose units must stay aligned) cannot be read.
    const std::size_t skip = std::min(unit, in_left);
    MakeRoom(out, used, kReplacementCharacter.size());
    std::memcpy(out.data() + used, kReplacementCharacter.data(), kReplacementCharacter.size());
    used += kReplacementCharacter.size();
    in += skip;
    in_left -= skip;
    invalid += skip;
  }
  if (last) RunConverter(cd, nullptr, nullptr, out, used);
  out.resize(used);
  return size - in_left;
}

TextDecoder::TextDecoder(const Encoding& encoding)
    : encoding_(&encoding), state_(std::make_unique<State>()) {
  const std::string_view from = encoding.decode_as;
  if (from != "UTF-8") {
    state_->cd = OpenConverter("UTF-8", from,
                               "This system cannot read text as " + std::string(encoding.shown));
  }
  if (from.starts_with("UTF-16")) state_->unit = 2;
  if (from.starts_with("UTF-32")) state_->unit = 4;
  state_->holds_letter_back = HoldsLetterBack(from);
}

TextDecoder::TextDecoder(TextDecoder&&) noexcept = default;
TextDecoder& TextDecoder::operator=(TextDecoder&&) noexcept = default;
TextDecoder::~TextDecoder() = default;

void TextDecoder::Decode(std::string_view bytes, std::string& out, bool last) {
  State& state = *state_;
  state.cut.Feed(
      bytes, last,
      [&](const char* data, std::size_t size, bool at_end) {
        return state.DecodeSome(data, size, at_end, out, invalid_bytes_);
      },
      [&] {
        out.append(kReplacementCharacter);
        ++invalid_bytes_;
      });
}

struct TextEncoder::State {
  iconv_t cd = kNoConverter;   // none when the output is UTF-8
  bool escape_shifts = false;  // ESC begins a shift, so a text's own ESC cannot be written
  CutCharacter cut;

  ~State() {
    if (cd != kNoConverter) iconv_close(cd);
  }

  // Encodes `data` to `out`; returns the bytes used (all unless a cut character ends them and
  // `last` is false).
  std::size_t EncodeSome(const char* data, std::size_t size, bool last, std::string& out,
                         std::uint64_t& unwritable);
  // The same through the converter, escapes included.
  std::size_t Convert(const char* data, std::size_t size, bool last, std::string& out,
                      std::uint64_t& unwritable);
  // Appends "?" in the encoding, shifting back first where the encoding shifts.
  void WriteQuestionMark(std::string& out);
};

std::size_t TextEncoder::State::EncodeSome(const char* data, std::size_t size, bool last,
                                           std::string& out, std::uint64_t& unwritable) {
  if (cd == kNoConverter) return CopyValidUtf8(data, size, last, true, "?", out, unwritable);
  if (!escape_shifts) return Convert(data, size, last, out, unwritable);
  // Written as it is, an ESC of the text would shift the reader into another character set.
  std::size_t done = 0;
  for (;;) {
    const void* escape = std::memchr(data + done, '\x1b', size - done);
    if (escape == nullptr) return done + Convert(data + done, size - done, last, out, unwritable);
    const std::size_t before = static_cast<const char*>(escape) - (data + done);
    // A character cut by the ESC is never finished: each of its bytes is not UTF-8.
    const std::size_t used = Convert(data + done, before, false, out, unwritable);
    for (std::size_t i = used; i <= before; ++i) {
      WriteQuestionMark(out);
      ++unwritable;
    }
    done += before + 1;
  }
}

void TextEncoder::State::WriteQuestionMark(std::string& out) {
  char question[] = "?";
  char* q = question;
  std::size_t q_left = 1;
  std::size_t used = out.size();
  RunConverter(cd, &q, &q_left, out, used);
  out.resize(used);
}

std::size_t TextEncoder::State::Convert(const char* data, std::size_t size, bool last,
                                        std::string& out, std::uint64_t& unwritable) {
  char* in = const_cast<char*>(data);
  std::size_t in_left = size;
  std::size_t used = out.size();
  for (;;) {
    const std::size_t result = RunConverter(cd, &in, &in_left, out, used);
    if (result != static_cast<std::size_t>(-1)) break;
    const int error = errno;
    if (error == EINVAL && !last) break;
    if (error != EINVAL && error != EILSEQ) {
      out.resize(used);
      throw SystemFailure(error);
    }
    // A character the encoding cannot hold, a byte that is not UTF-8, or a character cut at the
    // very end: each is one "?", written through the converter so that a shifting encoding
    // shifts back first.
    char32_t cp;
    std::size_t skip = DecodeUtf8(std::string_view(in, in_left), cp);
    if (skip == 0) skip = error == EINVAL ? in_left : 1;
    out.resize(used);
    WriteQuestionMark(out);
    used = out.size();
    in += skip;
    in_left -= skip;
    ++unwritable;
  }
  out.resize(used);
  return size - in_left;
}

TextEncoder::TextEncoder(const Encoding& encoding)
    : encoding_(&encoding), state_(std::make_unique<State>()) {
  const std::string_view to = encoding.encode_as;
  if (to.empty()) {
    throw Failure("Text cannot be written as " + std::string(encoding.shown));
  }
  if (to != "UTF-8") {
    state_->cd = OpenConverter(to, "UTF-8",
                               "This system cannot write text as " + std::string(encoding.shown));
  }
  state_->escape_shifts = to.starts_with("ISO-2022");
}

TextEncoder::TextEncoder(TextEncoder&&) noexcept = default;
TextEncoder& TextEncoder::operator=(TextEncoder&&) noexcept = default;
TextEncoder::~TextEncoder() = default;

void TextEncoder::Encode(std::string_view utf8, std::string& out) {
  State& state = *state_;
  // A character cut at the end of the text waits for the next call or Finish.
  state.cut.Feed(
      utf8, false,
      [&](const char* data, std::size_t size, bool) {
        return state.EncodeSome(data, size, false, out, unwritable_);
      },
      [&] {
        state.EncodeSome("?", 1, true, out, unwritable_);
        ++unwritable_;
      });
}

void TextEncoder::Finish(std::string& out) {
  State& state = *state_;
  if (!state.cut.pending.empty()) {
    state.EncodeSome(state.cut.pending.data(), state.cut.pending.size(), true, out, unwritable_);
    state.cut.pending.clear();
  }
  if (state.cd == kNoConverter) return;
  std::size_t used = out.size();
  RunConverter(state.cd, nullptr, nullptr, out, used);
  out.resize(used);
}

namespace {

// The entry for a name the detector gives: an entry of the list by name or alias, or the entry
// read through a superset of the encoding named, since programs that say the one write the
// other. Null when none, or when it names one of the Unicode forms that are never detected.
const Encoding* EntryForDetectedName(std::string_view name) {
  struct Superset {
    std::string_view detected;
    std::string_view entry;
  };
  static constexpr Superset kSupersets[] = {
      {"ISO-8859-1", "WINDOWS-1252"}, {"UHC", "EUC-KR"},    {"TIS-620", "WINDOWS-874"},
      {"SHIFT_JIS", "SHIFT_JIS"},     {"EUC-KR", "EUC-KR"}, {"BIG5", "BIG5"},
  };
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Superset& superset : kSupersets) {
    if (upper == superset.detected) return FindEncoding(superset.entry);
  }
  const Encoding* entry = FindEncoding(name);
  if (entry == nullptr) return nullptr;
  if (entry->decode_as != "UTF-8" && entry->region == "Unicode") return nullptr;
  return entry;
}

// True when `sample` decodes in `encoding` without an invalid byte; a character cut at its end
// counts as invalid only when it is `whole`.
bool DecodesCleanly(std::string_view sample, bool whole, const Encoding& encoding) {
  TextDecoder decoder(encoding);
  std::string text;
  text.reserve(sample.size() * 2);
  decoder.Decode(sample, text, whole);
  return decoder.invalid_bytes() == 0;
}

// What the detector names `sample`'s encoding; empty when it cannot tell.
std::string DetectorsAnswer(std::string_view sample) {
  uchardet_t detector = uchardet_new();
  if (detector == nullptr) return {};
  std::string answer;
  if (uchardet_handle_data(detector, sample.data(), sample.size()) == 0) {
    uchardet_data_end(detector);
    const char* charset = uchardet_get_charset(detector);
    if (charset != nullptr) answer = charset;
  }
  uchardet_delete(detector);
  return answer;
}

}  // namespace

Detection DetectEncoding(std::string_view sample, bool whole, const Encoding& fallback) {
  const Encoding* utf8 = FindEncoding("UTF-8");
  if (DecodesCleanly(sample, whole, *utf8)) {
    // Text in ISO-2022-JP is 7-bit and so valid UTF-8 as well: only its escapes tell it apart.
    if (sample.find('\x1b') != std::string_view::npos) {
      const Encoding* detected = EntryForDetectedName(DetectorsAnswer(sample));
      if (detected != nullptr && detected->name == "ISO-2022-JP" &&
          DecodesCleanly(sample, whole, *detected)) {
        return {detected, EncodingDecision::kDetected};
      }
    }
    return {utf8, EncodingDecision::kValidUtf8};
  }
  const Encoding* detected = EntryForDetectedName(DetectorsAnswer(sample));
  if (detected != nullptr && DecodesCleanly(sample, whole, *detected)) {
    return {detected, EncodingDecision::kDetected};
  }
  return {&fallback, EncodingDecision::kFallback};
}

}  // namespace weftline
