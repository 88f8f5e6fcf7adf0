/*
 * Adds one onion-skin entry to a menu, chosen by the mask's state at that moment. An enabled but
 * empty mask is not active, so it gets the activating entry.
 */
#include "onionskincommands.h"

#include "onionskinmaskmodifier.h"
#include "tcommandsource.h"
#include "tcontextmenu.h"

void addOnionSkinCommands(TContextMenu *menu) {
  OnionSkinSwitcher *onion = OnionSkinSwitcher::instance();
  if (onion->isActive())
    menu->addCommand("DeactivateOnionSkin",
                     new TCommandAction<OnionSkinSwitcher>(onion, &OnionSkinSwitcher::deactivate));
  else
    menu->addCommand("ActivateOnionSkin", new TCommandAction<OnionSkinSwitcher>(onion, &OnionSkinSwitcher::activate));
}
