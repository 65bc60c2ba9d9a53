/*
 * Passes the arguments after the program name to RunCli, whose result is the exit status.
 */
#include <string>
#include <vector>

#include "cli_run.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return cli::RunCli(args);
}
