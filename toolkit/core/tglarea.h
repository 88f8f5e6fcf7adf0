#pragma once
// TGLArea: a widget whose window carries its own OpenGL context. It keeps a
// view made of a pan (in window pixels) and a zoom level (-5 to 5, scale
// 2^level on both axes), pans with the middle mouse button, zooms with the
// keys "z" (in), "x" (out) and "n" (back to 1) around the mouse, and offers
// selection-mode picking. Subclasses draw in world coordinates in draw (and
// drawForPick); the area applies the view around those calls.
//
// Window coordinates have y up, origin at the bottom-left pixel:
// window = scale * world + pan.
#include <vector>

#include "tgeometry.h"
#include "traster.h"
#include "tstopwatch.h"
#include "twidget.h"

class TGLArea : public TWidget {
public:
  struct PickItem {
    int m_name = 0;            // the first name on the hit's name stack
    unsigned m_minDepth = 0;   // as OpenGL reports them
    unsigned m_maxDepth = 0;
  };

  TGLArea(TWidget *parent, const std::string &name);
  ~TGLArea() override;

  // Called after every zoom change.
  virtual void onZoomChange() {}
  // Drawn by paintIncrementally.
  virtual void drawIncrementally() {}
  // Base: draw.
  virtual void drawForPick() { draw(); }

  void destroyImp() override;
  // Makes the context current and draws the view into the back buffer,
  // then shows it.
  void repaint() override;
  // Clears the colour buffer to grey (0.6, 0.6, 0.6).
  void draw() override;
  void middleButtonDown(const TMouseEvent &event) override;
  void middleButtonDrag(const TMouseEvent &event) override;
  void middleButtonUp(const TMouseEvent &event) override;
  // "z"/"Z" zooms in, "x"/"X" out, "n"/"N" back to level 0, around pos.
  void keyDown(int key, unsigned long shift, const TPoint &pos) override;
  // Sizes below 2 are ignored. Re-centres the pan; makes the context on the
  // first call with a window (a missing OpenGL ends the program with a
  // message, as nothing could be shown); sets an orthographic projection of
  // one unit a pixel.
  void configureNotify(const TDimension &size) override;

  TPointD win2world(const TPointD &p) const;
  TPointD world2win(const TPointD &p) const;
  TAffine getWin2WorldMatrix() const;
  TAffine getWorld2WinMatrix() const;
  TPointD getPan() const { return TPointD(m_tx, m_ty); }
  double getScale() const { return m_sx; }
  int getZoomLevel() const { return m_zoomLevel; }

  // Clamps the level to -5..5; the world point under `center` (window
  // pixels) stays where it is.
  void setZoomLevel(int level, const TPointD &center);
  void changeZoomLevel(int delta, const TPointD &center);
  // Moves the pan by delta pixels.
  void scroll(const TPointD &delta);
  void makeCurrent();
  // Appends the names drawn by drawForPick within 5 x 5 pixels of p (window
  // pixels, y up). Nothing is appended when more hits come than the
  // 512-entry selection buffer holds.
  void pick(const TPoint &p, std::vector<PickItem> &items);
  // Draws drawIncrementally over the frame shown, without clearing, in a
  // perspective in which one unit at depth 0 is one pixel.
  void paintIncrementally();
  // Shows what was drawn into the back buffer since the last paint, the
  // back buffer kept as it is when the driver can copy it, else swapped.
  void showBackBuffer();
  // The area has no offscreen buffer: both do nothing.
  void over(const TRaster32P &raster, const TPoint &pos);
  void over(const TRasterGR8P &raster, const TPoint &pos);
  double getFramePerSecond() const { return m_framesPerSecond; }
  // False while the context is parked.
  bool hasContext() const;
  // Parks the context away from the window, so that the driver lets go of
  // the buffers it keeps for the window (a hidden area's only hold memory);
  // the context keeps its objects and compiled programs, and the next paint
  // or makeCurrent binds it to the window again.
  void releaseContext();
  // Deletes the context, and with it everything the driver keeps in it
  // (storage sized for the largest drawings drawn, which it never gives
  // back); the next paint or makeCurrent makes a new one, whose programs
  // are compiled anew. Whoever made GL objects in it deletes them first.
  void dropContext();

  static bool isBGRASupported() { return m_bgraSupported; }
  static bool m_bgraSupported;

private:
  // Makes the context of the window and makes it current; false when none
  // can be made.
  bool createContext(const TDimension &size);
  // Binds the parked context to the window again, with the projection of
  // the area's size; false when it cannot be.
  bool unpark();
  void deleteContext();
  void setProjection(int width, int height);
  bool testOnScreen();

  double m_tx = 0, m_ty = 0;
  double m_sx = 1, m_sy = 1, m_isx = 1, m_isy = 1;
  int m_zoomLevel = 0;
  TPoint m_lastMiddle;
  bool m_onScreen = false;
  bool m_contextParked = false;
  bool m_contextDropped = false;
  std::vector<TRect> m_occluding;  // filled while a middle-button pan runs
  double m_framesPerSecond = 0;
  TStopWatch m_stopWatch;
};
