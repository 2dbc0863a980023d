#pragma once

#include <stdexcept>
#include <string>

namespace weftline {

// A failure that carries the text an error report shows as its description.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& description) : std::runtime_error(description) {}
};

// A failure of a system call: the description is the system's text for `error`
// (e.g. "No such file or directory").
Failure SystemFailure(int error);

}  // namespace weftline
