#pragma once
// Masks drawn into the stencil buffer of the current OpenGL context.
//
// A mask is recorded by drawing its shape between beginMask and endMask,
// then put in force by enableMask until disableMask drops it. Masks nest:
// a mask recorded while others are in force is itself clipped by them, and
// while several are in force a pixel is drawn only when it passes all of
// them. Each nesting level takes one stencil bit, so up to 8 levels act
// (fewer when the buffer has fewer stencil bits); deeper masks are accepted
// and ignored, their contents drawn unmasked.
//
// GUI thread only; the state belongs to the context the masks are drawn in,
// which must stay current from beginMask to the matching disableMask.
#include <memory>

class TStencilControl {
public:
  enum DrawMode {
    DRAW_ONLY_MASK = 0,      // the mask's shape goes to the stencil only
    DRAW_ALSO_ON_SCREEN = 1  // and is drawn in colour too
  };
  enum MaskType {
    SHOW_INSIDE = 0,  // later drawing shows only inside the mask's shape
    SHOW_OUTSIDE = 1  // only outside it
  };

  static TStencilControl *instance();

  // Starts recording a new innermost mask; its shape is what is drawn until
  // endMask. drawMode is a DrawMode.
  void beginMask(int drawMode = DRAW_ONLY_MASK);
  // Ends the recording; the mask is not in force until enableMask.
  void endMask();
  // Puts the mask recorded last in force; maskType is a MaskType.
  void enableMask(int maskType = SHOW_INSIDE);
  // Drops the innermost mask; drawing outside every mask is unclipped.
  void disableMask();

  // The number of masks begun and not yet dropped.
  int getMaskCount() const;

private:
  TStencilControl();
  ~TStencilControl();
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};
