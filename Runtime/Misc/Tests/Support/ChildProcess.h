#pragma once
#include <string>
#include <vector>

// Programs that tests start, each with the user's folders of its own: HOME and the XDG data,
// config, cache and state folders all inside a folder the test owns, so no test run reads or
// writes the real user's saved game, settings or caches. Children run without the sanitizer's
// leak check at exit (see ChildProcess.cpp). Any thread.
struct ChildRun
{
    int exitCode = -1; // -1 when the program did not exit by itself
    std::string output; // standard output and standard error, interleaved
};

// The shell assignments ("HOME='<home>' XDG_DATA_HOME='<home>/data' ...") that give a command the
// user's folders under home; home is made when missing.
std::string OwnUserFolders(const std::string& home);

// Runs the shell command from the folder with the user's folders under home and no input.
ChildRun RunWithOwnUserFolders(const std::string& folder, const std::string& home, const std::string& command);

// This process's environment with the user's folders under home, as "NAME=value" entries, for a
// program started with execve (made before fork); home is made when missing.
std::vector<std::string> EnvironmentWithOwnUserFolders(const std::string& home);
