{
    "name": "Hidden/Internal-GUITextureBlit",
    "properties": [
        {
            "name": "_MainTex",
            "description": "Texture",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
        },
        {
            "name": "_ManualTex2SRGB",
            "description": "Convert the texture to sRGB",
            "kind": "float",
            "default": 0
        }
    ],
    "subShaders": [
        {
            "tags": {
                "RenderType": "Overlay"
            },
            "passes": [
                {
                    "name": "GUI",
                    "blend": {
                        "src": 5,
                        "dst": 10
                    },
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "GUITexture.glsl",
                    "defines": [
                        "GUI_MANUAL_SRGB"
                    ]
                }
            ]
        }
    ]
}
