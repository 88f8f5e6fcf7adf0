/*
 * Stores an edit as two whole values, before and after, so undo and redo are the same copy in
 * opposite directions. Both copies run with undoing set, and onChange skips such changes, so
 * replaying a step does not record a new one.
 */
#include "tparamundomanager.h"

#include "tundo.h"

namespace {

class ParamUndo final : public TUndo {
public:
  ParamUndo(const TParamP &param, const TParamP &before, const TParamP &after)
      : m_param(param), m_before(before), m_after(after) {}

  // The values count as a flat 512 bytes, whatever they really hold.
  int getSize() const override { return int(sizeof(*this)) + 2 * 256; }
  void undo() const override { m_param->copy(*m_before, true); }
  void redo() const override { m_param->copy(*m_after, true); }

private:
  TParamP m_param, m_before, m_after;
};

}  // namespace

TParamUndoManager *TParamUndoManager::instance() {
  static TParamUndoManager manager;
  return &manager;
}

void TParamUndoManager::onChange(const TParamChange &change) {
  if (change.m_dragging || change.m_undoing || !change.m_param || !change.m_before ||
      !change.m_after)
    return;
  TUndoManager::manager()->add(new ParamUndo(TParamP(change.m_param), change.m_before, change.m_after));
}
