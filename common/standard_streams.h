#pragma once

namespace weftline {

// Opens /dev/null on each of standard input, output and error that the program was started
// without. A program started with one of them closed would otherwise hand that number to the
// first file it opens, and its messages would land in that file.
void OpenClosedStandardStreams();

}  // namespace weftline
