{
    "name": "Skybox/6 Sided",
    "properties": [
        {
            "name": "_TexPosZ",
            "description": "+Z",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
        },
        {
            "name": "_TexNegZ",
            "description": "-Z",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
        },
        {
            "name": "_TexPosX",
            "description": "+X",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
        },
        {
            "name": "_TexNegX",
            "description": "-X",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
        },
        {
            "name": "_TexPosY",
            "description": "+Y",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
        },
        {
            "name": "_TexNegY",
            "description": "-Y",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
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
                    "name": "FACE0",
                    "tags": {
                        "LIGHTMODE": "ALWAYS"
                    },
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "Skybox.glsl",
                    "defines": [
                        "SKY_FACE_POS_Z"
                    ]
                },
                {
                    "name": "FACE1",
                    "tags": {
                        "LIGHTMODE": "ALWAYS"
                    },
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "Skybox.glsl",
                    "defines": [
                        "SKY_FACE_NEG_Z"
                    ]
                },
                {
                    "name": "FACE2",
                    "tags": {
                        "LIGHTMODE": "ALWAYS"
                    },
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "Skybox.glsl",
                    "defines": [
                        "SKY_FACE_POS_X"
                    ]
                },
                {
                    "name": "FACE3",
                    "tags": {
                        "LIGHTMODE": "ALWAYS"
                    },
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "Skybox.glsl",
                    "defines": [
                        "SKY_FACE_NEG_X"
                    ]
                },
                {
                    "name": "FACE4",
                    "tags": {
                        "LIGHTMODE": "ALWAYS"
                    },
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "Skybox.glsl",
                    "defines": [
                        "SKY_FACE_POS_Y"
                    ]
                },
                {
                    "name": "FACE5",
                    "tags": {
                        "LIGHTMODE": "ALWAYS"
                    },
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "Skybox.glsl",
                    "defines": [
                        "SKY_FACE_NEG_Y"
                    ]
                }
            ]
        }
    ]
}
