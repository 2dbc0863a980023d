#include "common/failure.h"

#include <cstring>

namespace weftline {

Failure SystemFailure(int error) { return Failure(std::strerror(error)); }

}  // namespace weftline
