/*
 * Reads the open descriptor's status through fstat; a failure throws SystemFailure with errno.
 */
#include "engine/byte_source.h"

#include <cerrno>

#include "common/failure.h"

namespace weftline {

struct stat FileSource::Status() const {
  struct stat st {};
  if (::fstat(file_.get(), &st) != 0) throw SystemFailure(errno);
  return st;
}

}  // namespace weftline
