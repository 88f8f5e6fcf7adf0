#include "tapplication.h"

#include <set>

#include "editposition.h"
#include "iconcache.h"
#include "levelset.h"
#include "onionskinmask.h"
#include "sceneproperties.h"
#include "tcolorstyle.h"
#include "tgl.h"
#include "tlevel.h"
#include "tobserverregistry.h"
#include "tofflinegl.h"
#include "tpegbar.h"
#include "tscenemodel.h"
#include "tselection.h"
#include "tstroke.h"
#include "ttool.h"
#include "ttoolmanager.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tvembaimage.h"
#include "txshcell.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "undoxsheethooks.h"
#include "xshkeyframeselection.h"

namespace {

void invalidateIcons(const TImageP &image) { IconCache::invalidate(image); }
TApplication::IconInvalidator g_iconInvalidator = invalidateIcons;

void notifyStage() { TObserverRegistry::instance()->notify(TStageChange()); }
void notifyFrame(int row) { TObserverRegistry::instance()->notify(TFrameChange(row)); }
void notifyStageObject() { TObserverRegistry::instance()->notify(TStageObjectChange()); }
void notifyColumnHeads() { TObserverRegistry::instance()->notify(TColumnHeadChange(-2)); }
void notifyLevel() { TObserverRegistry::instance()->notify(TLevelChange()); }
// Only the position moved: the views follow, the scene is not marked.
void showColumnHeads() { TObserverRegistry::instance()->notifyLook(TColumnHeadChange(-2)); }
void showKeyFrames() { TObserverRegistry::instance()->notifyLook(TKeyFrameChange()); }
void showLevel() { TObserverRegistry::instance()->notifyLook(TLevelChange()); }

// The headers of the sheet's columns whose first cell shows the drawing:
// each shows the icon of its first drawing.
void notifyHeadsOf(TXsheet *sheet, const TImageP &image) {
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    TXshColumn *column = sheet->getColumn(c);
    int r0 = 0, r1 = -1;
    if (!column || !column->getLevelColumn() || column->getRange(r0, r1) <= 0) continue;
    if (sheet->getCell(r0, c).getImage() == image) TObserverRegistry::instance()->notify(TColumnHeadChange(c));
  }
}

// An empty drawing for a frame of the level, painted with the level's
// palette (the scene palette), so its strokes show the colours of their
// styles.
TImageP newDrawing(const TLevelP &level) {
  auto *image = new TVectorImage();
  image->setPalette(dynamic_cast<TVectorPalette *>(level->getPalette()));
  return TImageP(image);
}

// The undo records of the sheet act on the current sheet of the current
// state, found only when they run.
struct InstallUndoHooks {
  InstallUndoHooks() {
    UndoXsheetHooks hooks;
    hooks.currentXsheet = [] { return TApplication::instance()->getXsheet(); };
    hooks.isSplineMode = [] { return TApplication::instance()->isSplineMode(); };
    hooks.leavePegbarModes = [] { TApplication::instance()->leavePegbarModes(); };
    setUndoXsheetHooks(hooks);
  }
} installUndoHooks;

}  // namespace

struct TApplication::Imp {
  int column = 1;
  int row = 0;
  TPegbarId pegbar;
  TImageP image;
  TXshLevelP level;
  TFrameId levelFrame = TFrameId(0);
  bool imageModified = false;
  int mode = CellMode;
  TSceneModel scene;
  int styleIndex = 22;
  OnionSkinMask sceneMask, levelMask;
  bool playing = false;
};

TApplication::TApplication() : m_imp(std::make_unique<Imp>()) {
  m_imp->scene.setLayoutListener([this] { setCurrentCellNoFrameNotify(m_imp->row, 1); });
  m_imp->scene.setEditedLevel([this]() -> const TXshLevel * {
    return isLevelMode() ? m_imp->level.getPointer() : nullptr;
  });
}
TApplication::~TApplication() = default;

