#pragma once

class Shader;

// Finds shaders by their names ("Hidden/Internal-GUITexture"), as materials made by code ask
// for them. The shaders are engine objects in memory (the built-in ones once loaded). Main thread.
class ScriptMapper
{
public:
    static ScriptMapper& Instance();
    // The first live shader of that name, or null.
    Shader* LookupShader(const char* name) const;
};
