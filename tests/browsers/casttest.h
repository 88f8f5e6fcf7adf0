#pragma once
// The cast's Remove as the user gives it, for the tests of several folders.
#include "castbrowser.h"
#include "tapplication.h"
#include "thumbnail.h"
#include "tscenemodel.h"
#include "tselection.h"

namespace casttest {

// Remove of the soundtrack's or the background's thumbnail in a cast pane
// of its own, the thumbnail made current as its right-click does; false
// when the cast shows none.
inline bool removeInCast(bool soundtrack) {
  TSceneModel &scene = TApplication::instance()->getScene();
  if (!soundtrack && !scene.getBackgroundLevel()) return false;
  TCastBrowser pane(nullptr, "P_CastBrowser", 0);
  pane.setPlacement(TRect(0, 0, 399, 299));
  pane.activate();
  Cast *cast = pane.getCast();
  int index = -1;
  for (int i = 0; i < cast->getThumbnailCount() && index < 0; ++i) {
    Thumbnail *t = cast->getThumbnail(i);
    if (soundtrack ? dynamic_cast<SoundtrackThumbnail *>(t) != nullptr : MatchLevel(scene.getBackgroundLevel())(t))
      index = i;
  }
  if (index >= 0) {
    TSelection::makeCurrent(nullptr);
    cast->setCurrent(index);
    cast->removeCurrent();
  }
  pane.deactivate();
  return index >= 0;
}

}  // namespace casttest
