{"name": "Hidden/Internal-GUITextureClipText"}
