{
    "name": "Hidden/GIDebug/UV1sAsPositions",
    "properties": [
        {
            "name": "_Color",
            "description": "Color",
            "kind": "colour",
            "default": [
                1,
                1,
                1,
                1
            ]
        },
        {
            "name": "_StaticUV1",
            "description": "Static UV1",
            "kind": "float",
            "default": 0
        }
    ],
    "subShaders": [
        {
            "passes": [
                {
                    "name": "GIDEBUG",
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "program": "GIDebug.glsl",
                    "defines": [
                        "GIDEBUG_UV1S_AS_POSITIONS"
                    ],
                    "blend": {
                        "src": 5,
                        "dst": 10
                    }
                }
            ]
        }
    ]
}
