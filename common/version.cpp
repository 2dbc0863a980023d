#include "common/version.h"

#include "weftline_config.h"

namespace weftline {

std::string VersionText(std::string_view program) {
  std::string text(program);
  text += ' ';
  text += config::kVersion;
  text +=
      "\n"
      "Copyright (C) 2026 The Weftline developers.\n"
      "License MIT: <https://opensource.org/licenses/MIT>.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n";
  return text;
}

}  // namespace weftline
