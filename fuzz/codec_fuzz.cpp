// The settings codec: scrambling then unscrambling with the same key gives the text back, the
// scrambled form is one character from 1 to 255 per byte, and any stored text unscrambles
// without a crash. Input: a key length byte, the key, then the text.
#include <string>

#include "common/codepage.h"
#include "folders/codec.h"
#include "fuzz/fuzz_check.h"
#include "host/host.h"

namespace {

class NoEvents : public weftline::EventPump {
 public:
  void DoEvents() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input = weftline::fuzz::AsText(data, size).substr(1);
  const std::size_t key_length = data[0] % 17;
  if (key_length == 0 || input.size() < key_length) return 0;
  const std::string_view key = input.substr(0, key_length);
  const std::string_view text = input.substr(key_length);
  NoEvents pump;

  // Any text read back from a settings file: no crash, and no failure below the length limit.
  const std::string plain = weftline::UnscrambleText(text, key, pump);
  FUZZ_CHECK(plain.size() <= text.size());

  // Codes wrap by 255 within 1..255, so the NUL byte has no code of its own: the texts kept
  // this way never hold one.
  if (text.find('\0') != std::string_view::npos) return 0;
  const std::string scrambled = weftline::ScrambleText(text, key, pump);
  FUZZ_CHECK(weftline::IsValidUtf8(scrambled));
  std::size_t characters = 0;
  for (std::string_view rest = scrambled; !rest.empty(); ++characters) {
    char32_t cp = 0;
    rest.remove_prefix(weftline::DecodeUtf8(rest, cp));
    FUZZ_CHECK(cp >= 1 && cp <= 255);
  }
  FUZZ_CHECK(characters == text.size());
  FUZZ_CHECK(weftline::UnscrambleText(scrambled, key, pump) == text);
  return 0;
}
