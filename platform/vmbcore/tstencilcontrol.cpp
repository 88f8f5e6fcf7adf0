/*
 * Keeps a stack of stencil masks and turns it into OpenGL state. beginMask pushes a level with its
 * own stencil bit, endMask stops recording its shape, enableMask makes it clip, and disableMask
 * pops it. Each change ends in apply, which derives the stencil test and write mask from the whole
 * stack, so nothing has to be undone step by step.
 */
#include "tstencilcontrol.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

namespace {

struct Mask {
  unsigned bit = 0;  // 0: beyond the stencil's depth, ignored
  // At most one mask in the stack records at a time.
  bool recording = true;
  bool enabled = false;
  bool showInside = true;
  // The colour write mask found by beginMask, put back when recording ends.
  GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
};

}  // namespace

struct TStencilControl::Imp {
  std::vector<Mask> masks;

  // The stencil test for the masks in force (and, while one is recorded,
  // the write of its bit where they pass).
  void apply() {
    unsigned inForce = 0, reference = 0;
    for (const Mask &m : masks)
      if (m.enabled && m.bit) {
        inForce |= m.bit;
        if (m.showInside) reference |= m.bit;
      }
    const Mask *recorded = nullptr;
    for (const Mask &m : masks)
      if (m.recording) recorded = &m;
    if (recorded && recorded->bit) {
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, reference | recorded->bit, inForce);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      glStencilMask(recorded->bit);
    } else if (inForce) {
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, reference, inForce);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      glStencilMask(0);
    } else {
      glStencilMask(0xff);
      glDisable(GL_STENCIL_TEST);
    }
  }
};

TStencilControl::TStencilControl() : m_imp(std::make_unique<Imp>()) {}
TStencilControl::~TStencilControl() = default;

TStencilControl *TStencilControl::instance() {
  static TStencilControl control;
  return &control;
}

int TStencilControl::getMaskCount() const { return int(m_imp->masks.size()); }

void TStencilControl::beginMask(int drawMode) {
  GLint stencilBits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
  int level = int(m_imp->masks.size());
  Mask mask;
  // Levels 0, 1 and 2 get bits 1, 2 and 4.
  mask.bit = level < std::min<int>(stencilBits, 8) ? 1u << level : 0u;
  glGetBooleanv(GL_COLOR_WRITEMASK, mask.colourMask);
  for (Mask &m : m_imp->masks) m.recording = false;
  m_imp->masks.push_back(mask);
  if (mask.bit) {
    // Clear this level's bit only; the outer levels keep theirs.
    glPushAttrib(GL_SCISSOR_BIT);
    // glClear obeys the scissor box, which would leave old bits outside it. The stencil write mask
    // set next is replaced by apply.
    glDisable(GL_SCISSOR_TEST);
    glStencilMask(mask.bit);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glPopAttrib();
  }
  if (drawMode == DRAW_ONLY_MASK) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  m_imp->apply();
}

void TStencilControl::endMask() {
  for (auto it = m_imp->masks.rbegin(); it != m_imp->masks.rend(); ++it)
    if (it->recording) {
      it->recording = false;
      glColorMask(it->colourMask[0], it->colourMask[1], it->colourMask[2], it->colourMask[3]);
      break;
    }
  m_imp->apply();
}

void TStencilControl::enableMask(int maskType) {
  if (m_imp->masks.empty()) return;
  Mask &m = m_imp->masks.back();
  // Allows enableMask without endMask. A mask still recording would otherwise go on writing its
  // own bit.
  if (m.recording) {
    m.recording = false;
    glColorMask(m.colourMask[0], m.colourMask[1], m.colourMask[2], m.colourMask[3]);
  }
  m.enabled = true;
  m.showInside = maskType != SHOW_OUTSIDE;
  m_imp->apply();
}

void TStencilControl::disableMask() {
  if (m_imp->masks.empty()) return;
  // Copied because pop_back destroys the element. The level's bit is free again, and the next
  // beginMask at this depth clears it before use.
  Mask m = m_imp->masks.back();
  m_imp->masks.pop_back();
  if (m.recording) glColorMask(m.colourMask[0], m.colourMask[1], m.colourMask[2], m.colourMask[3]);
  m_imp->apply();
}
