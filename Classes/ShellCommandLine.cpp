/*
 * Checks the player's arguments against one table of options and prints the usage from that same
 * table. CheckShellCommandLine walks the arguments from the first after the program name, finds
 * each option with FindOption and steps over the values its ValueKind allows; at the first misfit
 * Refuse prints the reason and the usage. The help and version questions scan the arguments on
 * their own and have to be asked before the check, which refuses "-h" and "--version" as unknown.
 */
#include "Classes/ShellCommandLine.h"
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
// How many of the arguments after an option belong to it. CheckShellCommandLine uses this only to
// find where the next option has to stand; it never looks into a value.
enum ValueKind
{
    kNoValue,
    kOneValue,
    kOptionalValue,  // a boot option: a value when the next argument is not an option
    kValueList,      // values up to the next option
};

struct ShellOption
{
    // Without the dash. FindOption ignores case, so two names must differ in more than that.
    const char* name;
    ValueKind values;
    // The usage line's argument and text; null for the engine's own options left out of it.
    const char* argument;
    // A row with a usage needs a non-null argument as well, empty when the option takes none,
    // because PrintUsage reads its first character.
    const char* usage;
};

// The usage lists the options in this order. A row here makes an option pass the check and, with a
// usage text, appear in the help; acting on it is up to the code that reads the option.
const ShellOption kOptions[] = {
    {"frame-count", kOneValue, "N",
     "stop after N display-link frames; the start draws two frames before them, so a run draws N + 2 frames and its "
     "state-hash file holds N + 2 lines"},
    {"input-events", kOneValue, "FILE", "play the life-cycle and input events of that file (refused when it can't be read)"},
    {"scene", kOneValue, "NAME", "load that scene of the build once the first one is in"},
    {"state-hash", kOneValue, "FILE",
     "write one line a frame: \"<frame> <seconds> <scene> <hash>\", the hash of the transforms, the match and each particle system's "
     "live particles"},
    {"random-seed", kOneValue, "N", "start the scripts' random numbers and the particles' automatic seeds from N instead of the clock"},
    {"draw-trace", kOneValue, "FILE",
     "write one line per draw the device issues: \"<frame> <primitive> <count> <index bytes> <instances> <x>,<y>,<w>,<h> <scissor> "
     "<shader>\", viewport and scissor (or off) bottom-left, the frames numbered as the captures are"},
    {"play-trace", kNoValue, "", "print the play's lines: scenes loaded, the match, goals, outcomes, ball hits heard, errors and warnings"},
    {"light-trace", kNoValue, "", "print a line a frame for each enabled light: the colour its render record holds"},
    {"animation-trace", kNoValue, "", "print a line a frame for each transform an Animation component wrote: its local position, rotation and path"},
    {"no-frame-pacing", kNoValue, "", "run the frames as fast as they go instead of at the frame rate"},
    {"nographics", kNoValue, "", "use the null graphics device"},
    {"window", kNoValue, "", "open an SDL window and run in real time"},
    {"metal", kNoValue, "", "try the Metal device first (the Metal-shaped layer draws into memory; refused with -window)"},
    {"screen-width", kOneValue, "N", "the headless screen's width in pixels (1334)"},
    {"screen-height", kOneValue, "N", "the headless screen's height in pixels (750)"},
    {"screen-scale", kOneValue, "X", "pixels per point (2)"},
    {"screen-dpi", kOneValue, "X", "the screen's dots per inch (326)"},
    {"capture-frames", kOneValue, "DIR",
     "write each presented frame as DIR/frame-NNNNN.png, NNNNN its frame number (the folder is made; refused with -nographics); "
     "a window then runs on the headless clock, so that its frames are the headless ones"},
    {"capture-frame-list", kOneValue, "N[,N...]", "with -capture-frames: write only those frames"},
    {"draw-captured-only", kNoValue, "",
     "headless, with -capture-frame-list: draw only the listed frames; the others run without their cameras, displays and present"},
    {"quit-after-outcome", kOneValue, "SECONDS", "end the run SECONDS after the level's outcome is decided (won or lost)"},
    {"verbose", kNoValue, "", "also log the graphics driver's extension list"},
    {"quiet", kNoValue, "", "print only warnings and errors"},
    {"version", kNoValue, "", "print the player's version and stop (also --version)"},
    {"force-clamped", kNoValue, nullptr, nullptr},
    {"audio-record", kOneValue, "FILE", "write the final audio mix to FILE as a 32-bit float WAV (refused when FILE can't be written)"},
    {"audio-output", kOneValue, "silent|device",
     "mix on the silent output (the headless default) or the machine's audio device (the -window default)"},
    // The engine's run modes and log settings.
    {"batchmode", kNoValue, nullptr, nullptr},
    {"automated", kNoValue, nullptr, nullptr},
    {"runTests", kNoValue, nullptr, nullptr},
    {"runEditorTests", kNoValue, nullptr, nullptr},
    {"stackTraceLogType", kOneValue, nullptr, nullptr},
    {"forceFullStacktrace", kValueList, nullptr, nullptr},
    // Boot options the engine reads, which the command line may set over "Data/boot.config".
    {"wait-for-native-debugger", kOptionalValue, nullptr, nullptr},
    {"wait-for-managed-debugger", kOptionalValue, nullptr, nullptr},
    {"force-gfx-direct", kOptionalValue, nullptr, nullptr},
    {"force-gfx-st", kOptionalValue, nullptr, nullptr},
    {"force-gfx-mt", kOptionalValue, nullptr, nullptr},
    {"gfx-disable-mt-rendering", kOptionalValue, nullptr, nullptr},
};