TApplication *TApplication::instance() {
  static TApplication application;
  return &application;
}

TXsheet *getCurrentXsheet() { return TApplication::instance()->getXsheet(); }

void TApplication::setIconInvalidator(IconInvalidator invalidator) {
  g_iconInvalidator = invalidator ? invalidator : invalidateIcons;
}

// ------------------------------------------------------------------ queries

TSceneModel &TApplication::getScene() { return m_imp->scene; }
TXsheet *TApplication::getXsheet() { return m_imp->scene.getXsheet(); }
int TApplication::getCurrentRow() const { return m_imp->row; }
int TApplication::getCurrentColumn() const { return m_imp->column; }
TPegbarId TApplication::getCurrentPegbarId() const { return m_imp->pegbar; }
TXshLevel *TApplication::getCurrentLevel() const { return m_imp->level.getPointer(); }
TFrameId TApplication::getCurrentLevelFrame() const { return m_imp->levelFrame; }
int TApplication::getCurrentStyleIndex() const { return m_imp->styleIndex; }
int TApplication::getMode() const { return m_imp->mode; }
bool TApplication::isCellMode() const { return m_imp->mode == CellMode; }
bool TApplication::isLevelMode() const { return m_imp->mode == LevelMode; }
bool TApplication::isSplineMode() const { return m_imp->mode == SplineMode; }
bool TApplication::isPegbarMode() const { return m_imp->mode == PegbarMode; }
bool TApplication::isPlaying() const { return m_imp->playing; }

TImageP TApplication::getCurrentImage() const {
  return isPegbarMode() ? TImageP() : m_imp->image;
}

TStroke *TApplication::getCurrentPegbarSpline() {
  if (!isSplineMode() && !isPegbarMode()) return nullptr;
  return getXsheet()->getPegbarSpline(m_imp->pegbar);
}

TColorStyle *TApplication::getCurrentStyle() {
  TVectorPalette *palette = m_imp->scene.getPalette();
  int index = m_imp->styleIndex;
  if (index < 0 || index >= palette->getStyleCount()) index = 4;
  return palette->getStyle(index);
}

TAffine TApplication::getCurrentPlacement() {
  return getXsheet()->getPlacement(m_imp->pegbar, m_imp->row);
}
TAffine TApplication::getCurrentParentPlacement() {
  return getXsheet()->getParentPlacement(m_imp->pegbar, m_imp->row);
}

std::wstring TApplication::getCurrentImagePath() {
  if (isLevelMode() && m_imp->level)
    return TFilePath(m_imp->level->getName()).withFrame(m_imp->levelFrame).getWideString();
  if (isCellMode() && m_imp->column >= 0) {
    const TXshCell &cell = getXsheet()->getCell(m_imp->row, m_imp->column);
    if (cell.getLevel())
      return TFilePath(cell.getLevel()->getName()).withFrame(cell.getFrameId()).getWideString();
  }
  return L"";
}

bool TApplication::isCurrentImageEditable() {
  int mode = m_imp->mode;
  if (mode == CellMode || mode == PegbarMode) {
    int c = m_imp->column;
    TXshColumn *column = c >= 0 ? getXsheet()->getColumn(c) : nullptr;
    if (!column) return true;
    if (column->isLocked()) return false;
    if (mode == PegbarMode) return column->getSoundColumn() == nullptr;
    if (!column->getLevelColumn()) return false;
    int row = m_imp->row;
    TXshCell cell = getXsheet()->getCell(row, c);
    if (cell.isEmpty()) {
      if (row == 0) return true;
      cell = getXsheet()->getCell(row - 1, c);
      if (cell.isEmpty()) return true;
    }
    return bool(TVectorImageP(cell.getImage()));
  }
  if (mode == LevelMode) return m_imp->level && !m_imp->level->isRaster();
  return true;
}

