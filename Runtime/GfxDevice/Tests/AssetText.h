#pragma once
// Reading the game's source files from tests that draw with the data's own shaders.
#include <fstream>
#include <sstream>
#include <string>

#ifndef ZELKO_ASSETS_FOLDER
#error "AssetText.h needs the program's ZELKO_ASSETS_FOLDER definition"
#endif

// The bytes of a file below the assets folder, by its relative path; empty when it cannot be read
// (the caller's expectation on the text then names the file).
inline std::string ReadAssetText(const char* relative)
{
    // Appended in steps: GCC's bounds warning misreads the one-expression form.
    std::string path = ZELKO_ASSETS_FOLDER;
    path += '/';
    path += relative;
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
