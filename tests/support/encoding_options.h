#pragma once

#include "host/join_options.h"

namespace weftline {

// Join options whose encoding choices are these, every other option at its default: the
// fixture of the tables that check how the window, the settings and the command line carry the
// choices.
inline JoinOptions EncodingOptions(ReadEncoding mode, const char* read, const char* fallback,
                                   const char* write) {
  JoinOptions o;
  o.read_mode = mode;
  o.read_encoding = read;
  o.fallback_encoding = fallback;
  o.write_encoding = write;
  return o;
}

}  // namespace weftline
