#pragma once

namespace weftline {

// Ends the program by `signal` with its default action, so that the shell or script that
// started it sees it as interrupted.
[[noreturn]] void EndBySignal(int signal);

}  // namespace weftline
