#pragma once
// Reading the layout files of root/"layouts": one room per file, in the
// order of the user's list file (<login>.txt) or else of the folder's
// "layout" files by name. Failures are shown and skip the file.
#include <vector>

#include "tfilepath.h"

class Layout;
class LayoutRegion;
class TIStream;
class TWidget;

// Every room; appended to rooms in load order, sons of shell.
void loadLayouts(TWidget *shell, std::vector<Layout *> &rooms);
// The room of one file, appended to rooms; shows "E_LoadingLayout_%1_%2"
// and adds nothing when the file fails.
void loadRoomLayout(TWidget *shell, std::vector<Layout *> &rooms, const TFilePath &file);
// One node of a room's box tree with everything inside it; its frames
// become sons of the room. Throws TException on a malformed node.
LayoutRegion *parseLayoutNode(Layout *room, TIStream &is, bool parentIsVertical);
