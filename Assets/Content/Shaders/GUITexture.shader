{
    "name": "Hidden/Internal-GUITexture",
    "properties": [
        {
            "name": "_MainTex",
            "description": "Texture",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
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
                    "program": "GUITexture.glsl"
                }
            ]
        }
    ]
}
