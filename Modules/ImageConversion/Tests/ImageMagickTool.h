#pragma once
// ImageMagick's convert as the image-coding tests' independent peer: it writes fixtures the
// engine's decoders have not seen being made, and reads the files the engine's encoders write.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Misc/Tests/Support/ChildProcess.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"

// Runs convert in a temporary folder of its own, with the user's folders inside it (the tool reads
// its configuration from HOME). Files pass through that folder; samples are 8 bits, top row first.
// A convert that fails, or is not ImageMagick's, fails the running test. Any thread.
class ImageMagickTool
{
public:
    ImageMagickTool() : m_Folder("imagemagick") {}

    // Whether the convert on the path is ImageMagick's (the test packages install it).
    static bool IsInstalled()
    {
        TemporaryFolder home("imagemagick-home");
        const ChildRun run = RunWithOwnUserFolders(home.Path(), home.Path(), "convert -version");
        return run.exitCode == 0 && run.output.find("ImageMagick") != std::string::npos;
    }

    // The file convert makes of width x height samples laid out as layout ("rgba", "rgb" or
    // "gray"), with the options placed before the output name, whose prefix picks the format
    // ("PNG32:a.png", "b.jpg"). Empty when convert fails.
    std::vector<uint8_t> Write(const std::vector<uint8_t>& samples, const std::string& layout, int width, int height,
                               const std::string& options, const std::string& output)
    {
        const std::string input = m_Folder.Write("input." + layout, samples.data(), samples.size());
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        if (!Run("-size " + size + " -depth 8 " + layout + ":'" + input + "' " + options + " '" + Output(output) + "'"))
            return {};
        const std::string bytes = ReadText(m_Folder.PathOf(FileName(output)));
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    // The samples convert reads from the file's bytes, laid out as layout; empty when it fails.
    // name gives the file's extension, by which convert knows the format.
    std::vector<uint8_t> Read(const void* file, size_t size, const std::string& name, const std::string& layout)
    {
        const std::string input = m_Folder.Write(name, file, size);
        const std::string output = m_Folder.PathOf("read." + layout);
        if (!Run("'" + input + "' -depth 8 " + layout + ":'" + output + "'"))
            return {};
        const std::string bytes = ReadText(output);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

private:
    // "PNG32:a.png" names the file a.png in the folder, keeping the format prefix.
    static std::string FileName(const std::string& output)
    {
        const size_t colon = output.find(':');
        return colon == std::string::npos ? output : output.substr(colon + 1);
    }
    std::string Output(const std::string& output) const
    {
        const size_t colon = output.find(':');
        const std::string prefix = colon == std::string::npos ? "" : output.substr(0, colon + 1);
        return prefix + m_Folder.PathOf(FileName(output));
    }

    bool Run(const std::string& arguments)
    {
        const ChildRun run = RunWithOwnUserFolders(m_Folder.Path(), m_Folder.PathOf("home"), "convert " + arguments);
        EXPECT_EQ(run.exitCode, 0) << "convert " << arguments << "\n" << run.output;
        return run.exitCode == 0;
    }

    TemporaryFolder m_Folder;
};
