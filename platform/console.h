// The console the program runs in.
#pragma once

namespace platform {

// Whether standard error is an interactive terminal.
bool StderrIsTerminal();

}  // namespace platform
