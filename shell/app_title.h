#pragma once

#include <QString>

namespace weftline {

// The name of the program, the window's title.
inline constexpr char kProductName[] = "Weftline";

// The application title derived from `product_name`: the last word (the last blank and all
// after it) is removed, and removed again while the result is longer than 40 characters. A
// name without a blank has no word to remove and is its own title.
QString ApplicationTitleFor(const QString& product_name);

// The user's desktop folder followed by "/" when that folder exists, otherwise the home folder
// followed by "/" (the root stays "/").
QString GetDesktopFolder();

}  // namespace weftline
