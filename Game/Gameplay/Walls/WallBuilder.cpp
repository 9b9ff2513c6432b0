/*
 * Turns the line list into scaled copies of the segment prefab in one forward pass, keeping no
 * list of the lines. Start hands the text to ReadLines, which calls back once per segment element;
 * the callback gets position, scale and turn from PlacementFor and applies them to a fresh copy.
 * ReadLines and PlacementFor are static, so the builder itself travels to the callback as the
 * context pointer.
 */
#include "Game/Gameplay/Walls/WallBuilder.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Walls/WallLine.h"
#include "Game/Gameplay/Walls/WallSegmentPlacement.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Platform/ManagedRuntime/ManagedXml.h"
#include "ScriptingAPI/CoreModule/SmallCoreClasses.h"

using namespace ZelkoEngine;

namespace
{
// Closes the reader however the build ends.
struct ReaderRelease
{
    System::Xml::XmlReader* reader;
    ~ReaderRelease() { reader->Close(); }
};

float Attribute(System::Xml::XmlReader* reader, const char* name)
{
    return System::SingleOperations::Parse(reader->GetAttribute(Gameplay::Text(name)));
}
}

void WallBuilder::Ctor()
{
    scale = 1.0f;
    height = 2.0f;
}

void WallBuilder::ReadLines(ManagedString* lineText, void (*each)(void* context, const WallLine& line), void* context)
{
    auto* text = static_cast<System::IO::StringReader*>(AllocateManagedObject(&System::IO::StringReader::s_ManagedClass));
    text->Ctor(lineText);
    System::Xml::XmlReader* reader = System::Xml::XmlReader::Create(text);
    ReaderRelease release{reader};
    ManagedString* segmentName = Gameplay::Text(GameNames::WallSegmentElement);
    while (reader->Read())
    {
        // The closing tag is a node of its own with the same name, so without this test a segment
        // written with separate opening and closing tags would be placed twice.
        if (reader->get_NodeType() != System::Xml::XmlNodeType::Element)
            continue;
        if (ManagedStringView(reader->get_Name()) != ManagedStringView(segmentName))
            continue;
        WallLine line;
        // All four values are parsed before the callback runs, so an element with a bad value
        // leaves no piece of its own.
        line.x1 = Attribute(reader, GameNames::WallX1Attribute);
        line.y1 = Attribute(reader, GameNames::WallY1Attribute);
        line.x2 = Attribute(reader, GameNames::WallX2Attribute);
        line.y2 = Attribute(reader, GameNames::WallY2Attribute);
        each(context, line);
    }
}

// With s = 2, a line from (1, 2) to (4, 2) gives dx = 6 and dz = 0: position (2, 0, -4), x scale
// 6.5, no turn. From (1, 2) to (1, 5) it gives dx = 0 and dz = 6: the same position and x scale,
// turned by 90.
WallSegmentPlacement WallBuilder::PlacementFor(const WallLine& line, float s, float height)
{
    const float dx = line.x2 * s - line.x1 * s;
    const float dz = line.y2 * s - line.y1 * s;
    float length = dx;
    float depth = 1.0f;
    float angle = 0.0f;
    if (dz == 0.0f)
        length = dx;
    else if (dx == 0.0f)
    {
        length = dz;
        angle = 90.0f;
    }
    else
        depth = dz; // a diagonal spans both differences unturned
    // Plan y runs along world -z.
    return WallSegmentPlacement{Vector3{line.x1 * s, 0.0f, -line.y1 * s}, Vector3{length + 0.5f, height, depth}, angle};
}

void WallBuilder::Start()
{
    if (!Object::op_Implicit(lineData) || !Object::op_Implicit(segmentPrefab))
        RaiseManagedNullReference();
    ReadLines(lineData->get_text(), [](void* context, const WallLine& line) {
        WallBuilder* self = static_cast<WallBuilder*>(context);
        const WallSegmentPlacement at = PlacementFor(line, self->scale, self->height);
        GameObject* piece = Object::Instantiate<GameObject>(self->segmentPrefab);
        Transform* placed = piece->get_transform();
        // Parented first, since the position and scale below are local to the builder; set before,
        // they would be recomputed, because true keeps the copy's world placement.
        placed->SetParent(self->get_transform(), true);
        placed->set_localPosition(at.position);
        placed->set_localScale(at.scale);
        placed->Rotate(0.0f, at.turn, 0.0f);
    }, this);
}

ZELKO_BEGIN_MANAGED_CLASS(WallBuilder, GAME_ASSEMBLY, "", "WallBuilder", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(lineData, kManagedFieldPublic)
    ZELKO_FIELD(segmentPrefab, kManagedFieldPublic)
    ZELKO_FIELD(scale, kManagedFieldPublic)
    ZELKO_FIELD(height, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
