#pragma once

// The player's command line as a whole: every argument is one of the player's options (a dash and
// its name, in any case) or a value of the option before it, and each option is given once. The
// values themselves are checked where the options are read (ReadShellOptions). Main thread, at
// start-up.

// True when an argument asks for the usage ("-h", "-help", "--help" or "-?"), whatever else is given.
bool ShellHelpAsked(int argc, const char* const* argv);
// True when an argument asks for the version ("-version" or "--version").
bool ShellVersionAsked(int argc, const char* const* argv);
// False, with the refused argument and the usage printed, when an argument is no option of the
// player (a word without its dash, two dashes, an unknown name) or an option is given twice.
bool CheckShellCommandLine(int argc, const char* const* argv);
// The options with what each takes, one a line, then the run's rules and exit codes, to the console
// (beside a refusal's reason).
void PrintShellUsage();
// The same usage on the standard output, as an answer to a request for it.
void PrintShellHelp();