// As the command-line reader has it: an empty argument or a dash followed by anything but a digit
// or the end is no value.
bool IsOptionLike(const char* argument)
{
    // So "-5" and a lone "-" can be values, while "-quiet" and also "-.5" can't. The test of
    // argument[1] against 0 comes before the digit test to let the lone dash through.
    return argument[0] == 0 || (argument[0] == '-' && argument[1] != 0 && !(argument[1] >= '0' && argument[1] <= '9'));
}

const ShellOption* FindOption(const char* argument)
{
    // Turns away plain words, empty arguments and two dashes; the comparison below can then start
    // right after the dash. A lone "-" gets past this line but matches no name.
    if (argument[0] != '-' || argument[1] == '-')
        return nullptr;
    // The result points into the table, so the same option always gives the same address, which
    // the check for repeats relies on.
    for (const ShellOption& option : kOptions)
        if (StrICmp(argument + 1, option.name) == 0)
            return &option;
    return nullptr;
}

// Declared ahead because PrintShellUsage and PrintShellHelp call it before its definition further
// down; both unnamed namespaces of this file are one and the same.
void PrintUsage(FILE* stream);

// Returns false in every case, so that the check can print and fail in a single return statement.
bool Refuse(const char* argument, const char* reason)
{
    PrintfConsole("'%s' is refused: %s\n", argument, reason);
    PrintShellUsage();
    return false;
}

bool AnyArgumentIs(int argc, const char* const* argv, std::initializer_list<const char*> names)
{
    // Starts at 1 to pass over the program's name. The comparison is exact, unlike FindOption's,
    // and an argument standing in a value's place counts too.
    for (int i = 1; i < argc; ++i)
        for (const char* name : names)
            if (strcmp(argv[i], name) == 0)
                return true;
    return false;
}
}

// None of these names is in kOptions, so CheckShellCommandLine would refuse them: ask this first.
bool ShellHelpAsked(int argc, const char* const* argv)
{
    return AnyArgumentIs(argc, argv, {"-h", "-help", "--help", "-?"});
}

// "-version" is in the table and passes the check; "--version" is not and would be refused there.
bool ShellVersionAsked(int argc, const char* const* argv)
{
    return AnyArgumentIs(argc, argv, {"-version", "--version"});
}

bool CheckShellCommandLine(int argc, const char* const* argv)
{
    std::vector<const ShellOption*> given;
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        const ShellOption* option = FindOption(argument);
        if (option == nullptr)
        {
            // A plain word gets here when no option before it took it as a value, such as the "12"
            // of "-quiet 12" or the "6" of "-frame-count 5 6".
            if (argument[0] != '-')
                return Refuse(argument, "not an option (the player's options begin with one dash)");
            return Refuse(argument, "not an option of the player");
        }
        // Rows are compared by address, so "-Quiet" after "-quiet" is a repeat although the
        // spelling differs.
        for (const ShellOption* earlier : given)
            if (earlier == option)
                return Refuse(argument, "the option is given twice (each option is given once)");
        given.push_back(option);
        // Leaves i on the option's last value, so that the loop's own ++i reaches the next option:
        // in "-frame-count 20 -quiet" i goes from 1 to 2 here and to 3 there.
        switch (option->values)
        {
            case kNoValue:
                break;
            case kOneValue:
            case kOptionalValue:
                // A missing value is left to the option's own reader, which names it.
                if (i + 1 < argc && !IsOptionLike(argv[i + 1]))
                    ++i;
                break;
            case kValueList:
                // The list may be empty; it ends at the next option, at an empty argument or at
                // the end of the command line.
                while (i + 1 < argc && !IsOptionLike(argv[i + 1]))
                    ++i;
                break;
        }
    }
    return true;
}

void PrintShellUsage()
{
    PrintUsage(nullptr);
}

void PrintShellHelp()
{
    PrintUsage(stdout);
}

namespace
{
// To the console when no stream is given (a refusal: the reason and the usage stay together),
// else to that stream.
void PrintUsage(FILE* stream)
{
    // Whole texts are passed as "%s" values and not as the format, so a percent sign in them would
    // be printed as it stands.
    auto print = [stream](const char* format, auto... values) {
        if (stream == nullptr)
            PrintfConsole(format, values...);
        else
            fprintf(stream, format, values...);
    };
    print("%s", "Usage: ZelkoPlayer [options], each option once:\n");
    for (const ShellOption& option : kOptions)
    {
        if (option.usage == nullptr)
            continue;
        char head[48];
        // snprintf cuts a head that is too long for the buffer. Below, a head shorter than 20
        // characters is padded to line up the texts, and a longer one, such as the 28 of
        // "-capture-frame-list N[,N...]", just pushes its text to the right.
        snprintf(head, sizeof(head), "-%s%s%s", option.name, option.argument[0] != 0 ? " " : "", option.argument);
        print("  %-20s %s\n", head, option.usage);
    }
    print("%s",
        "Headless (the default) the frames run on a virtual clock and life-cycle events and input come only from\n"
        "-input-events; two headless runs with the same data, input file and seed write the same state hashes.\n"
        "-h, -help, --help and -? print this usage; --version prints the version.\n"
        "Exit codes: 0 a finished run, 1 damaged or missing data, 2 a refused option.\n");
    // The stream may hold the text in its buffer; the flush hands it over before the caller goes
    // on.
    if (stream != nullptr)
        fflush(stream);
}
}
