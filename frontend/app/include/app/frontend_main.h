#pragma once

#include <functional>

// The whole of frontend_server, from its command line to its exit code.
// signalTaken is called on the thread that takes the operator's signals with
// each signal it takes, before it acts on it: a seam for tests that hold that
// thread as a loaded machine can.
int runFrontendServer(int argc, char** argv, std::function<void(int signal)> signalTaken = nullptr);
