{
    "name": "Particles/Additive",
    "properties": [
        {
            "name": "_TintColor",
            "description": "Tint Color",
            "kind": "colour",
            "default": [
                0.5,
                0.5,
                0.5,
                0.5
            ]
        },
        {
            "name": "_MainTex",
            "description": "Particle Texture",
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
                    "name": "PARTICLE",
                    "tags": {
                        "LIGHTMODE": "ALWAYS"
                    },
                    "blend": {
                        "src": 5,
                        "dst": 1
                    },
                    "zWrite": 0,
                    "cull": 0,
                    "program": "Particle.glsl"
                }
            ]
        }
    ]
}
