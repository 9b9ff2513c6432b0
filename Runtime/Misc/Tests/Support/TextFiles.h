#pragma once
// Writing and reading the text files a test lays out in its temporary folder.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Writes the text as the whole file at the path, its folders made as needed.
inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The whole file at the path, byte for byte (empty when it cannot be read).
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