const OnionSkinMask &TApplication::getOnionSkinMask(bool level) const {
  return level ? m_imp->levelMask : m_imp->sceneMask;
}

void TApplication::setOnionSkinMask(const OnionSkinMask &mask, bool level) {
  (level ? m_imp->levelMask : m_imp->sceneMask) = mask;
  notifyStage();
}

// ------------------------------------------------------------------ setters

void TApplication::setPlaying(bool playing) {
  if (playing == m_imp->playing) return;
  m_imp->playing = playing;
  notifyFrame(-1);
  if (playing) return;
  if (isLevelMode())
    setCurrentLevelFrameNumber(m_imp->levelFrame);
  else
    setCurrentRow(m_imp->row);
  updateCurrentImage();
}

void TApplication::setCurrentRow(int row) {
  if (row < 0) row = 0;
  if (m_imp->playing) {
    m_imp->row = row;
    TColorStyle::m_currentFrame = row;
    notifyStage();
    notifyFrame(row);
    return;
  }
  switch (m_imp->mode) {
  case LevelMode:
    setCurrentCellNoFrameNotify(row, m_imp->column);
    break;
  case CellMode:
    if (row == m_imp->row) return;
    m_imp->row = row;
    updateCurrentImage();
    break;
  default:
    if (row == m_imp->row) return;
    m_imp->row = row;
    break;
  }
  TColorStyle::m_currentFrame = row;
  notifyStage();
  notifyStageObject();
  notifyFrame(row);
}

void TApplication::setCurrentLevelFrameNumber(const TFrameId &fid) {
  if (!isLevelMode()) return setCurrentRow(fid.getNumber() - 1);
  if (m_imp->playing) {
    m_imp->levelFrame = fid;
    notifyStage();
    notifyFrame(m_imp->row);
    return;
  }
  setCurrentLevelFrame(m_imp->level.getPointer(), fid);
}

void TApplication::setCurrentColumn(int) {
  if (m_imp->column == 1) return;
  m_imp->column = 1;
  m_imp->pegbar = TPegbarId::getColumnId(1);
  switch (m_imp->mode) {
  case CellMode: updateCurrentImage(); break;
  case LevelMode:
  case SplineMode: enterCellMode(); break;
  default: break;
  }
  notifyStage();
  notifyStageObject();
  showColumnHeads();
  showKeyFrames();
}

void TApplication::setCurrentCell(int row, int) {
  if (row < 0) row = 0;
  if (row == m_imp->row && m_imp->column == 1 && isCellMode()) return;
  if (isCellMode() || isLevelMode()) commitCurrentImage();
  m_imp->row = row;
  int oldColumn = m_imp->column;
  m_imp->column = 1;
  m_imp->pegbar = TPegbarId::getColumnId(1);
  bool wasSpline = isSplineMode();
  if (isLevelMode() || isSplineMode()) m_imp->mode = CellMode;
  TColorStyle::m_currentFrame = row;
  updateCurrentImage();
  if (oldColumn != 1) {
    showKeyFrames();
    showColumnHeads();
  } else if (wasSpline) {
    showColumnHeads();
  }
  notifyStageObject();
  notifyStage();
  notifyFrame(row);
}

void TApplication::setCurrentCellNoFrameNotify(int row, int column) {
  m_imp->pegbar = TPegbarId::getColumnId(1);
  bool wasSpline = isSplineMode();
  if (!isCellMode() || row != m_imp->row || column != 1 || m_imp->column != 1) {
    m_imp->row = row < 0 ? 0 : row;
    m_imp->column = 1;
    m_imp->mode = CellMode;
    notifyStageObject();
    updateCurrentImage();
    if (wasSpline) showColumnHeads();
  }
}

void TApplication::setCurrentLevelFrameAndRow(const TFrameId &fid) {
  int row = fid.getNumber() - 1;
  setCurrentCellNoFrameNotify(row, 1);
  setCurrentRow(row);
}

