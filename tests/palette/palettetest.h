#pragma once
// A fresh scene with the default palette of an empty style library, the
// clipboard kept in the test, the message boxes logged, and a palette pane
// of a given size without windows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../app/apptest.h"
#include "levelset.h"
#include "palettechips.h"
#include "palettepagebar.h"
#include "pltviewer.h"
#include "selectioncommands.h"
#include "tapplication.h"
#include "tcolorstyle.h"
#include "tlevel.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "txshlevel.h"

namespace palettetest {

inline TDataP &clipboard() {
  static TDataP data;
  return data;
}

inline TVectorPalette *palette() { return TApplication::instance()->getScene().getPalette(); }

inline int currentStyle() { return TApplication::instance()->getCurrentStyleIndex(); }

inline TPixelRGBM32 colourOf(int id) { return palette()->getStyle(id)->getMainColor(); }

// A level of one drawing with a stroke in each of the styles.
inline TXshLevel *addDrawing(const std::vector<int> &styles) {
  TLevelP level(new TLevel());
  level->setPalette(palette());
  auto *image = new TVectorImage();
  image->setPalette(palette());
  for (int s : styles) {
    auto *stroke = new TStroke(std::vector<TThickPoint>{{0, 0, 1}, {5, 5, 1}, {10, 0, 1}});
    stroke->setStyle(s);
    image->addStroke(stroke, false);
  }
  level->setFrame(TFrameId(1), TImageP(image));
  return TApplication::instance()->getScene().getLevelSet()->createLevelNamed(L"drawing", level);
}

struct Scene : ::testing::Test {
  void SetUp() override {
    apptest::makeRoot(false);
    setClipboardAccess({[] { return clipboard(); }, [](const TDataP &d) { clipboard() = d; }});
    clipboard() = TDataP();
    TApplication::instance()->resetScene();
    apptest::takeMessages();
  }
  void TearDown() override {
    TSelection::makeCurrent(nullptr);
    TUndoManager::manager()->reset();
  }
};

// A pane laid out at a size, its chip panel and page bar, without windows.
struct Pane {
  std::unique_ptr<TPltViewer> pane;
  explicit Pane(int lx = 300, int ly = 300) : pane(new TPltViewer(nullptr, "P_PltView", 0)) {
    resize(lx, ly);
  }
  void resize(int lx, int ly) {
    pane->setPlacement(TRect(0, 0, lx - 1, ly - 1));
    pane->configureNotify(TDimension(lx, ly));
    // Without windows the sons only store their geometry.
    panel()->configureNotify(panel()->getSize());
  }
  TPltViewer::Panel *panel() const { return pane->getChipPanel(); }
  TPltViewer::TabArea *pages() const { return pane->getPageBar(); }
  TStyleSelection *selection() const { return panel()->getStyleSelection(); }
  // A press of the left button on the centre of a chip.
  void clickChip(int index) const { panel()->leftButtonDown(TMouseEvent(centre(index))); }
  TPoint centre(int index) const {
    TRect r = panel()->getChipRect(index);
    return TPoint((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2) + panel()->getScrollPosition();
  }
  // Selects a chip of the current page as a click does.
  void select(int index) const { panel()->selectChip(index, true); }
};

}  // namespace palettetest
