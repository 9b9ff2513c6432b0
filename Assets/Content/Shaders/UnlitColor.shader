{
    "name": "Unlit/Color",
    "properties": [
        {
            "name": "_Color",
            "description": "Main Color",
            "kind": "colour",
            "default": [
                1,
                1,
                1,
                1
            ]
        }
    ],
    "subShaders": [
        {
            "tags": {
                "RenderType": "Opaque"
            },
            "passes": [
                {
                    "name": "UNLIT",
                    "tags": {
                        "LIGHTMODE": "ALWAYS"
                    },
                    "program": "UnlitTransparent.glsl"
                }
            ]
        }
    ]
}
