#include "Runtime/Shaders/Tessik/ShaderState.h"
#include "Runtime/Shaders/Tessik/Program.h"

namespace Tessik
{
ShaderState::~ShaderState()
{
    for (Program*& program : m_Programs)
        if (program != nullptr)
        {
            program->Release();
            program = nullptr;
        }
}

void ShaderState::SetProgram(int stage, Program* program)
{
    if (stage < 0 || stage >= kStageCount)
        return;
    if (program != nullptr && !program->HasSubPrograms())
        program = nullptr;
    if (program != nullptr)
        program->AddRef();
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = program;
}
}
