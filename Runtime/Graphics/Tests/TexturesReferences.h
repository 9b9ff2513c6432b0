#pragma once
// Where the texture tests' reference frames are kept.
#include <string>

// The path of the named reference frame in the references folder.
inline std::string TexturesReference(const std::string& name)
{
    std::string path = ZELKO_TEXTURES_REFERENCES_FOLDER;
    path += '/';
    path += name;
    return path;
}
