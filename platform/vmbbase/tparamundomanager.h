#pragma once
// Turns parameter edits into undo steps: observing a parameter, it hands one
// record per change to TUndoManager, except for intermediate drag steps and
// for changes made by undo or redo. Undoing a record gives the parameter its
// whole value from before the change (copy), redoing its value after it.
//
// Effects make it an observer of each parameter they get (TFx::addParam).
// GUI thread only, like the undo list.
#include "tparam.h"

class TParamUndoManager final : public TParamObserver {
public:
  static TParamUndoManager *instance();

  void onChange(const TParamChange &change) override;

private:
  TParamUndoManager() = default;
};
