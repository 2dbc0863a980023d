/*
 * Turns a join's options into reading rules: which encoding unmarked files take, which one the
 * output takes, and, for each file, whether its mark, a named encoding or detection on a sample
 * decides. ChooseReading makes that choice, and ReadingFor reports it for the preview, or only a
 * UTF-16 or UTF-32 mark's answer when nothing is converted.
 */
#include "engine/text_reading.h"

#include "common/codepage.h"
#include "engine/text_conversion.h"
#include "engine/text_marks.h"

namespace weftline {
namespace {

const Encoding& Utf8() {
  // Looked up on the first call only and kept for every later one.
  static const Encoding* const utf8 = FindEncoding("UTF-8");
  return *utf8;
}

// `name` as FindEncoding finds it, else UTF-8: a name the check of a request would refuse.
const Encoding* KnownOrUtf8(std::string_view name) {
  const Encoding* found = FindEncoding(name);
  return found ? found : &Utf8();
}

}  // namespace

bool ConvertsText(const JoinOptions& options) {
  // Only files read as they are with Automatic output leave the text unconverted.
  return options.read_mode != ReadEncoding::kAsTheyAre || !options.write_encoding.empty();
}

UnmarkedReading UnmarkedReadingOf(const JoinOptions& options) {
  UnmarkedReading rule;
  rule.mode = options.read_mode;
  switch (options.read_mode) {
    case ReadEncoding::kAsTheyAre:
      rule.encoding = &Utf8();
      break;
    case ReadEncoding::kDetect:
      rule.encoding = KnownOrUtf8(options.fallback_encoding);
      break;
    case ReadEncoding::kNamed:
      rule.encoding = KnownOrUtf8(options.read_encoding);
      break;
  }
  return rule;
}

const Encoding* OutputEncodingOf(const JoinOptions& options) {
  if (options.write_encoding.empty()) return nullptr;
  return FindEncoding(options.write_encoding);
}

const Encoding* EncodingOfMark(std::string_view start, std::size_t& mark_size) {
  // UTF-16 and UTF-32 marks are tested before UTF-8's; with no mark, mark_size is set to 0 so a
  // caller never keeps an earlier size.
  if (const std::optional<UnicodeMark> mark = UnicodeMarkOf(start)) {
    mark_size = mark->size;
    if (mark->utf32) return FindEncoding(mark->big_endian ? "UTF-32BE" : "UTF-32LE");
    return FindEncoding(mark->big_endian ? "UTF-16BE" : "UTF-16LE");
  }
  if (start.starts_with(kUtf8Mark)) {
    mark_size = kUtf8Mark.size();
    return &Utf8();
  }
  mark_size = 0;
  return nullptr;
}

ChosenReading ChooseReading(std::string_view start, bool whole, const UnmarkedReading& rule) {
  ChosenReading chosen;
  // A mark overrides every rule, even kNamed: a file opening with the UTF-16 LE mark is read as
  // UTF-16LE whatever encoding is named.
  if ((chosen.encoding = EncodingOfMark(start, chosen.mark_size))) {
    chosen.decision = EncodingDecision::kMark;
    return chosen;
  }
  switch (rule.mode) {
    case ReadEncoding::kAsTheyAre:
      chosen.encoding = &Utf8();
      chosen.decision = EncodingDecision::kAsItIs;
      break;
    case ReadEncoding::kNamed:
      chosen.encoding = rule.encoding;
      chosen.decision = EncodingDecision::kNamed;
      break;
    case ReadEncoding::kDetect: {
      const Detection found =
          DetectEncoding(start.substr(0, kDetectionSampleSize), whole, *rule.encoding);
      // Detection sees only the sample; when it finds nothing, the rule's fallback encoding is
      // used and the decision records kFallback.
      chosen.encoding = found.encoding ? found.encoding : rule.encoding;
      chosen.decision = found.encoding ? found.decision : EncodingDecision::kFallback;
      break;
    }
  }
  return chosen;
}

FileReading ReadingFor(const std::string& path, std::string_view start, bool whole,
                       const JoinOptions& options) {
  FileReading reading;
  reading.path = path;
  if (!ConvertsText(options)) {
    // As they always were: only a UTF-16 or UTF-32 mark has the file decoded.
    std::size_t mark_size = 0;
    // Testing UnicodeMarkOf first keeps a UTF-8 mark from counting here, so such a file leaves
    // encoding and decision unset, as one copied as it is.
    const Encoding* marked = UnicodeMarkOf(start) ? EncodingOfMark(start, mark_size) : nullptr;
    if (marked) {
      reading.encoding = std::string(marked->name);
      reading.decision = EncodingDecision::kMark;
    }
    return reading;
  }
  const ChosenReading chosen = ChooseReading(start, whole, UnmarkedReadingOf(options));
  reading.encoding = std::string(chosen.encoding->name);
  reading.decision = chosen.decision;
  return reading;
}

}  // namespace weftline
