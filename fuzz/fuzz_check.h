#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// Every fuzz target defines this entry point; libFuzzer calls it with generated inputs, the
// replay program with the files of a corpus.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace weftline::fuzz {

// Reports a property that did not hold and stops the run, so the fuzzer keeps the input as a
// reproducer and the replay fails.
[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace weftline::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? void(0) : ::weftline::fuzz::Fail(#condition, __FILE__, __LINE__))
