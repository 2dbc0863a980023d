#include "engine/line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "common/codepage.h"
#include "common/failure.h"
#include "engine/buffer_pool.h"
#include "engine/crlf_blocks.h"
#include "engine/input_decoding.h"
#include "engine/line_end_counter.h"
#include "engine/line_writer.h"

namespace weftline {

LineReader::LineReader() = default;
LineReader::LineReader(LineReader&&) noexcept = default;
LineReader& LineReader::operator=(LineReader&&) noexcept = default;
LineReader::~LineReader() { SpareBuffers<MappedVector<char>>::Keep(std::move(storage_)); }

LineReader LineReader::Open(const std::string& path, LineCut cut, std::size_t buffer_size,
                            std::uint64_t least_size, bool decompress) {
  struct stat opened {};
  FileHandle file = OpenInput(path, opened);
  // A file that one read takes whole gains nothing from read-ahead advice but a system call.
  if (opened.st_size > static_cast<off_t>(buffer_size))
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  LineReader reader =
      FromSource(OpenInputSource(std::move(file), opened, decompress), opened, cut, buffer_size);
  reader.least_size_ = least_size;
  return reader;
}

LineReader LineReader::FromSource(std::unique_ptr<ByteSource> source, const struct stat& opened,
                                  LineCut cut, std::size_t buffer_size) {
  LineReader reader;
  reader.cut_ = cut;
  reader.opened_ = opened;
  reader.source_ = std::move(source);
  if (buffer_size == kFileBufferSize) reader.storage_ = SpareBuffers<MappedVector<char>>::Take();
  reader.storage_.resize(std::max<std::size_t>(buffer_size, 16));
  reader.data_ = reader.storage_.data();
  reader.mark_unread_ = cut == LineCut::kDecoded;
  if (cut == LineCut::kCrLf) {
    reader.repair_utf8_ = true;
    while (reader.end_ < kUtf8Mark.size() && reader.Fill()) {
    }
    if (std::string_view(reader.data_, reader.end_).starts_with(kUtf8Mark))
      reader.begin_ = kUtf8Mark.size();
  }
  return reader;
}

LineReader LineReader::Over(std::string_view text, LineCut cut) {
  static char nothing = 0;
  LineReader reader;
  reader.cut_ = cut;
  reader.data_ = text.empty() ? &nothing : const_cast<char*>(text.data());
  reader.end_ = text.size();
  reader.eof_ = true;
  reader.buffer_has_cr_ = !text.empty() && std::memchr(text.data(), '\r', text.size()) != nullptr;
  return reader;
}

std::size_t LineReader::ReadSource(char* data, std::size_t size) {
  const std::size_t n = source_->Read(data, size);
  source_read_ += n;
  return n;
}

bool LineReader::EndReached() {
  eof_ = true;
  if (source_read_ < least_size_) throw Failure(FailureKind::kChangedWhileJoined);
  return false;
}

bool LineReader::Fill() {
  if (eof_) return false;
  if (failed_) std::rethrow_exception(std::exchange(failed_, nullptr));
  // The bytes handed out make room when little is left after the others. Kept otherwise, the
  // lines passed over in a small file are still at hand when the read that finds its end
  // returns.
  if (begin_ > 0 && (decoded() || storage_.size() - end_ < storage_.size() / 2)) {
    std::memmove(data_, data_ + begin_, end_ - begin_);
    buffer_offset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  if (decoder_) return FillConverted();
  if (decoding_) return FillDecoded();
  // A line longer than the buffer makes it grow; it never shrinks for the rest of the file.
  if (end_ == storage_.size()) Reserve(storage_.size());
  const std::size_t n = ReadSource(data_ + end_, storage_.size() - end_);
  if (n == 0) return EndReached();
  end_ += n;
  if (mark_unread_) {
    mark_unread_ = false;
    if (StartDecodingByMark()) return decoder_ ? FillConverted() : FillDecoded();
  }
  NoteCrsAdded(n);
  return true;
}

void LineReader::NoteCrsAdded(std::size_t added) {
  const std::size_t before = end_ - added;
  if (before - begin_ <= added) {
    buffer_has_cr_ = std::memchr(data_ + begin_, '\r', end_ - begin_) != nullptr;
  } else if (!buffer_has_cr_) {
    // A CR seen before may have been handed out since: true stays true, which costs the fast
    // search only.
    buffer_has_cr_ = std::memchr(data_ + before, '\r', added) != nullptr;
  }
}

void LineReader::Reserve(std::size_t more) {
  if (storage_.size() - end_ >= more) return;
  storage_.resize(end_ + std::max(more, storage_.size()));
  data_ = storage_.data();
}

bool LineReader::StartDecodingByMark() {
  // A mark takes 4 bytes at most; the first read stops short of them only near the end.
  while (end_ < 4) {
    std::size_t n = 0;
    try {
      n = ReadSource(data_ + end_, storage_.size() - end_);
    } catch (...) {
      // The text read before the failure is given first.
      failed_ = std::current_exception();
      break;
    }
    if (n == 0) break;
    end_ += n;
  }
  if (rule_) {
    StartConverting();
    return true;
  }
  decoding_ = UnicodeMarkOf({data_, end_});
  if (!decoding_) return false;
  // What was read goes to the undecoded bytes, without the mark.
  raw_.assign(data_ + decoding_->size, end_ - decoding_->size);
  raw_kept_ = raw_.size();
  raw_.resize(std::max(raw_kept_ + 4, kFileBufferSize));
  end_ = 0;
  return true;
}

bool LineReader::FillDecoded() {
  for (;;) {
    const std::size_t n = ReadSource(raw_.data() + raw_kept_, raw_.size() - raw_kept_);
    const std::size_t have = raw_kept_ + n;
    // At the end, a cut unit is decoded as it is, so that no byte is lost.
    const std::size_t whole = n == 0 ? have : WholeUnits(raw_.data(), have, *decoding_);
    if (whole == 0) {
      raw_kept_ = have;
      if (n == 0) return EndReached();
      continue;
    }
    const std::string text = DecodeUnits({raw_.data(), whole}, *decoding_);
    Reserve(text.size());
    std::memcpy(data_ + end_, text.data(), text.size());
    end_ += text.size();
    std::memmove(raw_.data(), raw_.data() + whole, have - whole);
    raw_kept_ = have - whole;
    NoteCrsAdded(text.size());
    return true;
  }
}

void LineReader::StartConverting() {
  // What was read goes to the undecoded bytes, with as much more as detection looks at.
  std::size_t have = end_;
  raw_.resize(std::max({have, std::min(storage_.size(), kFileBufferSize), kDetectionSampleSize}));
  std::memcpy(raw_.data(), data_, have);
  end_ = 0;
  bool whole = false;
  while (rule_->mode == ReadEncoding::kDetect && have < kDetectionSampleSize && !failed_) {
    std::size_t n = 0;
    try {
      n = ReadSource(raw_.data() + have, kDetectionSampleSize - have);
    } catch (...) {
      // The text read before the failure is given first.
      failed_ = std::current_exception();
      break;
    }
    if (n == 0) {
      whole = true;
      break;
    }
    have += n;
  }
  reading_ = ChooseReading({raw_.data(), have}, whole, *rule_);
  decoder_.emplace(*reading_.encoding);
  // The mark is no part of the text.
  raw_begin_ = reading_.mark_size;
  raw_kept_ = have;
  raw_read_size_ = std::min(storage_.size(), kFileBufferSize);
}

bool LineReader::FillConverted() {
  for (;;) {
    bool last = false;
    if (raw_begin_ == raw_kept_) {
      // The first bytes, kept for detection, are decoded; from now on the reads are the
      // buffer's size, as for a file read as it is.
      if (raw_.size() > raw_read_size_) {
        raw_.resize(raw_read_size_);
        raw_.shrink_to_fit();
      }
      raw_begin_ = 0;
      raw_kept_ = ReadSource(raw_.data(), raw_.size());
      last = raw_kept_ == 0;
    }
    // As much as the room left in the buffer holds once decoded: a byte gives at most three of
    // UTF-8 (U+FFFD, or a character such as the euro sign), so that the buffer grows only for a
    // line longer than it.
    const std::size_t room = (storage_.size() - end_) / 3;
    const std::size_t take = std::min(raw_kept_ - raw_begin_, std::max<std::size_t>(room, 16));
    converted_.clear();
    decoder_->Decode({raw_.data() + raw_begin_, take}, converted_, last);
    raw_begin_ += take;
    if (!converted_.empty()) {
      Reserve(converted_.size());
      std::memcpy(data_ + end_, converted_.data(), converted_.size());
      end_ += converted_.size();
      NoteCrsAdded(converted_.size());
      return true;
    }
    if (last) return EndReached();
  }
}

std::string_view LineReader::ReadLineAnyEnd() {
  bool ends_line = false;
  return ReadLineOrPiece(false, ends_line);
}

std::string_view LineReader::ReadLinePiece(bool& ends_line) {
  return ReadLineOrPiece(true, ends_line);
}

std::string_view LineReader::ReadLineOrPiece(bool pieces, bool& ends_line) {
  any_line_ = true;
  for (;;) {
    const std::size_t from = begin_ + scanned_;
    const LineBreak found = FindLineBreak(data_ + from, end_ - from, eof_, buffer_has_cr_);
    ends_line = found.terminator > 0 || eof_;
    if (found.terminator > 0) {
      const std::string_view line(data_ + begin_, scanned_ + found.content);
      MarkLineEnd(data_[from + found.content], found.terminator);
      begin_ = from + found.content + found.terminator;
      scanned_ = 0;
      return line;
    }
    if (eof_) {
      const std::string_view line(data_ + begin_, end_ - begin_);
      MarkLineEnd(0, 0);
      begin_ = end_;
      scanned_ = 0;
      return line;
    }
    // The line goes on past the bytes read: read more, without scanning twice. When pieces
    // are wanted, once the line fills half the buffer what is known to be its text goes out (a
    // CR at the end waits for the byte after it), so the buffer never grows for it; a shorter
    // line is read on, and given whole.
    scanned_ += found.content;
    if (pieces && end_ - begin_ >= storage_.size() / 2 && scanned_ > 0) {
      const std::string_view piece(data_ + begin_, scanned_);
      begin_ += scanned_;
      scanned_ = 0;
      return piece;
    }
    Fill();
  }
}

std::optional<std::string_view> LineReader::NextAnyEnd() {
  if (done_) return std::nullopt;
  if (cut_ == LineCut::kCrLf) return NextCrLfLine();
  if (AtEnd()) {
    // An empty text is one empty line.
    done_ = true;
    if (any_line_) return std::nullopt;
    any_line_ = true;
    return std::string_view();
  }
  return ReadLineAnyEnd();
}

std::optional<std::string_view> LineReader::NextCrLfLine() {
  for (;;) {
    const char* const start = data_ + begin_;
    const char* const end = data_ + end_;
    const char* cr = start + scanned_;
    while ((cr = static_cast<const char*>(std::memchr(cr, '\r', end - cr))) != nullptr &&
           cr + 1 < end && cr[1] != '\n')
      ++cr;
    std::string_view line;
    if (cr != nullptr && cr + 1 < end) {
      line = {start, static_cast<std::size_t>(cr - start)};
      begin_ += line.size() + 2;
    } else if (eof_) {
      // After the last CR LF comes one more line, empty when the text ends with CR LF.
      line = {start, static_cast<std::size_t>(end - start)};
      begin_ = end_;
      done_ = true;
    } else {
      // A CR as the last byte read is looked at again with the byte after it.
      scanned_ = static_cast<std::size_t>((cr != nullptr ? cr : end) - start);
      Fill();
      continue;
    }
    scanned_ = 0;
    any_line_ = true;
    if (!repair_utf8_ || IsValidUtf8(line)) return line;
    // Invalid parts never reach a CR or LF, so replacing them line by line gives what
    // replacing them in the whole text gives.
    replaced_ = ReplaceInvalidUtf8(line);
    return std::string_view(replaced_);
  }
}

std::size_t LineReader::CountLines() {
  if (cut_ == LineCut::kDecoded) {
    // The first read tells the mark; a decoded file is counted as its lines are cut.
    AtEnd();
    if (decoded()) {
      std::size_t lines = 0;
      while (Next()) ++lines;
      return lines;
    }
  }
  // The other cuts count the ends among the bytes as they are: a mark holds none.
  LineEndCounter counter;
  counter.Add(data_ + begin_, end_ - begin_);
  if (!eof_) {
    while (const std::size_t n = ReadSource(data_, storage_.size())) counter.Add(data_, n);
  }
  begin_ = end_ = 0;
  eof_ = done_ = true;
  return cut_ == LineCut::kCrLf ? counter.CrLfLines() : counter.StreamLines();
}

std::string_view LineReader::PeekLineEnd() const {
  const std::size_t from = begin_ + scanned_;
  const LineBreak found = FindLineBreak(data_ + from, end_ - from, eof_, buffer_has_cr_);
  return TerminatorText(data_[from + found.content], found.terminator);
}

long LineReader::CopyLfLines(long max_lines, LineWriter& out) {
  if (buffer_has_cr_ || scanned_ != 0 || !out.plain()) return 0;
  const std::string_view end =
      out.line_end() == LineEnd::kKeep ? TerminatorText('\n', 1) : out.LineEndText();
  long copied = 0;
  while (copied < max_lines) {
    const char* const from = data_ + begin_;
    const auto* lf = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
    if (lf == nullptr) break;
    const auto size = static_cast<std::size_t>(lf - from);
    if (!out.AppendLineIfRoom({from, size}, end)) break;
    begin_ += size + 1;
    ++copied;
  }
  if (copied > 0) MarkLineEnd('\n', 1);
  return copied;
}

long LineReader::PassCrLfLines(long max_lines, const std::function<void()>& before_read,
                               bool any_end) {
  if (begin_ >= end_ && !Fill()) return 0;
  if (decoded() || offset_file() < 0) return 0;
  // Bytes passed over since the reader last gave a line start a new run.
  if (buffer_offset_ + begin_ != passed_to_) passed_from_ = passed_to_ = buffer_offset_ + begin_;
  long passed = 0;
  // [begin_, at) is the start of the line being passed, without a terminator.
  std::size_t at = begin_;
  while (passed < max_lines) {
    const char* const text = data_;
    const BlockPass blocks = any_end ? PassLineBlocks(text, at, end_, max_lines - passed)
                                     : PassCrLfBlocks(text, at, end_, max_lines - passed);
    if (blocks.lines > 0) {
      passed += blocks.lines;
      begin_ = blocks.line_end;
      // No CR waits before `at`: an LF there ends a line alone.
      const bool crlf = text[begin_ - 1] == '\n' && begin_ - 1 > at && text[begin_ - 2] == '\r';
      MarkLineEnd(crlf ? '\r' : text[begin_ - 1], crlf ? 2 : 1);
    }
    at = blocks.resume_at;
    const char* const found = FindCrOrLf(text + at, end_ - at);
    // LF alone, or CR alone with the byte after it read.
    const bool alone = found && (*found == '\n' || (found + 1 < text + end_ && found[1] != '\n'));
    if (alone) {
      if (!any_end) break;
      begin_ = at = static_cast<std::size_t>(found - text) + 1;
      MarkLineEnd(*found, 1);
      ++passed;
      continue;
    }
    if (found && found + 1 < text + end_) {
      begin_ = at = static_cast<std::size_t>(found - text) + 2;
      MarkLineEnd('\r', 2);
      ++passed;
      continue;
    }
    // The line goes on past what was read, or ends in a CR that what follows decides. Its
    // start is passed over, all but the last byte, so that a long line never grows the
    // buffer and its end is read with what follows.
    if (end_ - begin_ > 1) begin_ = end_ - 1;
    passed_to_ = buffer_offset_ + begin_;
    if (passed_to_ > passed_from_) before_read();
    if (!Fill()) break;  // the last line has no terminator, or ends in CR alone
    at = begin_;
  }
  passed_to_ = buffer_offset_ + begin_;
  return passed;
}

LineReader::PassedBytes LineReader::TakePassed() {
  PassedBytes passed;
  passed.offset = passed_from_;
  passed.size = static_cast<std::size_t>(passed_to_ - passed_from_);
  if (passed_from_ >= buffer_offset_) passed.at_hand = data_ + (passed_from_ - buffer_offset_);
  passed_from_ = passed_to_;
  return passed;
}

}  // namespace weftline
