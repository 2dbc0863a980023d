#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/encodings.h"
#include "host/encoding_notes.h"
#include "host/join_options.h"

// How a join takes the text of its files and what it writes it in, as its options choose: the
// one place that decides which encoding a file is read in, for the readers of both joins and
// for the preview.
namespace weftline {

// How files without a UTF-16 or UTF-32 mark are read when their text is converted.
struct UnmarkedReading {
  ReadEncoding mode = ReadEncoding::kAsTheyAre;
  // The encoding named (kNamed), or the fallback (kDetect); UTF-8 for kAsTheyAre, whose bytes
  // are taken as UTF-8 once the output is written in a chosen encoding.
  const Encoding* encoding = nullptr;
};

// True when `options` have every line decoded before it is written: any choice but "as they
// are" read and written as they always were.
bool ConvertsText(const JoinOptions& options);

// How a join with `options` reads unmarked files; only meaningful when ConvertsText. Names that
// FindEncoding does not know (which the check of a join request refuses) fall back to UTF-8.
UnmarkedReading UnmarkedReadingOf(const JoinOptions& options);

// The encoding `options` write the output in: the one chosen, or null for Automatic.
const Encoding* OutputEncodingOf(const JoinOptions& options);

// The encoding that reads the text after a UTF-8, UTF-16 or UTF-32 mark (`mark` gives its first
// bytes), and the mark's size; null when `start` has none.
const Encoding* EncodingOfMark(std::string_view start, std::size_t& mark_size);

// How a file that starts with `start` is read under `rule` (at most kDetectionSampleSize bytes
// of it; `whole` when they are the whole file): by its mark, or as `rule` says. Its encoding
// is never null.
struct ChosenReading {
  const Encoding* encoding = nullptr;
  EncodingDecision decision = EncodingDecision::kAsItIs;
  std::size_t mark_size = 0;  // bytes of a mark to leave out before decoding
};
ChosenReading ChooseReading(std::string_view start, bool whole, const UnmarkedReading& rule);

// How a file whose first bytes are `start` is read by a join with `options`, for the preview:
// its path, the encoding's name and how that was decided. Without conversion, a marked UTF-16 or
// UTF-32 file is decoded by its mark and any other is copied as it is.
FileReading ReadingFor(const std::string& path, std::string_view start, bool whole,
                       const JoinOptions& options);

}  // namespace weftline
