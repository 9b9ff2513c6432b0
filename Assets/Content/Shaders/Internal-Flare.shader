{
    "name": "Hidden/Internal-Flare",
    "properties": [
        {
            "name": "_FlareTexture",
            "description": "Flare texture",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
        }
    ],
    "subShaders": [
        {
            "tags": {
                "Queue": "Transparent",
                "RenderType": "Transparent"
            },
            "passes": [
                {
                    "name": "FLARE",
                    "blend": {
                        "src": 1,
                        "dst": 1
                    },
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "Internal-HaloAndFlare.glsl",
                    "defines": [
                        "FLARE"
                    ]
                }
            ]
        }
    ]
}