void TApplication::setCurrentLevelFrame(TXshLevel *level, const TFrameId &fid) {
  if (isLevelMode() && m_imp->level.getPointer() == level && m_imp->levelFrame == fid) return;
  if (isCellMode() || isLevelMode()) commitCurrentImage();
  const bool wasSpline = isSplineMode(), columnChanged = m_imp->column != 1;
  const TXshLevelP before = m_imp->level;
  m_imp->mode = LevelMode;
  m_imp->column = 1;
  m_imp->pegbar = TPegbarId::getColumnId(1);
  m_imp->level = level;
  m_imp->levelFrame = fid;
  updateCurrentImage();
  if (m_imp->level != before) showLevel();
  if (wasSpline || columnChanged) showColumnHeads();
  notifyStageObject();
  notifyStage();
  notifyFrame(m_imp->row);
}

void TApplication::enterCellMode() {
  if (isCellMode()) return;
  bool wasSpline = isSplineMode();
  m_imp->mode = CellMode;
  bool columnChanged = false;
  if (m_imp->column < 0) {
    m_imp->column = 1;
    columnChanged = true;
  }
  m_imp->pegbar = TPegbarId::getColumnId(m_imp->column);
  updateCurrentImage();
  if (wasSpline || columnChanged) showColumnHeads();
}

void TApplication::leavePegbarModes() {
  if (!isSplineMode() && !isPegbarMode()) return;
  enterCellMode();
  notifyStageObject();
}

void TApplication::leavePegbarMode() {
  if (!isPegbarMode()) return;
  enterCellMode();
  notifyStageObject();
}

void TApplication::editPegbarSpline(const TPegbarId &id) {
  if (isSplineMode() && m_imp->pegbar == id) return;
  commitCurrentImage();
  m_imp->mode = SplineMode;
  m_imp->pegbar = id;
  m_imp->image = TImageP();
  m_imp->level = TXshLevelP();
  m_imp->levelFrame = TFrameId(0);
  showLevel();
  if (getXsheet()->getMovementType(id) == TPegbar::NoPath) {
    getXsheet()->setMovementType(id, TPegbar::AlongPath);
    TObserverRegistry::instance()->setSceneModified(true);
  }
  updateCurrentImage();
  notifyStageObject();
}

void TApplication::setCurrentPegbar(const TPegbarId &id) {
  if (isPegbarMode() && m_imp->pegbar == id) return;
  commitCurrentImage();
  m_imp->mode = PegbarMode;
  m_imp->pegbar = id;
  m_imp->image = TImageP();
  bool hadLevel = bool(m_imp->level);
  m_imp->level = TXshLevelP();
  m_imp->levelFrame = TFrameId(0);
  m_imp->imageModified = false;
  if (id.isCamera()) m_imp->column = -1;
  notifyStageObject();
  if (hadLevel) showLevel();
}

void TApplication::setCurrentStyleIndex(int index) {
  int old = m_imp->styleIndex;
  m_imp->styleIndex = index;
  if (index != old) TObserverRegistry::instance()->notify(TColorStyleChange(index));
}

// ------------------------------------------------------------------ the image being edited

