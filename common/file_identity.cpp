/*
 * Fills FileIdentity from stat, lstat or fstat. A failing call gives nothing and its errno is not
 * read, so a missing file and a refused one look alike.
 */
#include "common/file_identity.h"

namespace weftline {

std::optional<FileIdentity> FileIdentity::OfPath(const std::string& path, bool follow_links) {
  struct stat st {};
  const int result = follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (result != 0) return std::nullopt;
  return Of(st);
}

std::optional<FileIdentity> FileIdentity::OfOpen(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return Of(st);
}

}  // namespace weftline
