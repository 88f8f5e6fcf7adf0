#pragma once
// The onion-skin switch of the right-click menus over frame numbers:
// "DeactivateOnionSkin" while the mask is active, else "ActivateOnionSkin".
class TContextMenu;

void addOnionSkinCommands(TContextMenu *menu);