void TApplication::updateCurrentImage() {
  Imp &imp = *m_imp;
  switch (imp.mode) {
  case CellMode: {
    TXsheet *sheet = getXsheet();
    TXshCell cell = imp.column >= 0 ? sheet->getCell(imp.row, imp.column) : TXshCell();
    TImageP image = cell.getLevel() ? cell.getImage() : TImageP();
    if (imp.image && imp.image != image) commitCurrentImage();
    imp.image = image;
    TXshLevelP oldLevel = imp.level;
    int r = imp.row;
    while (cell.isEmpty() && r > 0 && imp.column >= 0) cell = sheet->getCell(--r, imp.column);
    imp.level = cell.m_level;
    imp.levelFrame = cell.getFrameId();
    if (imp.level != oldLevel) showLevel();
    break;
  }
  case LevelMode: {
    // The level's drawing under that id, its numbers with gaps or not.
    TImageP image;
    if (imp.level && imp.level->getLevel() && !(imp.levelFrame == TFrameId(0))) {
      TImageP frame = imp.level->getLevel()->frame(imp.levelFrame);
      if (TVectorImageP(frame)) image = frame;
    }
    if (TVectorImageP(imp.image) && imp.image != image) commitCurrentImage();
    imp.image = image;
    break;
  }
  case SplineMode: {
    TVectorImage *pathImage = new TVectorImage();
    imp.image = TImageP(pathImage);
    if (TStroke *spline = getXsheet()->getPegbarSpline(imp.pegbar))
      pathImage->addStroke(new TStroke(*spline), true);
    imp.level = TXshLevelP();
    imp.levelFrame = TFrameId(0);
    break;
  }
  default:
    break;
  }
  TToolManager *tools = TToolManager::instance();
  bool colorMapped = dynamic_cast<TVembaImage *>(getCurrentImage().getPointer()) != nullptr;
  tools->setTargetType(colorMapped ? 2 : 1);
  if (TTool *tool = tools->getCurrentTool()) tool->onImageChanged();
}

void TApplication::commitPegbarSpline() {
  Imp &imp = *m_imp;
  if (isSplineMode()) {
    TVectorImageP image(imp.image);
    if (!image || image->getStrokeCount() == 0) return;
    TStroke stroke(*image->getStroke(0));
    stroke.setStyle(3);
    getXsheet()->setPegbarSpline(imp.pegbar, &stroke);
    notifyStageObject();
  } else if (isCellMode() || isLevelMode()) {
    if (imp.image && imp.level && imp.level->getLevel()) {
      imp.imageModified = true;
      // The drawing's icons follow each edit, drawn again when next shown.
      IconCache::markStale(imp.image);
      notifyHeadsOf(getXsheet(), imp.image);
    }
  }
}

void TApplication::commitCurrentImage() {
  Imp &imp = *m_imp;
  if (imp.imageModified && (isCellMode() || isLevelMode()) && imp.level) {
    TLevelP level = imp.level->getLevel();
    if (level && g_iconInvalidator) {
      TImageP image = level->frame(imp.levelFrame);
      if (image) g_iconInvalidator(image);
    }
    // The edit marked the scene when it was made: leaving its drawing later,
    // after a save too, is no edit.
    if (level && level->getFrameCount() > 0 && level->begin()->first == imp.levelFrame)
      TObserverRegistry::instance()->notifyLook(TDrawingChange());
    notifyStage();
  }
  imp.imageModified = false;
}

namespace {

// The level of a column's first cell when a drawing above that cell joins
// it: a vector level, which at the root in the main level's column is the
// level of the main slot shown alone with every drawing of it, so that the
// layout update keeps the column's timing. A new level there would not
// keep its place in the layout. A main column the user placed keeps what
// it shows: a drawing there, empty or above the main level's cells, joins
// the main level.
TXshLevelP levelBelow(TSceneModel &scene, int column) {
  TXsheet *sheet = scene.getXsheet();
  TXshColumn *cells = sheet->getColumn(column);
  int r0 = 0, r1 = -1;
  const bool placedMain = scene.getChildDepth() == 0 && column == 1 && scene.isPlaced(1);
  TXshLevelP main(scene.getMainLevel());
  if (placedMain && main && main->getLevel() && main->getLevel()->getFrameCount() > 0 &&
      (!cells || cells->getRange(r0, r1) <= 0 || sheet->getCell(r0, column).m_level == main))
    return main;
  if (!cells || cells->getRange(r0, r1) <= 0) return TXshLevelP();
  TXshLevelP level = sheet->getCell(r0, column).m_level;
  if (!level || level->isRaster() || !level->getLevel() || level->getLevel()->getFrameCount() == 0)
    return TXshLevelP();
  if (scene.getChildDepth() > 0) return level;
  if (column != 1 || scene.getMainLevel() != level.getPointer()) return TXshLevelP();
  const TLevel::Table &frames = level->getLevel()->getTable();
  std::set<TFrameId> shown;
  for (int r = r0; r <= r1; ++r) {
    const TXshCell &cell = sheet->getCell(r, column);
    if (cell.isEmpty()) continue;
    if (cell.m_level != level || !frames.count(cell.getFrameId())) return TXshLevelP();
    shown.insert(cell.getFrameId());
  }
  return shown.size() == frames.size() ? level : TXshLevelP();
}

}  // namespace

