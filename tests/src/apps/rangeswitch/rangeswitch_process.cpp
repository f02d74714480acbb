/*
 * Spawns the program with its two output streams sent to files, then watches it by rereading those
 * files and polling waitpid. pid_ is the shared state: it holds the child until waitForExit has
 * reaped it and is -1 afterwards, which tells the destructor whether there is still a process to
 * kill.
 */
#include "rangeswitch_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

constexpr std::chrono::milliseconds poll_step{5};

}

std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

RangeswitchProcess::RangeswitchProcess(const std::string& output_stem, const std::vector<std::string>& environment)
    : out_path_(output_stem + ".out"), err_path_(output_stem + ".err")
{
    // The given variables replace inherited ones of the same name.
    std::vector<std::string> env_strings = environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string inherited = *entry;
        // Keeps the '=' in the name, so a given PATH= does not also replace an inherited PATHX=.
        const std::string name = inherited.substr(0, inherited.find('=') + 1);
        bool replaced = false;
        for (const std::string& given : environment)
            replaced = replaced || given.compare(0, name.size(), name) == 0;
        if (!replaced)
            env_strings.push_back(inherited);
    }
    std::vector<char*> envp;
    // These pointers reach into env_strings, which must stay unchanged until posix_spawn has
    // returned.
    for (std::string& entry : env_strings)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = RANGESWITCH_BINARY;
    char* argv[] = {&program[0], nullptr};
    const int result = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        throw std::runtime_error("cannot start " + program);
}

RangeswitchProcess::~RangeswitchProcess()
{
    // The check matters: kill with -1 would signal every process the caller may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool RangeswitchProcess::waitForOutput(const std::string& text, std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Looks at least once, even with a limit of zero.
    do {
        for (const std::string& line : outputLines())
            if (line.find(text) != std::string::npos)
                return true;
        std::this_thread::sleep_for(poll_step);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Call before waitForExit has reaped the child, while pid_ still names it.
void RangeswitchProcess::interrupt() const
{
    kill(pid_, SIGINT);
}

int RangeswitchProcess::waitForExit(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        // pid_ stays set on a timeout, so the destructor kills and reaps the child.
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(poll_step);
    }
    pid_ = -1;
    // Death by signal gives 128 plus its number: an unhandled SIGINT (2) yields 130, which a test
    // expecting 0 notices.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> RangeswitchProcess::outputLines() const
{
    return readLines(out_path_);
}

std::vector<std::string> RangeswitchProcess::errorLines() const
{
    return readLines(err_path_);
}
