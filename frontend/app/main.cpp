/*
 * Passes the command line to runFrontendServer, without a signal callback, and returns its exit
 * code.
 */
#include "app/frontend_main.h"

int main(int argc, char** argv)
{
    return runFrontendServer(argc, argv);
}
