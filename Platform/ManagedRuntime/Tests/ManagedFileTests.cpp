// The class library's whole-file write: the bytes land in the file, a second write replaces a
// longer first one, and a path that cannot be written raises the input-output error with the path
// and the system's reason, leaving what was there untouched.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStreams.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
ManagedString* Text(const std::string& text) { return NewManagedString(text.data(), text.size()); }

// The array gets one element per byte, so an empty string gives a valid array of length 0, which
// is not the same case as a null array.
ManagedArray* Bytes(const std::string& bytes)
{
    ManagedArray* array = NewManagedArray(&ManagedCore::g_Byte, int32_t(bytes.size()));
    std::memcpy(array->Elements(), bytes.data(), bytes.size());
    return array;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened also reads as an empty
// string, so an empty result does not prove that the file exists.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ManagedFile : public TemporaryFolderTest
{
};

TEST_F(ManagedFile, WriteAllBytesCreatesOrReplacesTheWholeFile)
{
    const std::string path = PathOf("shot.png");
    // The text holds a zero byte, so its length is passed; taken as a plain C string it would end
    // after the first 4 bytes.
    const std::string first("\x89PNG\0\x01\x02 a longer first text", 26);
    System::IO::File::WriteAllBytes(Text(path), Bytes(first));
    EXPECT_EQ(Contents(path), first);
    System::IO::File::WriteAllBytes(Text(path), Bytes("short"));
    EXPECT_EQ(Contents(path), "short") << "truncated, not overwritten in place";
    System::IO::File::WriteAllBytes(Text(path), Bytes(""));
    // Asking for the size also proves that the file is there, which comparing its contents with ""
    // would not.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(ManagedFile, WriteAllBytesRefusesWhatItCannotWriteAndKeepsWhatWasThere)
{
    // One folder with one file serves two cases below: the folder itself as the target, and a path
    // that runs through the file as if it were a folder.
    std::filesystem::create_directory(PathOf("taken"));
    m_Folder.Write("taken/kept.txt", "kept");
    struct Case
    {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {PathOf("no such folder/shot.png"), "No such file or directory"},
        {PathOf("taken"), "Is a directory"},
        {PathOf("taken/kept.txt/inside"), "Not a directory"},
    };
    // The message must match in full: the path in quotes, then the system's own text for the
    // error.
    for (const Case& c : cases)
        EXPECT_EQ(RaisedBy([&] { System::IO::File::WriteAllBytes(Text(c.path), Bytes("x")); }),
                  "IOException: Could not write the file \"" + c.path + "\": " + c.reason);
    // A refused write must leave neighbours alone: the file keeps its text and the folder is still
    // a folder.
    EXPECT_EQ(Contents(PathOf("taken/kept.txt")), "kept");
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("taken")));

    EXPECT_EQ(RaisedBy([] { System::IO::File::WriteAllBytes(nullptr, Bytes("x")); }),
              "ArgumentNullException: Value cannot be null. (path)");
    // The null array has to be refused before the file is opened, or an empty "a" would be left
    // behind; the last check of this test looks for it.
    EXPECT_EQ(RaisedBy([&] { System::IO::File::WriteAllBytes(Text(PathOf("a")), nullptr); }),
              "ArgumentNullException: Value cannot be null. (bytes)");
    EXPECT_EQ(RaisedBy([] { System::IO::File::WriteAllBytes(Text(""), Bytes("x")); }), "ArgumentException: Empty path name is not legal.");
    EXPECT_FALSE(std::filesystem::exists(PathOf("a")));
}
}
