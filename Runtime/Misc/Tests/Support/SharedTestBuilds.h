#pragma once
// The folder through which the tests' builds of the game's data share the files they built (the
// test environment's ZELKO_TEST_IMAGE_CACHE): those builds make the game's sources with a scene or
// a setting changed, so each takes every other file from the first build that made it. Builds
// that test the builder's own choices name no such folder. Empty when the environment names none
// (a test run by hand builds everything itself).
#include <cstdlib>
#include <string>

inline std::string SharedTestImageFolder()
{
    const char* folder = getenv("ZELKO_TEST_IMAGE_CACHE");
    return folder != nullptr ? std::string(folder) : std::string();
}

// The same folder for a builder started as a program: the environment assignment that goes
// before its command in a shell line (empty when there is none).
inline std::string SharedTestImageAssignment()
{
    const std::string folder = SharedTestImageFolder();
    return folder.empty() ? std::string() : "ZELKO_IMAGE_CACHE='" + folder + "' ";
}
