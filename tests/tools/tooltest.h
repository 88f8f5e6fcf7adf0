#pragma once
// Helpers of the tools' tests: a scene with a vector level in column 1, a
// work area that draws into an offscreen buffer, and shortcuts to the pen.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "testpaths.h"
#include "tapplication.h"
#include "tgl.h"
#include "tlevel.h"
#include "tmouseevent.h"
#include "tofflinegl.h"
#include "tscenemodel.h"
#include "levelset.h"
#include "ttool.h"
#include "ttoolmanager.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"

namespace tooltest {

// A fresh scene whose column 1 holds `frames` frames of one vector level
// (frame i at row i - 1, empty drawings); row 0 current.
inline void makeScene(int frames) {
  TApplication *app = TApplication::instance();
  app->resetScene();
  TUndoManager::manager()->reset();
  TLevelP level(new TLevel());
  for (int i = 1; i <= frames; ++i) level->setFrame(TFrameId(i), TImageP(new TVectorImage()));
  TXshLevel *xl = app->getScene().getLevelSet()->createLevelNamed(L"a", level);
  for (int r = 0; r < frames; ++r) app->getXsheet()->setCell(r, 1, TXshCell(TXshLevelP(xl), TFrameId(r + 1)));
  app->getXsheet()->updateFrameCount();
  app->setCurrentCell(0, 1);
  app->updateCurrentImage();
}

inline TVectorImageP currentVectorImage() { return TVectorImageP(TApplication::instance()->getCurrentImage()); }

// A work area that does nothing: world units are pixels, the origin at
// window (100, 100), y up (native window points y down).
class StubViewer : public TTool::Viewer {
public:
  bool areSketchesVisible() const override { return false; }
  void enableIme(bool) override {}
  bool isCameraView() const override { return false; }
  double windowDeltaToZ(const TPointD &) const override { return 0; }
  TPointD winToWorld(const TPoint &p) const override { return TPointD(p.x - 100, p.y - 100); }
  TPoint worldToWin(const TPointD &p) const override { return TPoint(int(p.x + 100), int(100 - p.y)); }
  void beginFrontDraw() override {}
  void endFrontDraw() override {}
  void makeCurrent() override {}
  void updateViewAffine() override {}
  void zoom(const TPoint &, double) override {}
  void pan(const TPoint &) override {}
  void rotate(double) override {}
  void tilt(double, double) override {}
  bool is3DView() const override { return false; }
  TPoint getViewCenter() const override { return TPoint(100, 100); }
  void invalidate(TTool *, const TRectD &) override {}
  int pick(const TPoint &) override { return -1; }
  TIconToggle *getSketchToggle() override { return nullptr; }
};

// A work area over a 200 x 200 offscreen buffer, world units = pixels, the
// origin in the middle.
class FakeViewer final : public StubViewer {
public:
  FakeViewer() : m_gl(TDimension(200, 200)) {}
  bool areSketchesVisible() const override { return m_sketches; }
  void beginFrontDraw() override { ++m_frontDraws; }
  void makeCurrent() override {
    m_gl.makeCurrent();
    m_gl.initMatrix();
    glTranslated(100, 100, 0);
  }
  void invalidate(TTool *, const TRectD &rect) override { m_invalidated.push_back(rect); }

  TRaster32P pixels() { return m_gl.getRaster(); }

  TOfflineGL m_gl;
  bool m_sketches = false;
  int m_frontDraws = 0;
  std::vector<TRectD> m_invalidated;
};

// fontconfig sees the DejaVu folder alone, before the text tool lists
// fonts (once per process).
inline void useDejaVuOnly() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string dir = kovtest::makeTempDir();
  std::ofstream(dir + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                     << "<dir>/usr/share/fonts/truetype/dejavu</dir>\n<cachedir>" << dir
                                     << "/cache</cachedir>\n</fontconfig>\n";
  setenv("FONTCONFIG_FILE", (dir + "/fonts.conf").c_str(), 1);
}

inline TMouseEvent pressure(int p) { return TMouseEvent(TPoint(0, 0), p, 0); }

// One drag of the current tool through the points (world units) at one
// pressure, as the viewer drives it.
inline void drag(const std::vector<TPointD> &points, int p = 255) {
  TToolManager *tools = TToolManager::instance();
  TTool *tool = tools->getCurrentTool();
  tools->lockCurrentTool();
  tool->leftButtonDown(points.front(), pressure(p));
  for (size_t i = 1; i < points.size(); ++i) tool->leftButtonDrag(points[i], pressure(p));
  tools->unlockCurrentTool();
  tool->leftButtonUp(points.back(), pressure(p));
}

}  // namespace tooltest