TImageP TApplication::getOrCreateCurrentImage() {
  Imp &imp = *m_imp;
  if (TImageP image = getCurrentImage()) return image;
  if (isCellMode() && imp.column >= 0) {
    TXsheet *sheet = getXsheet();
    // A child, sound or locked column takes no cell: no level is made.
    TXshColumn *target = sheet->getColumn(imp.column);
    if (target && (!target->getLevelColumn() || target->isLocked())) return TImageP();
    TXshCell cell = sheet->getCell(imp.row, imp.column);
    if (cell.getLevel()) {
      if (cell.getLevel()->isRaster()) return TImageP();
      return getCurrentImage();
    }
    // The last cell above the row (-1: none), else the level below it.
    int m = -1;
    TXshLevelP below;
    auto neighbours = [&] {
      m = imp.row - 1;
      while (m >= 0 && sheet->getCell(m, imp.column).isEmpty()) --m;
      below = m < 0 ? levelBelow(imp.scene, imp.column) : TXshLevelP();
    };
    neighbours();
    // Cells set with no layout update may show a level no slot holds: it
    // takes the main slot before a new level could, which would make the
    // layout update let go of its cells.
    if (m < 0 && !below) imp.scene.adoptMainLevel();
    // The layout update keeps of the root's main column only the main
    // level's drawings: one of another vector level made there would be let
    // go of, and the edit with it. The column is laid out first, and the
    // drawing made in what it then shows.
    const TXshLevelP above = m >= 0 ? sheet->getCell(m, imp.column).m_level : TXshLevelP();
    const TXshLevel *joined = m >= 0 ? above.getPointer() : below.getPointer();
    if (imp.scene.getChildDepth() == 0 && imp.column == 1 && imp.scene.getMainLevel() &&
        joined != imp.scene.getMainLevel() && !(above && (above->isRaster() || !above->getLevel()))) {
      imp.scene.updateLayout();
      cell = sheet->getCell(imp.row, imp.column);
      neighbours();
    }
    if (cell.getLevel()) {
      // A drawing of the main level the layout shows there.
    } else if (m >= 0) {
      TXshLevelP level = sheet->getCell(m, imp.column).m_level;
      // A level with no drawing left (all cut) has none to follow.
      if (level->isRaster() || !level->getLevel() || level->getLevel()->getFrameCount() == 0) return TImageP();
      for (int i = m + 1; i <= imp.row; ++i) {
        // After the last drawing: a level numbered with gaps has a drawing
        // at its count plus one.
        const TFrameId fid(level->getLevel()->getFrameIds().back().getNumber() + 1);
        level->getLevel()->setFrame(fid, newDrawing(level->getLevel()));
        sheet->setCell(i, imp.column, TXshCell(level, fid));
      }
    } else if (below) {
      const TFrameId fid(below->getLevel()->getFrameIds().back().getNumber() + 1);
      below->getLevel()->setFrame(fid, newDrawing(below->getLevel()));
      sheet->setCell(imp.row, imp.column, TXshCell(below, fid));
    } else {
      TXshLevelP level(imp.scene.createLevel());
      level->getLevel()->setFrame(TFrameId(1), newDrawing(level->getLevel()));
      sheet->setCell(imp.row, imp.column, TXshCell(level, TFrameId(1)));
    }
    updateCurrentImage();
    // The fixed layout is the root sheet's: a child sheet keeps its columns,
    // but a drawing it adds to a slot's level is laid out at the root too
    // (the root's main column shows the main level one cell a drawing).
    const TXshLevel *made = sheet->getCell(imp.row, imp.column).getLevel();
    if (imp.scene.getChildDepth() == 0)
      imp.scene.updateLayout();
    else if (made && imp.scene.isSlotLevel(made))
      imp.scene.updateRootLayout();
    notifyLevel();
    notifyStageObject();
    notifyColumnHeads();
    return getCurrentImage();
  }
  if (isLevelMode() && imp.level && imp.level->getLevel() && !(imp.levelFrame == TFrameId(0))) {
    TLevelP level = imp.level->getLevel();
    // Drawings a level numbered with gaps already has stay.
    for (int i = level->getFrameCount() + 1; !(TFrameId(i) > imp.levelFrame); ++i)
      if (!level->getTable().count(TFrameId(i))) level->setFrame(TFrameId(i), newDrawing(level));
    imp.image = level->frame(imp.levelFrame);
    notifyLevel();
    return imp.image;
  }
  return TImageP();
}

