// For test-only executables that wrap a real program's entry point: arms the
// failures named on the command line and removes those arguments, so a test
// can run the program as a subprocess and make a chosen call fail.
#pragma once

namespace gpu_host {

// Consumes every argument "--gpu-host-fail=<function>:<nth>:<status>" (see
// failCall) and compacts argv; returns false and leaves argv as it was when
// such an argument is malformed.
bool armFailuresFromArguments(int& argc, char** argv);

}  // namespace gpu_host
