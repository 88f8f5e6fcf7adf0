#pragma once
// Shapes and cells for the tests of the editing tools.
#include <gtest/gtest.h>

#include <string>

#include "tooltest.h"
#include "tpli.h"
#include "tstroke.h"
#include "tvembaimage.h"

namespace edittest {

// A closed square through nine control points, thickness 1.
inline TStroke *square(double x0, double y0, double x1, double y1) {
  double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  return new TStroke({TThickPoint(x0, y0, 1), TThickPoint(mx, y0, 1), TThickPoint(x1, y0, 1),
                      TThickPoint(x1, my, 1), TThickPoint(x1, y1, 1), TThickPoint(mx, y1, 1),
                      TThickPoint(x0, y1, 1), TThickPoint(x0, my, 1), TThickPoint(x0, y0, 1)});
}

// The same square as a closed stroke.
inline TStroke *closedSquare(double x0, double y0, double x1, double y1) {
  TStroke *s = square(x0, y0, x1, y1);
  s->setSelfLoop(true);
  return s;
}

inline TStroke *segment(double x0, double y0, double x1, double y1, double thick = 1) {
  return new TStroke({TThickPoint(x0, y0, thick), TThickPoint((x0 + x1) / 2, (y0 + y1) / 2, thick),
                      TThickPoint(x1, y1, thick)});
}

// A square from (-40, -40) to (40, 40) split in two by a vertical stroke,
// the left half filled with style 2, the right with 3; answers the
// splitting stroke's id.
inline int addSplitSquare(const TVectorImageP &image) {
  image->addStroke(square(-40, -40, 40, 40));
  image->addStroke(segment(0, -60, 0, 60));
  image->findRegions();
  image->fill(TPointD(-20, 0), 2);
  image->fill(TPointD(20, 0), 3);
  return image->getStroke(1)->getId();
}

// The drawing as its level file stores it: strokes, ids and fills.
inline std::string drawingBytes(const TVectorImageP &image) {
  return TPli::encode({nullptr, {{TFrameId(1), image}}});
}

// Makes the tool current and binds it to the viewer.
template <class Tool>
Tool *selectTool(const std::string &name, TTool::Viewer *viewer) {
  TToolManager::instance()->setCurrentTool(name);
  auto *tool = dynamic_cast<Tool *>(TToolManager::instance()->getCurrentTool());
  if (tool) tool->m_viewer = viewer;
  return tool;
}

// Puts a colour-mapped drawing sharing the raster in the current cell.
inline void setRasterCell(const TRasterCM16P &raster) {
  TApplication *app = TApplication::instance();
  TLevelP level(new TLevel());
  level->setFrame(TFrameId(1), TImageP(new TVembaImage(raster)));
  TXshLevel *xl = app->getScene().getLevelSet()->createLevelNamed(L"r", level);
  app->getXsheet()->setCell(0, 1, TXshCell(TXshLevelP(xl), TFrameId(1)));
  app->updateCurrentImage();
}

inline void emptyCell() {
  TApplication *app = TApplication::instance();
  app->getXsheet()->setCell(0, 1, TXshCell());
  app->updateCurrentImage();
}

// Undo and redo of the last record once a raster drawing, then nothing, is
// in the cell: both still answer true, the record acting on vectors only.
inline void expectUndoRedoOnOtherCells(const TRasterCM16P &raster = TRasterCM16P(3, 3)) {
  setRasterCell(raster);
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_TRUE(TUndoManager::manager()->redo());
  emptyCell();
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_TRUE(TUndoManager::manager()->redo());
}

}  // namespace edittest
