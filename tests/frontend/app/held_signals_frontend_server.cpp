// frontend_server whose thread that takes the operator's signals is held for a
// second after it takes a continue or a Ctrl-C, as a loaded machine can hold
// it: what it decides afterwards must still see them.

#include "app/frontend_main.h"

#include <signal.h>

#include <chrono>
#include <thread>

int main(int argc, char** argv)
{
    return runFrontendServer(argc, argv, [](int signal) {
        if (signal == SIGCONT || signal == SIGINT) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
}