// ------------------------------------------------------------------ frame stepping

void TApplication::goToStart() {
  if (isLevelMode()) return setCurrentLevelFrameNumber(TFrameId(1));
  int r0 = 0, r1 = 0;
  SceneProperties *props = m_imp->scene.getProperties();
  props->getPlayRange(r0, r1);
  setCurrentRow(props->getPlayRangeFlag() ? r0 : 0);
}

void TApplication::goToEnd() {
  if (isLevelMode()) {
    int n = m_imp->level && m_imp->level->getLevel() ? m_imp->level->getLevel()->getFrameCount() : 1;
    return setCurrentLevelFrameNumber(TFrameId(n));
  }
  int r0 = 0, r1 = 0;
  SceneProperties *props = m_imp->scene.getProperties();
  props->getPlayRange(r0, r1);
  int row = props->getPlayRangeFlag() ? r1 : m_imp->scene.getFrameCount() - 1;
  setCurrentRow(row < 0 ? 0 : row);
}

namespace {

// In level-frame mode Up and Down go from drawing to drawing of the level,
// over the gaps of its numbers; Down from the last goes past it, as Down
// from a column's last cell, and Up from the first stays.
TFrameId steppedFrame(const TXshLevel *xl, const TFrameId &fid, bool up) {
  const TLevelP level = xl ? xl->getLevel() : TLevelP();
  if (!level || level->getFrameCount() == 0) return up ? fid : TFrameId(fid.getNumber() + 1);
  const TLevel::Table &table = level->getTable();
  const TFrameId last = table.rbegin()->first;
  if (up) {
    if (fid > last) return fid.getNumber() - 1 > last.getNumber() ? TFrameId(fid.getNumber() - 1) : last;
    auto before = table.lower_bound(fid);
    return before == table.begin() ? fid : std::prev(before)->first;
  }
  auto after = table.upper_bound(fid);
  return after != table.end() ? after->first : TFrameId(std::max(fid, last).getNumber() + 1);
}

}  // namespace

void TApplication::goToPrevFrame() {
  if (isLevelMode())
    return setCurrentLevelFrameNumber(steppedFrame(m_imp->level.getPointer(), m_imp->levelFrame, true));
  setCurrentRow(m_imp->row - 1);
}

void TApplication::goToNextFrame() {
  if (isLevelMode())
    return setCurrentLevelFrameNumber(steppedFrame(m_imp->level.getPointer(), m_imp->levelFrame, false));
  setCurrentRow(m_imp->row + 1);
}

