{
    "name": "Skybox/Procedural",
    "properties": [
        {
            "name": "_SkyTint",
            "description": "Sky Tint",
            "kind": "colour",
            "default": [
                0.32,
                0.5,
                0.8,
                1
            ]
        },
        {
            "name": "_HorizonColor",
            "description": "Horizon",
            "kind": "colour",
            "default": [
                0.85,
                0.85,
                0.8,
                1
            ]
        },
        {
            "name": "_GroundColor",
            "description": "Ground",
            "kind": "colour",
            "default": [
                0.37,
                0.35,
                0.34,
                1
            ]
        }
    ],
    "subShaders": [
        {
            "tags": {
                "Queue": "Background",
                "RenderType": "Background",
                "PreviewType": "Skybox"
            },
            "passes": [
                {
                    "name": "SKY",
                    "tags": {
                        "LIGHTMODE": "ALWAYS"
                    },
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "Skybox.glsl",
                    "defines": [
                        "SKY_PROCEDURAL"
                    ]
                }
            ]
        }
    ]
}
