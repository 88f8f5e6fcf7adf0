#pragma once
// A pane built without a window over a small sheet: columns 0 and 1 hold
// drawings of the levels "A" and "B", column 2 a sound column, column 3 a
// drawing of "C". The clipboard is a plain variable.
#include <gtest/gtest.h>

#include "../app/apptest.h"
#include "levelset.h"
#include "selectioncommands.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "tscrollbar.h"
#include "tselection.h"
#include "tsoundtrack.h"
#include "tundo.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "txshlevelcolumn.h"
#include "txshsoundcolumn.h"
#include "xshcellarea.h"
#include "xshcolumnarea.h"
#include "xshrowarea.h"
#include "xshsoundscrub.h"
#include "xshviewer.h"

namespace xshtest {

// A playback clock that reads the milliseconds the test sets.
class SteppedClock final : public XshPlaybackClock {
public:
  explicit SteppedClock(long long *ms) : m_ms(ms) {}
  void restart() override { *m_ms = 0; }
  long long getTotalTime() const override { return *m_ms; }

private:
  long long *m_ms;
};

inline TDataP &clipboard() {
  static TDataP data;
  return data;
}

// The name of the level shown in the first cell of a column, "-" for none.
inline std::string nameOf(int c) {
  TXshColumn *column = getCurrentXsheet()->getColumn(c);
  if (!column) return "-";
  if (column->getSoundColumn()) return "S";
  TXshLevelColumn *lc = column->getLevelColumn();
  if (!lc || lc->isEmpty()) return "_";
  int r0, r1;
  lc->getRange(r0, r1);
  TXshLevel *level = lc->getCell(r0).getLevel();
  std::wstring n = level ? level->getName() : L"?";
  return std::string(n.begin(), n.end());
}

// Every column's name, e.g. "A B S C".
inline std::string layout() {
  std::string s;
  for (int c = 0; c < getCurrentXsheet()->getColumnCount(); ++c) s += (c ? " " : "") + nameOf(c);
  return s;
}

// The frame numbers of rows 0..n-1 of a column, "." for an empty cell,
// without the trailing empty ones.
inline std::string frameNumbers(int c, int n = 10) {
  std::string s;
  for (int r = 0; r < n; ++r) {
    const TXshCell &cell = getCurrentXsheet()->getCell(r, c);
    s += cell.isEmpty() ? "." : std::to_string(cell.getFrameId().getNumber());
  }
  while (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Frames 1..n of the level of a column's first cell on rows 0..n-1.
inline void exposeFrames(int c, int n) {
  TXshLevel *level = getCurrentXsheet()->getCell(0, c).getLevel();
  for (int r = 0; r < n; ++r) getCurrentXsheet()->setCell(r, c, TXshCell(TXshLevelP(level), TFrameId(r + 1)));
}

inline void addLevelColumn(int c, const std::wstring &name) {
  TApplication *app = TApplication::instance();
  TXshLevel *level = app->getScene().getLevelSet()->createLevelNamed(name, TLevelP(new TLevel()));
  getCurrentXsheet()->insertEmptyColumn(c);
  getCurrentXsheet()->setCell(0, c, TXshCell(TXshLevelP(level), TFrameId(1)));
}

// A new scene whose sheet holds "A B S C" (S the sound column, volume 0.25).
inline void buildSheet() {
  TApplication::instance()->resetScene();
  TXsheet *sheet = getCurrentXsheet();
  sheet->clear();
  addLevelColumn(0, L"A");
  addLevelColumn(1, L"B");
  auto *sound = new TXshSoundColumn();
  sheet->insertColumn(2, sound);
  sound->setSoundTrack(0, TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 4000), 0.25);
  addLevelColumn(3, L"C");
  TUndoManager::manager()->reset();
}

class Fixture : public ::testing::Test {
protected:
  void SetUp() override {
    apptest::makeRoot(false);
    setClipboardAccess({[] { return clipboard(); }, [](const TDataP &d) { clipboard() = d; }});
    clipboard() = TDataP();
    app = TApplication::instance();
    buildSheet();
    sheet = getCurrentXsheet();
    pane = new TXshViewer(nullptr, "P_XshView", 0);
    pane->setGeometry(TRect(0, 0, 499, 399));
    pane->configureNotify(pane->getSize());
    pane->activate();
    header = pane->getColumnArea();
    rows = pane->getRowArea();
  }
  void TearDown() override {
    TSelection::makeCurrent(nullptr);
    delete pane;
    TUndoManager::manager()->reset();
    app->resetScene();
  }
  // A header point of a column (-1: the camera strip, x from its left edge)
  // in the header area's widget coordinates.
  TPoint at(int c, int x, int y) const {
    int left = c < 0 ? 0 : TXshCellViewer::columnX(c);
    return TPoint(left + x, y) + header->getScrollPosition();
  }
  static TMouseEvent event(const TPoint &p, bool shift = false) {
    return TMouseEvent(p, 255, TMouseEvent::LeftButton | (shift ? TMouseEvent::ShiftKey : 0));
  }
  void clickHeader(int c, int x, int y, bool shift = false) {
    header->leftButtonDown(event(at(c, x, y), shift));
    header->leftButtonUp(event(at(c, x, y), shift));
  }
  std::vector<int> selected() {
    const std::set<int> &s = header->getColumnSelection().getIndices();
    return std::vector<int>(s.begin(), s.end());
  }

  TApplication *app = nullptr;
  TXsheet *sheet = nullptr;
  TXshViewer *pane = nullptr;
  TXshCellViewer12 *header = nullptr;
  TXshCellViewer21 *rows = nullptr;
};

}  // namespace xshtest
