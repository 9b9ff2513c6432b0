// The tile map's engine messages. Tile maps are not part of this program; their messages still
// take part in the engine's message table, its numbering and its conflict check, with the never
// registered tile map and tile change classes as parameter types.
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

namespace
{
RTTI s_TilemapTypeRecord;
RTTI s_TileChangeTypeRecord;
}

MessageDefinition kOnTilemapChanged("OnTilemapChanged", 0, &s_TilemapTypeRecord);
MessageDefinition kOnTilemapTilePreChange("kOnTilemapTilePreChange", 0, &s_TileChangeTypeRecord);
MessageDefinition kOnTilemapTileChanged("kOnTilemapTileChanged", 0, &s_TileChangeTypeRecord);