void TApplication::stepBack() {
  if (isLevelMode()) {
    int n = m_imp->levelFrame.getNumber();
    return setCurrentLevelFrameNumber(TFrameId(n >= 6 ? n - 5 : 1));
  }
  setCurrentRow(m_imp->row - 20 < 0 ? 0 : m_imp->row - 20);
}

void TApplication::stepForward() {
  if (isLevelMode()) {
    int n = m_imp->levelFrame.getNumber();
    return setCurrentLevelFrameNumber(TFrameId(n + 5 > 0 ? n + 5 : 1));
  }
  setCurrentRow(m_imp->row + 20);
}

void TApplication::toggleKeyFrame() {
  if (!isPegbarMode()) return;
  toggleKeyframe(getXsheet()->getPegbar(m_imp->pegbar), m_imp->row);
}

void TApplication::getCameraBox(T3DPointT<double> box[4], int row, double z) {
  TXsheet *sheet = getXsheet();
  TAffine a = sheet->getPlacement(TPegbarId::CameraId, row);
  double cameraZ = sheet->getZ(TPegbarId::CameraId, row);
  TDimension size = m_imp->scene.getProperties()->getCameraSize();
  double w = size.lx, h = size.ly;
  TPointD corners[4] = {a * TPointD(-w / 2, -h / 2), a * TPointD(w / 2, -h / 2),
                        a * TPointD(w / 2, h / 2), a * TPointD(-w / 2, h / 2)};
  TPointD centre = 0.5 * (corners[0] + corners[2]);
  double c = 1 + (cameraZ - z) * 0.001;
  for (int i = 0; i < 4; ++i) {
    TPointD p = centre + (corners[i] - centre) * c;
    box[i].x = p.x;
    box[i].y = p.y;
    box[i].z = z;
  }
}

// ------------------------------------------------------------------ reset

void TApplication::resetScene() {
  Imp &imp = *m_imp;
  TUndoManager::manager()->reset();
  TSelection::makeCurrent(nullptr);
  TObserverRegistry::instance()->setSceneModified(false);
  TImagePatternStrokeStyle::clearGlDisplayLists();
  imp.scene.clear();
  // What the closed scene's drawings left in the triangle cache and in the
  // offscreen renderer (icons) goes with it.
  tglReleaseKeptTriangles();
  TOfflineGL::releaseDriverMemory();
  imp.column = 1;
  imp.row = 0;
  TColorStyle::m_currentFrame = 0;
  imp.pegbar = TPegbarId();
  imp.image = TImageP();
  imp.level = TXshLevelP();
  imp.levelFrame = TFrameId(0);
  imp.imageModified = false;
  imp.mode = CellMode;
  imp.styleIndex = 22;
  imp.sceneMask.clear();
  imp.levelMask.clear();
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(true));
}

// ------------------------------------------------------------------ edit positions

void TApplication::getEditPosition(EditPosition &position) {
  switch (m_imp->mode) {
  case CellMode: position = EditPosition(m_imp->row, m_imp->column); break;
  case LevelMode:
    position = EditPosition(m_imp->level, m_imp->levelFrame);
    break;
  case SplineMode: position = EditPosition(m_imp->pegbar); break;
  default: position = EditPosition(); break;
  }
}

void TApplication::setEditPosition(const EditPosition &position) {
  switch (position.getKind()) {
  case EditPosition::Cell: setCurrentCellNoFrameNotify(position.m_row, position.m_column); break;
  case EditPosition::PegbarSpline: editPegbarSpline(position.m_pegbar); break;
  case EditPosition::LevelFrame: {
    // The drawing edited, of the level it was edited in, in level-frame mode
    // whichever row shows it; the cast takes back the level it let go of.
    TXshLevel *level = position.m_level.getPointer();
    if (!level) break;
    m_imp->scene.keepLevel(level);
    setCurrentLevelFrame(level, position.m_frameId);
    break;
  }
  default: break;
  }
}
