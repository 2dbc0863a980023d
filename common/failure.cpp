#include "common/failure.h"

#include <cstring>

namespace weftline {

Failure SystemFailure(int error) { return Failure(std::strerror(error)); }

Failure SystemFailure(int error, const std::string& path) {
  return Failure(std::strerror(error), path);
}

}  // namespace weftline
