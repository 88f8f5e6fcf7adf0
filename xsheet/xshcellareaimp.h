#pragma once
// The state of the cell area shared by its source files (painting and
// presses, drops).
#include <memory>
#include <vector>

#include "tcontextmenu.h"
#include "tfilepath.h"
#include "tpegbar.h"
#include "tpegbarid.h"
#include "tselection.h"
#include "txshcolumn.h"
#include "xshcellarea.h"
#include "xshcellselection.h"
#include "xshkeyframeselection.h"
#include "xshsoundscrub.h"

struct TXshCellViewer22::Imp {
  XshCellSelection cells;
  XshKeyFrameSelection keys;
  SelectionCommandList commands;
  // The press's anchor cell while a selection drag runs; row -1 otherwise.
  int anchorRow = -1, anchorCol = 0;
  TContextMenu *pendingMenu = nullptr;
  // The keyframe selection at the press while its keys are dragged.
  std::unique_ptr<TSelection> keysAtPress;
  int keyOffset = 0;
  // An ease handle being dragged: its key and whether it is the first one.
  TPegbarId handlePegbar;
  int handleKey = -1;
  bool firstHandle = true;
  PegbarKeyframe handleAtPress;
  // The scrub of a sound column while the button is down.
  std::unique_ptr<SoundScrubTool> scrub;
  XshScrubPlayback playback;
  // Drops.
  bool dropAccepted = false;
  std::vector<TFilePath> pendingFiles;
  bool loading = false, inLoad = false;
};
