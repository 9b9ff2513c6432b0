#pragma once
// The data's GUI shaders (or any other of the data's shaders the caller names), built from the
// repository's own sources as the player's data is built and loaded as the player loads them: each
// shader source of Assets/Content/Shaders that the caller names (with the program texts its passes
// name) is used by a material of its own in a content folder of one scene; the folder is built,
// mounted, and the materials loaded with their shaders.
// Everything loaded goes with Unload (while the device that made its programs exists) or with the
// object. Main thread, one at a time.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Tools/DataBuilder/Tests/MountedDataFolder.h"

class Material;
class OpenedFilesScope;
class Shader;

class BuiltGUIShaders
{
public:
    // The texture and clip shaders, the two the GUI's texture drawing needs.
    BuiltGUIShaders();
    // The named sources ("GUITexture.shader", "Standard.shader", ...).
    explicit BuiltGUIShaders(std::initializer_list<const char*> shaderSources);
    ~BuiltGUIShaders();
    BuiltGUIShaders(const BuiltGUIShaders&) = delete;
    BuiltGUIShaders& operator=(const BuiltGUIShaders&) = delete;

    bool Built() const { return m_Built; }
    // The loaded material whose shader has that name; null when there is none.
    Material* MaterialOf(const char* shaderName) const;
    // The loaded shaders, one per source.
    std::vector<Shader*> Shaders() const;
    // Destroys what was loaded (the programs the device made go while it exists).
    void Unload();

private:
    TemporaryFolder m_Sources{"gui-shaders"};
    MountedDataFolder m_Mounted;
    std::unique_ptr<OpenedFilesScope> m_Opened;
    std::vector<std::string> m_ShaderSources;
    bool m_Built = false;
};
