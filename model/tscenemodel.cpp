#include "tscenemodel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "defaultpalette.h"
#include "imageutils.h"
#include "levelset.h"
#include "leveltextures.h"
#include "modelpaths.h"
#include "sceneproperties.h"
#include "texception.h"
#include "tcolorstyle.h"
#include "tenv.h"
#include "tfilestatus.h"
#include "tfiletype.h"
#include "timageexception.h"
#include "timagereader.h"
#include "timagewriter.h"
#include "tistream.h"
#include "tlevelreader.h"
#include "tmessage.h"
#include "tofflinegl.h"
#include "tostream.h"
#include "tpegbar.h"
#include "tpegbarimp.h"
#include "tpegbarparams.h"
#include "tpegbartree.h"
#include "trasterimage.h"
#include "trop.h"
#include "tsoundtrack.h"
#include "stage.h"
#include "stagepainter.h"
#include "tsafefile.h"
#include "tsystem.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "txshcell.h"
#include "txshchildcolumn.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "txshlevelcolumn.h"
#include "txshsoundcolumn.h"

namespace {

// The generator text of scene files.
const std::string ProductPhrase = "the KOV";
const std::string EditionWord = "Kelm";
const std::string VersionText = "2.2 " + EditionWord;
const std::string GeneratorText = ProductPhrase + " " + VersionText;

// Ranges a scene file may give; outside them the file is refused (a zero
// camera or frame rate would divide by zero further on).
constexpr int MaxCameraSide = 16384;
constexpr int MaxFps = 918;

void defaultPainter(TXsheet *sheet, int row, const TAffine &view, const TRect &clip) {
  Stage::OpenGlPainter painter(view, clip);
  visitStageNoOnionSkin(painter, sheet, row);
}
TImageP defaultVectorizer(const TImageP &) { return TImageP(); }
int defaultQuestion(const std::string &key) { return TMessage::question(key); }
void followFrameRate(TSceneModel *scene);
void defaultNotice(const std::wstring &text) { TMessage::info("%1", TMessage::ArgList(text)); }

TSceneModel::RowPainter g_painter = defaultPainter;
TSceneModel::Vectorizer g_vectorizer = defaultVectorizer;
TSceneModel::Question g_question = defaultQuestion;
TSceneModel::Notice g_notice = defaultNotice;

std::wstring levelNameOf(const TFilePath &path) {
  std::wstring name = path.getWideName();
  if (name.size() > 4) name.resize(4);
  return name;
}

// The icon size: 128 pixels on the longer side of the camera.
TDimension iconSize(const TDimension &camera) {
  int w = std::max(camera.lx, 1), h = std::max(camera.ly, 1);
  if (w > h) return TDimension(128, std::max(1, int(128LL * h / w)));
  return TDimension(std::max(1, int(128LL * w / h)), 128);
}

}  // namespace

// ------------------------------------------------------------------ Imp

struct TSceneModel::Imp {
  TXsheetP root;
  TXsheetP current;
  TVectorPaletteP palette;
  std::unique_ptr<SceneProperties> properties;
  std::unique_ptr<LevelSet> levels;
  // (the sheet current when the child was opened, the column opened)
  std::vector<std::pair<TXsheetP, int>> openParents;
  TXshLevelP background, main;
  TSoundTrackP soundtrack;
  std::wstring soundtrackName;
  // The rebuild is a scene's read or a sound's removal: the main level
  // did not change, the main column keeps its cells as they are, none
  // when it has none.
  bool keepCells = false;
  // The rebuild is a scene's read: the cast keeps every level the file held.
  bool reading = false;
  // The user's cells in the root's columns 0 and 1 (see isPlaced).
  bool placed[2] = {false, false};

  Imp()
      : root(new TXsheet()), current(root), palette(createDefaultPalette()),
        properties(std::make_unique<SceneProperties>()), levels(std::make_unique<LevelSet>()) {}

  // The levels used anywhere in the scene (the root sheet and its child
  // sheets), sorted.
  std::vector<TXshLevel *> usedLevels() const {
    std::vector<TXshLevel *> used;
    root->getUsedLevels(used);
    std::sort(used.begin(), used.end());
    return used;
  }
};

TSceneModel::TSceneModel() : m_imp(std::make_unique<Imp>()) {}
TSceneModel::~TSceneModel() = default;

void TSceneModel::clear() { m_imp = std::make_unique<Imp>(); }

void TSceneModel::setLayoutListener(std::function<void()> listener) {
  m_layoutListener = std::move(listener);
}
void TSceneModel::setEditedLevel(std::function<const TXshLevel *()> level) { m_editedLevel = std::move(level); }
void TSceneModel::setRowPainter(RowPainter painter) { g_painter = painter ? painter : defaultPainter; }
void TSceneModel::setVectorizer(Vectorizer vectorizer) {
  g_vectorizer = vectorizer ? vectorizer : defaultVectorizer;
}
void TSceneModel::setQuestion(Question question) { g_question = question ? question : defaultQuestion; }
void TSceneModel::setNotice(Notice notice) { g_notice = notice ? notice : defaultNotice; }

// ------------------------------------------------------------------ queries

TXsheet *TSceneModel::getXsheet() const { return m_imp->current.getPointer(); }
TXsheet *TSceneModel::getParentXsheet() const { return m_imp->root.getPointer(); }
int TSceneModel::getFrameCount() const { return m_imp->current ? m_imp->current->getFrameCount() : 0; }
int TSceneModel::getChildDepth() const { return int(m_imp->openParents.size()); }

bool TSceneModel::isOpenXsheet(TXsheet *sheet) const {
  if (sheet == m_imp->current.getPointer()) return true;
  for (const auto &entry : m_imp->openParents)
    if (entry.first.getPointer() == sheet) return true;
  return false;
}

TVectorPalette *TSceneModel::getPalette() const { return m_imp->palette.getPointer(); }
SceneProperties *TSceneModel::getProperties() const { return m_imp->properties.get(); }
LevelSet *TSceneModel::getLevelSet() const { return m_imp->levels.get(); }
TFilePath TSceneModel::getPath() const { return m_imp->properties->getScenePath(); }

TXshLevel *TSceneModel::getLevelByName(const std::wstring &name) const {
  return m_imp->levels->getLevelByName(name);
}

int TSceneModel::getLastUsedColumn() const {
  TXsheet *sheet = getXsheet();
  for (int c = sheet->getColumnCount() - 1; c >= 0; --c) {
    TXshColumn *column = sheet->getColumn(c);
    if (column && !column->isEmpty()) return c;
  }
  return -1;
}

bool TSceneModel::isLevelUsed(TXshLevel *level) const {
  std::vector<TXshLevel *> used;
  getXsheet()->getUsedLevels(used);
  return std::find(used.begin(), used.end(), level) != used.end();
}

TPixelRGBM32 TSceneModel::getBackgroundColor() const {
  TVectorPalette *palette = getPalette();
  if (!palette) return TPixelRGBM32(0, 0, 0, 255);
  return palette->getStyle(palette->getStyleCount() > 21 ? 21 : 4)->getMainColor();
}

// ------------------------------------------------------------------ levels and slots

TXshLevel *TSceneModel::createLevel() {
  // A slot's level the cast let go of keeps its name: the file writes the
  // slot under it.
  std::set<std::wstring> held;
  for (const TXshLevelP &slot : {m_imp->background, m_imp->main})
    if (slot && m_imp->levels->getLevelByName(slot->getName()) != slot.getPointer()) held.insert(slot->getName());
  TXshLevel *level = m_imp->levels->createLevel(held);
  if (level->getLevel()) level->getLevel()->setPalette(getPalette());
  // A level made in a child sheet is the child's own: the slots feed the
  // root's columns.
  if (!m_imp->main && m_imp->openParents.empty()) m_imp->main = level;
  return level;
}

void TSceneModel::removeLevel(TXshLevel *level) { m_imp->levels->removeLevel(level); }
bool TSceneModel::insertLevel(TXshLevel *level) { return m_imp->levels->insertLevel(level); }
TXshLevel *TSceneModel::getBackgroundLevel() const { return m_imp->background.getPointer(); }
TXshLevel *TSceneModel::getMainLevel() const { return m_imp->main.getPointer(); }

void TSceneModel::adoptMainLevel() {
  if (m_imp->main || !m_imp->openParents.empty()) return;
  TXsheet *sheet = getXsheet();
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    TXshColumn *column = sheet->getColumn(c);
    TXshLevelColumn *levelColumn = column ? column->getLevelColumn() : nullptr;
    if (!levelColumn || levelColumn->isEmpty()) continue;
    int r0 = 0, r1 = -1;
    levelColumn->getRange(r0, r1);
    TXshLevel *level = levelColumn->getCell(r0).getLevel();
    if (level && !level->isRaster()) {
      m_imp->main = level;
      return;
    }
  }
}

TSoundTrack *TSceneModel::getSoundtrack() const { return m_imp->soundtrack.getPointer(); }
std::wstring TSceneModel::getSoundtrackName() const { return m_imp->soundtrackName; }

namespace {

// The root's cells of the level in a fixed column are the layout's: they go
// when the slot's level changes, the user's cells there stay.
void clearCellsOf(TXsheet *sheet, int col, const TXshLevel *level) {
  TXshColumn *column = sheet->getColumn(col);
  if (!level || !column || !column->getLevelColumn()) return;
  for (int r = column->getMaxFrame(); r >= 0; --r)
    if (sheet->getCell(r, col).m_level.getPointer() == level) sheet->clearCells(r, col, 1);
}

}  // namespace

void TSceneModel::setSpecialLevel(int, int, TXshLevel *level) {
  TXshLevelP held(level);
  if (!level) return;
  TXshLevelP &slot = level->isRaster() ? m_imp->background : m_imp->main;
  // The slots are the root's, whichever sheet is open: its slot column is
  // laid out at once, as a load at the root does.
  const int column = level->isRaster() ? 0 : 1;
  if (slot != held) {
    clearCellsOf(getParentXsheet(), column, slot.getPointer());
    m_imp->placed[column] = false;
  }
  slot = held;
  updateRootLayout();
  if (m_layoutListener) m_layoutListener();
}

void TSceneModel::removeSpecialLevel(TXshLevel *level) {
  TXshLevelP held(level);
  if (!level) return;
  m_imp->levels->removeLevel(level);
  // The slots are the root's, whichever sheet is open.
  clearCellsOf(getParentXsheet(), level->isRaster() ? 0 : 1, level);
  TXshLevelP &slot = level->isRaster() ? m_imp->background : m_imp->main;
  if (slot == held) {
    slot = TXshLevelP();
    m_imp->placed[level->isRaster() ? 0 : 1] = false;
  }
  updateRootLayout();
}

namespace {

// A flag up while it lives.
struct Raised {
  bool &flag;
  explicit Raised(bool &f) : flag(f) { flag = true; }
  ~Raised() { flag = false; }
};

bool isFree(TXshColumn *column) { return !column || (column->getLevelColumn() && column->isEmpty()); }

// Puts the column in place of the one at index, which goes; the column
// pegbar there, with its keys, stays for the new column.
void replaceColumn(TXsheet *sheet, int index, TXshColumn *column) {
  TXshColumnP held(column);
  sheet->insertColumn(index, column);
  sheet->getPegbarTree()->swapColumns(index, index + 1);
  sheet->removeColumn(index + 1);
}

// The root's column of the soundtrack, -1 when none shows it. Cells cut
// from its column give that a track of its own: then the last sound column,
// as the rebuild takes it.
int soundtrackColumn(TXsheet *sheet, const TSoundTrackP &track) {
  int last = -1;
  for (int c = sheet->getColumnCount() - 1; c >= 0 && track; --c) {
    TXshColumn *column = sheet->getColumn(c);
    TXshSoundColumn *sound = column ? column->getSoundColumn() : nullptr;
    if (sound && sound->getSoundTrack() == track) return c;
    if (sound && last < 0) last = c;
  }
  return last;
}

// A sound column into the sheet; no other column moves, and no column
// pegbar: the sound's place keeps its own, also past the last column. At
// the root it takes the soundtrack's column, else column 2 when that is
// free, else the next free place after it; in a child sheet, column 2 when
// that is empty, else the place after the last column that is not free
// (the empty ones after it are as none).
void placeSound(TXsheet *sheet, TXshColumn *sound, bool atRoot, const TSoundTrackP &soundtrack) {
  TXshColumnP held(sound);
  const int count = sheet->getColumnCount();
  int at = atRoot ? soundtrackColumn(sheet, soundtrack) : -1;
  if (at < 0 && atRoot) {
    at = 2;
    while (at < count && !isFree(sheet->getColumn(at))) ++at;
  } else if (at < 0) {
    TXshColumn *there = sheet->getColumn(2);
    int end = count;
    while (end > 0 && isFree(sheet->getColumn(end - 1))) --end;
    at = there && there->isEmpty() ? 2 : std::max(end, 2);
  }
  for (int c = count; c < at; ++c) replaceColumn(sheet, c, new TXshLevelColumn());
  replaceColumn(sheet, at, sound);
}

}  // namespace

void TSceneModel::putSound(TXshColumn *sound) {
  TXshColumnP held(sound);
  const bool atRoot = getChildDepth() == 0;
  placeSound(getXsheet(), sound, atRoot, m_imp->soundtrack);
  if (atRoot) {
    m_imp->soundtrack = sound->getSoundColumn()->getSoundTrack();
    m_imp->soundtrackName = sound->getName();
  }
  // A sound changes no level: the cast stays as it is.
  updateFrameCounts();
}

void TSceneModel::setSoundtrack(int, int, const TFilePath &path) {
  TXshColumnP sound(new TXshSoundColumn());
  static_cast<TXshSoundColumn *>(sound.getPointer())->loadSoundTrack(0, path, 0.4);
  putSound(sound.getPointer());
}

namespace {

TSceneModel::SheetColumns copyOf(TXsheet *sheet) {
  TSceneModel::SheetColumns copy{TXsheetP(sheet), {}};
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    TXshColumn *column = sheet->getColumn(c);
    copy.columns.push_back(column ? TXshColumnP(column->clone()) : TXshColumnP());
  }
  return copy;
}

}  // namespace

std::vector<TSceneModel::SheetColumns> TSceneModel::copySheets() const {
  std::vector<SheetColumns> sheets;
  for (TXsheet *sheet : sheetsOf(const_cast<TSceneModel *>(this))) sheets.push_back(copyOf(sheet));
  return sheets;
}

TSceneModel::SheetColumns TSceneModel::copyRoot() const { return copyOf(m_imp->root.getPointer()); }

bool TSceneModel::Slots::operator==(const Slots &o) const {
  return background == o.background && main == o.main && soundtrack == o.soundtrack &&
         soundtrackName == o.soundtrackName && placed[0] == o.placed[0] && placed[1] == o.placed[1];
}

TSceneModel::Slots TSceneModel::getSlots() const {
  const Imp &imp = *m_imp;
  return {imp.background, imp.main, imp.soundtrack, imp.soundtrackName, {imp.placed[0], imp.placed[1]}};
}

bool TSceneModel::isPlaced(int column) const { return column >= 0 && column < 2 && m_imp->placed[column]; }

void TSceneModel::setPlaced(int column, bool placed) {
  if (column >= 0 && column < 2) m_imp->placed[column] = placed;
}

void TSceneModel::putBackLayout(const Slots &slots, const std::vector<SheetColumns> &sheets) {
  m_imp->background = slots.background;
  m_imp->main = slots.main;
  m_imp->soundtrack = slots.soundtrack;
  m_imp->soundtrackName = slots.soundtrackName;
  m_imp->placed[0] = slots.placed[0];
  m_imp->placed[1] = slots.placed[1];
  for (const SheetColumns &recorded : sheets) {
    TXsheet *sheet = recorded.sheet.getPointer();
    const std::vector<TXshColumnP> &columns = recorded.columns;
    for (int c = 0; c < int(columns.size()); ++c) {
      TXshColumn *column = columns[size_t(c)].getPointer(), *now = sheet->getColumn(c);
      if (!column && now && now->getLevelColumn() && now->isEmpty()) continue;
      // The record keeps its copy: the sheet gets one of its own.
      column = column ? column->clone() : new TXshLevelColumn();
      // A place made by a cell, as the rebuild makes it: no pegbar of its own.
      if (c >= sheet->getColumnCount()) sheet->setCell(0, c, TXshCell());
      replaceColumn(sheet, c, column);
    }
    // Those after them go, the pegbars of their places staying.
    for (int c = int(columns.size()); c < sheet->getColumnCount(); ++c)
      if (!isFree(sheet->getColumn(c)) || !sheet->getColumn(c)) replaceColumn(sheet, c, new TXshLevelColumn());
    sheet->trimEmptyColumns(int(columns.size()));
  }
  updateFrameCounts();
  if (m_layoutListener) m_layoutListener();
}

void TSceneModel::removeSoundtrack() {
  // The soundtrack's column is the root's; it stays, empty, while columns
  // follow it.
  TXsheet *sheet = getParentXsheet();
  int at = soundtrackColumn(sheet, m_imp->soundtrack);
  m_imp->soundtrack = TSoundTrackP();
  m_imp->soundtrackName.clear();
  if (at >= 0 && at + 1 < sheet->getColumnCount())
    replaceColumn(sheet, at, new TXshLevelColumn());
  else if (at >= 0)
    sheet->removeColumn(at);
  Raised keep(m_imp->keepCells);
  updateRootLayout();
}

namespace {

// The cells of a column from row 0 to its last, when each one that is not
// empty shows a frame of the level and every frame of the level shows, or
// whatever frames they show when asPlaced; else none.
std::vector<TXshCell> timingOf(const TXshLevelColumn &column, const TXshLevelP &level, bool asPlaced) {
  int r0 = 0, r1 = -1;
  column.getRange(r0, r1);
  std::vector<TFrameId> fids = level->getLevel()->getFrameIds();
  std::vector<bool> shown(fids.size(), false);
  std::vector<TXshCell> cells;
  for (int r = 0; r <= r1; ++r) {
    const TXshCell &cell = column.getCell(r);
    if (!cell.isEmpty()) {
      if (cell.m_level != level) return {};
      // The ids come sorted.
      auto it = std::lower_bound(fids.begin(), fids.end(), cell.getFrameId());
      const bool found = it != fids.end() && *it == cell.getFrameId();
      if (!found && !asPlaced) return {};
      if (found) shown[size_t(it - fids.begin())] = true;
    }
    cells.push_back(cell);
  }
  if (!asPlaced && std::find(shown.begin(), shown.end(), false) != shown.end()) return {};
  return cells;
}

// Which of the level's cells a level column shows: none, some, or all that
// are not empty.
enum class Shows { None, Some, All };
Shows cellsOf(const TXshLevelColumn &column, const TXshLevel *level) {
  int r0 = 0, r1 = -1;
  column.getRange(r0, r1);
  bool some = false, all = true;
  for (int r = r0; r <= r1; ++r) {
    const TXshCell &cell = column.getCell(r);
    if (cell.isEmpty()) continue;
    if (cell.m_level.getPointer() == level)
      some = true;
    else
      all = false;
  }
  return !some ? Shows::None : all ? Shows::All : Shows::Some;
}

// Of the vector levels a column shows, the one that came first into the
// cast: the main level of a main column the user gave cells of other levels.
TXshLevel *firstInCast(TXsheet *sheet, int col, const LevelSet &levels) {
  TXshColumn *column = sheet->getColumn(col);
  TXshLevelColumn *levelColumn = column ? column->getLevelColumn() : nullptr;
  if (!levelColumn) return nullptr;
  std::set<const TXshLevel *> shown;
  int r0 = 0, r1 = -1;
  levelColumn->getRange(r0, r1);
  for (int r = r0; r <= r1; ++r) {
    const TXshLevel *level = levelColumn->getCell(r).getLevel();
    if (level && !level->isRaster()) shown.insert(level);
  }
  for (int i = 0; i < levels.getLevelCount() && !shown.empty(); ++i)
    if (shown.count(levels.getLevel(i))) return levels.getLevel(i);
  return nullptr;
}

}  // namespace

void TSceneModel::updateLayout() {
  // The fixed columns are the root's: an open child keeps its own.
  if (getChildDepth() > 0) {
    updateCountsAndLevels();
    return;
  }
  updateRootLayout();
}

bool TSceneModel::isSlotLevel(const TXshLevel *level) const {
  return level && (level == m_imp->main.getPointer() || level == m_imp->background.getPointer());
}

void TSceneModel::updateRootLayout() {
  TXsheet *sheet = m_imp->root.getPointer();
  Imp &imp = *m_imp;

  // 1. The slots, from the first cell of the level columns and the last
  // sound column; an empty main slot first takes the main column's level.
  // Past a read, an empty slot takes a level of its own column alone: a
  // level the user placed in another column stays the user's there.
  if (!imp.main) imp.main = firstInCast(sheet, 1, *imp.levels);
  TXshLevelP *slots[2] = {&imp.background, &imp.main};
  int soundFeed = -1;  // the last sound column
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    TXshColumn *column = sheet->getColumn(c);
    if (!column) continue;
    if (TXshLevelColumn *levelColumn = column->getLevelColumn()) {
      int r0 = 0, r1 = -1;
      if (levelColumn->isEmpty() || !levelColumn->getRange(r0, r1)) continue;
      TXshLevel *level = levelColumn->getCell(r0).getLevel();
      const int kind = level && level->isRaster() ? 0 : 1;
      TXshLevelP &slot = *slots[kind];
      if (level && !slot && (imp.reading || c == kind)) slot = level;
    } else if (TXshSoundColumn *sound = column->getSoundColumn()) {
      imp.soundtrack = sound->getSoundTrack();
      imp.soundtrackName = sound->getName();
      soundFeed = c;
    }
  }

  // Nothing the user made is lost. Columns 0 and 1 are rebuilt from their
  // slots while they show nothing but the slot's level; one that also shows
  // it with other cells stays as it is, one that does not show it goes after
  // the last column, as do child columns and sound columns from the fixed
  // places; every other column keeps its place, empty ones between
  // included, so a scene loads with its columns where they were saved. The
  // soundtrack's column from column 2 on stays where it is (the undo of an
  // edit puts back cells, not columns); one before it, or a soundtrack
  // without a column, goes to column 2 when that is free.
  TXshColumnP feeds[3];    // the column that fed each fixed column
  std::map<int, int> to;   // kept column -> its place, -1 after the last
  std::map<int, TXshColumnP> keptColumns;
  auto keep = [&](int c, TXshColumn *column, int place) {
    to[c] = place;
    keptColumns[c] = TXshColumnP(column);
  };
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    TXshColumn *column = sheet->getColumn(c);
    if (!column) continue;
    if (TXshLevelColumn *levelColumn = column->getLevelColumn()) {
      if (levelColumn->isEmpty()) continue;
      if (c >= 2) {
        keep(c, column, c);
        continue;
      }
      const TXshLevelP &slot = *slots[c];
      Shows shows = slot ? cellsOf(*levelColumn, slot.getPointer()) : Shows::None;
      // A scene read keeps the cells it was saved with, as does a column
      // the user placed.
      if (imp.reading || imp.placed[c])
        keep(c, column, c);
      else if (shows == Shows::All)
        feeds[c] = column;
      else if (shows == Shows::Some || !slot || !slot->getLevel() || slot->getLevel()->getFrameCount() == 0)
        keep(c, column, c);
      else
        keep(c, column, -1);
    } else if (column->getSoundColumn()) {
      if (c == soundFeed)
        feeds[2] = column;
      else
        keep(c, column, c >= 2 ? c : -1);
    } else if (column->getChildColumn()) {
      keep(c, column, c >= 3 ? c : -1);
    }
  }
  const bool userAt[2] = {to.count(0) && to[0] == 0, to.count(1) && to[1] == 1};
  // An empty column whose pegbar has keys keeps its place like a column
  // with cells: no column moves onto it, so its keys stay.
  std::set<int> keyedPlaces;
  sheet->getPegbarTree()->forEach([&](TPegbarImp *pegbar) {
    const TPegbarId id = pegbar->getId();
    int first = 0, last = 0;
    if (id.isColumn() && id.getIndex() >= 2 && id.getIndex() != soundFeed && !to.count(id.getIndex()) &&
        pegbar->getKeyframeRange(first, last))
      keyedPlaces.insert(id.getIndex());
  });
  int soundAt = -1;
  if (imp.soundtrack) {
    soundAt = soundFeed >= 2 ? soundFeed : !(to.count(2) && to[2] == 2) && !keyedPlaces.count(2) ? 2 : -1;
    if (soundFeed >= 0) to[soundFeed] = soundAt;
  }
  int next = 3;
  for (const auto &[c, place] : to) next = std::max(next, place + 1);
  for (int place : keyedPlaces) next = std::max(next, place + 1);
  if (imp.soundtrack && soundAt >= 0) next = std::max(next, soundAt + 1);
  for (auto &[c, place] : to)
    if (place < 0) place = next++;
  if (imp.soundtrack && soundAt < 0) soundAt = soundFeed >= 0 ? to[soundFeed] : next++;
  std::map<int, int> newIndex = to;  // old column -> column after the rebuild
  for (int k = 0; k < 2; ++k)
    if (feeds[k]) newIndex[k] = k;

  // The pegbars keep their animation across the rebuild; a column pegbar
  // follows its column, and that of an empty column stays in its place
  // unless a column moves there (never onto a keyed one).
  struct Snapshot {
    TPegbarId id, parent;
    TPegbarParams *params;
  };
  std::set<int> taken;
  for (const auto &entry : newIndex) taken.insert(entry.second);
  if (soundAt >= 0) taken.insert(soundAt);
  auto mapId = [&](const TPegbarId &id, bool &ok) {
    ok = true;
    if (!id.isColumn()) return id;
    auto it = newIndex.find(id.getIndex());
    if (it == newIndex.end()) {
      ok = !taken.count(id.getIndex());
      return ok ? id : TPegbarId();
    }
    return TPegbarId::getColumnId(it->second);
  };
  std::vector<Snapshot> snapshots;
  sheet->getPegbarTree()->forEach([&](TPegbarImp *pegbar) {
    bool ok = false;
    TPegbarId id = mapId(pegbar->getId(), ok);
    if (!ok) return;
    bool parentOk = false;
    TPegbarId parent = mapId(pegbar->getParent(), parentOk);
    snapshots.push_back({id, parentOk ? parent : TPegbarId::TableId, pegbar->getParams()});
  });

  // The main column keeps the timing given to it (holds, a first drawing
  // below row 1) while it shows the main level alone and every frame of it;
  // a scene read or a sound removed keeps its cells as they are.
  std::vector<TXshCell> mainTiming;
  bool asPlaced = false;  // it may leave frames out: no row takes them
  if (feeds[1] && imp.main && imp.main->getLevel()) {
    mainTiming = timingOf(*feeds[1]->getLevelColumn(), imp.main, false);
    if (mainTiming.empty() && imp.keepCells) {
      mainTiming = timingOf(*feeds[1]->getLevelColumn(), imp.main, true);
      asPlaced = true;
    }
  }

  // 2. An empty sheet.
  sheet->clear();

  // 3-5. Columns 0 and 1, or the user's columns there.
  std::vector<TFrameId> bgFids, mainFids;
  if (imp.background && imp.background->getLevel()) bgFids = imp.background->getLevel()->getFrameIds();
  if (imp.main && imp.main->getLevel()) mainFids = imp.main->getLevel()->getFrameIds();
  int b = int(bgFids.size()), m = int(mainFids.size()), n = std::max(b, m);
  if (userAt[0])
    sheet->insertColumn(0, keptColumns[0].getPointer());
  else if (imp.background && b > 0 && !imp.reading && !imp.placed[0])
    for (int r = 0; r < n; ++r) sheet->setCell(r, 0, TXshCell(imp.background, bgFids[size_t(r % b)]));
  if (userAt[1]) {
    sheet->insertColumn(1, keptColumns[1].getPointer());
  } else if (!imp.placed[1] && (feeds[1] || !imp.keepCells)) {
    // A main column the user emptied stays empty when its cells are kept.
    for (size_t r = 0; r < mainTiming.size(); ++r)
      if (!mainTiming[r].isEmpty()) sheet->setCell(int(r), 1, mainTiming[r]);
    if (imp.main && m > 0)
      for (int r = int(mainTiming.size()); r < (asPlaced ? b : n); ++r) {
        TFrameId fid;
        if (r < m && mainTiming.empty()) {
          fid = mainFids[size_t(r)];
        } else {
          const int laid = asPlaced ? int(mainTiming.size()) : std::max(m, int(mainTiming.size()));
          fid = TFrameId(mainFids.back().getNumber() + (r - laid + 1));
          imp.main->getLevel()->setFrame(fid, TImageP(new TVectorImage()));
        }
        sheet->setCell(r, 1, TXshCell(imp.main, fid));
      }
  }
  for (int k = 0; k < 2; ++k) {
    TXshColumn *rebuilt = sheet->getColumn(k);
    if (!feeds[k] || !rebuilt || !rebuilt->getLevelColumn()) continue;
    rebuilt->setStatus(feeds[k]->getStatus());
    rebuilt->setName(feeds[k]->getName());
  }

  // 6. The soundtrack and the kept columns, in the order of their places.
  std::map<int, TXshColumnP> placed;
  for (const auto &[c, place] : to)
    if (place >= 2 && c != soundFeed) placed[place] = keptColumns[c];
  if (imp.soundtrack) {
    TXshSoundColumn *sound = new TXshSoundColumn();
    placed[soundAt] = TXshColumnP(sound);
    TXshSoundColumn *fed = feeds[2] ? feeds[2]->getSoundColumn() : nullptr;
    if (fed && fed->getSoundTrack() == imp.soundtrack)
      sound->setSoundTrack(fed->getFirstRow(), imp.soundtrack, fed->getVolume());
    else
      sound->setSoundTrack(0, imp.soundtrack, 0.4);
    sound->setName(imp.soundtrackName);
    if (fed) sound->setStatus(fed->getStatus());
  }
  for (const auto &[place, column] : placed) {
    try {
      sheet->insertColumn(place, column.getPointer());
    } catch (const TException &) {
    }
  }

  // The tree comes back with the pegbars it had, no others: rebuilding an
  // already rebuilt sheet (a scene saved and loaded again) changes nothing.
  TPegbarTree *tree = sheet->getPegbarTree();
  tree->clear();
  for (const Snapshot &s : snapshots) tree->getPegbarAlone(s.id)->setParams(s.params);
  for (const Snapshot &s : snapshots) {
    if (!s.id.isNone()) tree->getPegbarAlone(s.id)->setParent(s.parent);
    deletePegbarParams(s.params);
  }

  updateCountsAndLevels();
}

void TSceneModel::updateFrameCounts() { followFrameRate(this); }

void TSceneModel::updateCountsAndLevels() {
  Imp &imp = *m_imp;
  // 7. Frame count, with the sound counted at the scene's frame rate.
  updateFrameCounts();

  // 8. Levels no sheet of the scene uses any more leave the set (not those
  // a scene read holds, nor the one edited where no cell shows it), and
  // those the sheets show are in it.
  const std::vector<TXshLevel *> used = imp.usedLevels();
  const TXshLevel *edited = m_editedLevel ? m_editedLevel() : nullptr;
  std::vector<TXshLevelP> unused;
  for (int i = 0; i < imp.levels->getLevelCount() && !imp.reading; ++i) {
    TXshLevel *level = imp.levels->getLevel(i);
    if (level != edited && !std::binary_search(used.begin(), used.end(), level)) unused.push_back(TXshLevelP(level));
  }
  for (const TXshLevelP &level : unused) imp.levels->removeLevel(level.getPointer());
  keepShownLevels();
}

void TSceneModel::keepShownLevels() {
  Imp &imp = *m_imp;
  std::vector<TXshLevel *> used;
  imp.root->getUsedLevels(used);
  for (TXshLevel *level : used) keepLevel(level);
}

void TSceneModel::keepLevel(TXshLevel *level) {
  LevelSet &levels = *m_imp->levels;
  for (int i = 0; i < levels.getLevelCount(); ++i)
    if (levels.getLevel(i) == level) return;
  if (!levels.insertLevel(level)) {
    level->setName(levels.getUniqueName(level->getName()));
    levels.insertLevel(level);
  }
}

// ------------------------------------------------------------------ child sheets

int TSceneModel::openChild(int column) {
  if (column < 0) throw TException("Bad column");
  TXsheet *sheet = getXsheet();
  TXshColumn *found = sheet->getColumn(column);
  TXshChildColumn *child = found ? found->getChildColumn() : nullptr;
  if (!child) {
    // Columns 0 to 2 of the root are the slots' (the rebuild of the layout
    // puts them back there): a child for one of them goes after the last
    // column.
    if (getChildDepth() == 0 && column < 3) column = std::max(sheet->getColumnCount(), 3);
    sheet->insertChildColumn(column);
    child = sheet->getColumn(column)->getChildColumn();
  }
  m_imp->openParents.push_back({m_imp->current, column});
  m_imp->current = TXsheetP(child->getXsheet());
  return column;
}

int TSceneModel::closeChild() {
  if (m_imp->openParents.empty()) return -1;
  auto entry = m_imp->openParents.back();
  m_imp->openParents.pop_back();
  updateXsheetIcon();
  m_imp->current = entry.first;
  m_imp->current->updateFrameCount();
  return entry.second;
}

// ------------------------------------------------------------------ drawing

void TSceneModel::renderFrame(TOfflineGL *gl, int row) {
  TDimension camera = m_imp->properties->getCameraSize();
  gl->clear(getBackgroundColor());
  if (camera.lx <= 0 || camera.ly <= 0) return;
  int lx = gl->getLx(), ly = gl->getLy();
  double s = std::min(double(lx) / camera.lx, double(ly) / camera.ly);
  TAffine cameraPlacement = getXsheet()->getPlacement(TPegbarId::CameraId, row);
  TAffine inverse;
  try {
    inverse = cameraPlacement.inv();
  } catch (const TException &) {
    return;
  }
  TAffine view = TScale(s) * TTranslation(camera.lx * 0.5, camera.ly * 0.5) * inverse;
  gl->initMatrix();  // one unit per pixel, y up
  g_painter(getXsheet(), row, view, TRect(0, 0, lx - 1, ly - 1));
}

namespace {

// Renders a row into a new raster of that size; without offscreen OpenGL,
// a raster of the background colour.
TRaster32P renderToRaster(TSceneModel *scene, int row, const TDimension &size) {
  TRaster32P result(size.lx, size.ly);
  try {
    TOfflineGL *gl = TOfflineGL::getStock(size);
    scene->renderFrame(gl, row);
    result->copy(gl->getRaster());
  } catch (const TException &) {
    result->fill(scene->getBackgroundColor());
  }
  return result;
}

}  // namespace

void TSceneModel::updateXsheetIcon() {
  TRaster32P &icon = getXsheet()->getIcon();
  if (!icon) icon = TRaster32P(TXsheet::IconWidth, TXsheet::IconHeight);
  icon->copy(renderToRaster(this, 0, icon->getSize()));
}

void TSceneModel::updateChildIcons() {
  TXsheetP saved = m_imp->current;
  std::set<TXsheet *> seen{m_imp->root.getPointer()};
  std::vector<TXsheet *> work{m_imp->root.getPointer()};
  while (!work.empty()) {
    TXsheet *sheet = work.back();
    work.pop_back();
    for (int c = 0; c < sheet->getColumnCount(); ++c) {
      TXshColumn *column = sheet->getColumn(c);
      TXshChildColumn *child = column ? column->getChildColumn() : nullptr;
      if (!child || !child->getXsheet() || !seen.insert(child->getXsheet()).second) continue;
      work.push_back(child->getXsheet());
      m_imp->current = TXsheetP(child->getXsheet());
      updateXsheetIcon();
      m_imp->current = saved;
    }
  }
}

std::vector<TXsheet *> sheetsOf(TSceneModel *scene) {
  std::vector<TXsheet *> sheets{scene->getParentXsheet()};
  for (size_t i = 0; i < sheets.size(); ++i) {
    TXsheet *sheet = sheets[i];
    for (int c = 0; c < sheet->getColumnCount(); ++c) {
      TXshColumn *column = sheet->getColumn(c);
      TXshChildColumn *child = column ? column->getChildColumn() : nullptr;
      TXsheet *inner = child ? child->getXsheet() : nullptr;
      if (inner && std::find(sheets.begin(), sheets.end(), inner) == sheets.end()) sheets.push_back(inner);
    }
  }
  return sheets;
}

namespace {

template <class F>
void walkSoundColumns(TSceneModel *scene, F f) {
  for (TXsheet *sheet : sheetsOf(scene))
    for (int c = 0; c < sheet->getColumnCount(); ++c) {
      TXshColumn *column = sheet->getColumn(c);
      TXshSoundColumn *sound = column ? column->getSoundColumn() : nullptr;
      if (sound && f(sound)) return;
    }
}

// Sound columns cover the rows of the scene's frame rate; the frame counts
// of the sheets follow, inner sheets first.
void followFrameRate(TSceneModel *scene) {
  int fps = scene->getProperties()->getFps();
  walkSoundColumns(scene, [&](TXshSoundColumn *sound) {
    sound->setFrameRate(fps);
    return false;
  });
  std::vector<TXsheet *> sheets = sheetsOf(scene);
  for (auto it = sheets.rbegin(); it != sheets.rend(); ++it) (*it)->updateFrameCount();
}

}  // namespace

void collectSoundColumns(std::vector<TXshSoundColumn *> &columns, TSceneModel *scene) {
  walkSoundColumns(scene, [&](TXshSoundColumn *sound) {
    columns.push_back(sound);
    return false;
  });
}

TXshSoundColumn *findSoundColumn(TSceneModel *scene, int id) {
  TXshSoundColumn *found = nullptr;
  walkSoundColumns(scene, [&](TXshSoundColumn *sound) {
    if (sound->getId() != id) return false;
    found = sound;
    return true;
  });
  return found;
}

// ------------------------------------------------------------------ scene file

void TSceneModel::save(const TFilePath &path) {
  SceneProperties *props = m_imp->properties.get();
  props->setScenePath(path);
  props->setSavedPath(path);
  TXsheet *root = getParentXsheet();
  // Level names become data file names: none may collide.
  m_imp->levels->makeNamesStorable();

  // Everything is written into a work folder beside the scene, then swapped
  // in (tsafefile.h): a failure leaves the previous save intact, a kill
  // leaves a swap the next load or save completes.
  TFilePath folder = path.getParentDir();
  std::wstring name = path.getWideName();
  std::wstring dataName = name + L"_files";
  TFolderSwap swap(folder, name);
  TFilePath work = swap.getWorkFolder();
  TFilePath workScene = work + path.withoutParentDir();
  TFilePath workData = work + dataName;
  TSystem::mkDir(workData);

  // The scene's picture is the root's, also while a child sheet is open.
  TRaster32P icon;
  {
    TXsheetP current = m_imp->current;
    m_imp->current = m_imp->root;
    try {
      icon = renderToRaster(this, 0, iconSize(props->getCameraSize()));
    } catch (...) {
      m_imp->current = current;
      throw;
    }
    m_imp->current = current;
  }
  TImageWriter::save(workData + "icon.bmp", TRasterP(icon));

  TOStream os(workScene);
  os.openChild("kov", {{"version", "1.0"}});
  os.child("generator") << GeneratorText;
  os.openChild("properties");
  TDimension camera = props->getCameraSize();
  os.child("camera") << camera.lx << camera.ly;
  os.child("fps") << props->getFps();
  int r0 = 0, r1 = 0;
  props->getPlayRange(r0, r1);
  os.child("playrange") << r0 << r1 << (props->getPlayRangeFlag() ? "on" : "off");
  if (!props->getHGuides().empty()) {
    TOStream guides = os.child("hGuides");
    for (double d : props->getHGuides()) guides << d;
  }
  if (!props->getVGuides().empty()) {
    TOStream guides = os.child("vGuides");
    for (double d : props->getVGuides()) guides << d;
  }
  os.closeChild();
  {
    TOStream palette = os.child("palette");
    palette << *static_cast<TPersist *>(getPalette());
  }
  os.openChild("levels");
  for (int i = 0; i < m_imp->levels->getLevelCount(); ++i)
    os << static_cast<TPersist *>(m_imp->levels->getLevel(i));
  os.closeChild();
  writeSlots(os);
  {
    TOStream sheet = os.child("xsheet");
    sheet << *static_cast<TPersist *>(root);
  }
  os.closeChild();
  os.close();

  std::wstring note = swap.commit({dataName, path.withoutParentDir().getWideString()});
  if (!note.empty()) g_notice(note);
}

void TSceneModel::writeSlots(TOStream &os) const {
  // The slots' levels, the cast's by reference. One the cast let go of is
  // written whole unless its name is another level's (its data file would
  // take that one's place): a load then fills the slot from the cells.
  std::vector<std::pair<const char *, TXshLevel *>> slots;
  std::set<std::wstring> names;
  for (const auto &[tag, level] : {std::pair{"background", m_imp->background.getPointer()},
                                   std::pair{"main", m_imp->main.getPointer()}}) {
    if (!level) continue;
    TXshLevel *holder = m_imp->levels->getLevelByName(level->getName());
    if (holder != level && (holder || !level->hasStorableName() || !names.insert(level->getName()).second))
      continue;
    slots.emplace_back(tag, level);
  }
  const bool placed = m_imp->placed[0] || m_imp->placed[1];
  if (slots.empty() && !placed) return;
  os.openChild("slots");
  for (const auto &[tag, level] : slots) {
    TOStream slot = os.child(tag);
    slot << static_cast<TPersist *>(level);
  }
  // The columns of the user's cells, which a rebuild keeps as they are.
  for (int c = 0; c < 2; ++c)
    if (m_imp->placed[c]) os.child("placed") << c;
  os.closeChild();
}

void TSceneModel::loadData(const TFilePath &path, bool import) {
  takeReadNotes();
  try {
    readFile(path, import);
  } catch (const TException &) {
    takeReadNotes();
    throw;
  } catch (...) {
    takeReadNotes();
    throw TException("Loading error.");
  }
  std::wstring notes = takeReadNotes();
  if (!notes.empty()) g_notice(notes);
}

void TSceneModel::readFile(const TFilePath &path, bool import) {
  Imp &imp = *m_imp;
  // In import mode the file's properties go to a record of their own.
  std::unique_ptr<SceneProperties> own;
  if (import) {
    own = std::move(imp.properties);
    imp.properties = std::make_unique<SceneProperties>();
  }
  struct Restore {
    Imp &imp;
    std::unique_ptr<SceneProperties> &own;
    ~Restore() {
      if (own) imp.properties = std::move(own);
    }
  } restore{imp, own};

  // Objects the stream made that are not levels are kept until it is done.
  std::vector<TSmartPointerT<TSmartObject>> heldObjects;
  std::vector<std::unique_ptr<TPersist>> heldPersists;
  std::vector<TXshLevelP> gathered;
  std::set<TXshLevel *> gatheredSet;
  auto gather = [&](TXshLevel *level) {
    if (level && gatheredSet.insert(level).second) gathered.push_back(TXshLevelP(level));
  };
  TVectorPaletteP importedPalette;
  // The slots the file names (a scene written before it kept them names
  // none: a load fills them from the cells).
  TXshLevelP slotBackground, slotMain;
  bool placed[2] = {false, false};

  // A save killed while it swapped its files in is completed first; in a
  // folder that can't be written its new version is read where it lies.
  TFilePath folder = path.getParentDir(), sceneFile = path;
  std::wstring dataName = path.getWideName() + L"_files";
  TFilePath data = folder + dataName;
  bool readOnly = false;
  std::wstring note = TFolderSwap::recover(folder, path.getWideName(), &readOnly);
  if (!note.empty()) g_notice(note);
  if (readOnly) {
    sceneFile = TFolderSwap::locate(folder, path.getWideName(), path.withoutParentDir().getWideString());
    data = TFolderSwap::locate(folder, path.getWideName(), dataName);
    addReadNote(TMessage::makeText("E_InterruptedSave_%1", TMessage::ArgList(path)));
  }

  // Texture styles the file names are read only from the root's texture
  // and library folders and the scene's data folder.
  std::vector<TFilePath> places{data};
  try {
    TFilePath root = TEnv::getRootDir();
    places.push_back(root + "textures");
    places.push_back(root + "library");
  } catch (const TException &) {
    // no root: the data folder only
  }
  TTextureStyle::setStoredPlaces(places);

  {
    TIStream is(sceneFile);
    if (!is) throw TException(path.getWideString() + L": Can't open file");
    is.setRepositoryPath(data);
    std::string tag;
    bool isScene = false;
    try {
      isScene = is.matchTag(tag) && tag == "kov";
    } catch (const TException &) {
    }
    if (!isScene) throw TException("Bad file format");
    is.getTagAttribute("version");

    SceneProperties *props = imp.properties.get();
    while (is.matchTag(tag)) {
      if (tag == "generator") {
        is.getString();
      } else if (tag == "properties") {
        std::string property;
        while (is.matchTag(property)) {
          if (property == "camera") {
            int w = 0, h = 0;
            is >> w >> h;
            if (w < 1 || h < 1 || w > MaxCameraSide || h > MaxCameraSide)
              throw TException("Bad file format");
            props->setCameraSize(TDimension(w, h));
          } else if (property == "fps") {
            int fps = 0;
            is >> fps;
            if (fps < 1 || fps > MaxFps) throw TException("Bad file format");
            props->setFps(fps);
          } else if (property == "playrange") {
            int r0 = 0, r1 = 0;
            std::string word;
            is >> r0 >> r1 >> word;
            props->setPlayRange(r0, r1);
            props->setPlayRangeFlag(word == "on");
          } else if (property == "hGuides" || property == "vGuides") {
            std::vector<double> &guides =
                property == "hGuides" ? props->getHGuides() : props->getVGuides();
            while (!is.eos()) {
              double d = 0;
              is >> d;
              if (!std::isfinite(d)) throw TException("Bad file format");
              guides.push_back(d);
            }
          } else {
            throw TException("unexpected property tag: " + property);
          }
          if (!is.matchEndTag()) throw TException("expected end tag");
        }
      } else if (tag == "palette") {
        if (import) {
          importedPalette = new TVectorPalette();
          is >> *static_cast<TPersist *>(importedPalette.getPointer());
        } else {
          is >> *static_cast<TPersist *>(getPalette());
        }
      } else if (tag == "levels") {
        while (!is.eos()) {
          TPersist *object = nullptr;
          is >> object;
          if (!object) continue;
          if (auto *smart = dynamic_cast<TSmartObject *>(object)) {
            heldObjects.push_back(TSmartPointerT<TSmartObject>(smart));
            gather(dynamic_cast<TXshLevel *>(object));
          } else {
            heldPersists.emplace_back(object);
          }
        }
      } else if (tag == "slots") {
        std::string slot;
        while (is.matchTag(slot)) {
          if (slot == "placed") {
            int c = -1;
            is >> c;
            if (c != 0 && c != 1) throw TException("Bad file format");
            placed[c] = true;
            if (!is.matchEndTag()) throw TException(slot + " : missing end tag");
            continue;
          }
          if (slot != "background" && slot != "main") throw TException(slot + " : unexpected tag");
          TPersist *object = nullptr;
          is >> object;
          auto *level = dynamic_cast<TXshLevel *>(object);
          if (auto *smart = dynamic_cast<TSmartObject *>(object))
            heldObjects.push_back(TSmartPointerT<TSmartObject>(smart));
          else
            delete object;
          if (!level || level->isRaster() != (slot == "background")) throw TException("Bad file format");
          (slot == "main" ? slotMain : slotBackground) = level;
          if (!is.matchEndTag()) throw TException(slot + " : missing end tag");
        }
      } else if (tag == "xsheet") {
        is >> *static_cast<TPersist *>(getXsheet());
        std::vector<TXshLevel *> used;
        getXsheet()->getUsedLevels(used);
        for (TXshLevel *level : used) gather(level);
      } else {
        throw TException(tag + " : unexpected tag");
      }
      if (!is.matchEndTag()) throw TException(tag + " : missing end tag");
    }
    if (!is.matchEndTag()) throw TException("kov : missing end tag");
  }

  if (!import) {
    imp.properties->setScenePath(path);
    imp.properties->setSavedPath(path);
  }

  std::map<int, int> styleMap;
  for (const TXshLevelP &level : gathered) {
    if (import) {
      level->setName(imp.levels->getUniqueName(level->getName()));
      mergeLevelPalette(level.getPointer(), getPalette(), styleMap);
    } else if (level->getLevel()) {
      level->getLevel()->setPalette(getPalette());
    }
    // Two levels of one name would write one data file: the second one
    // gets a name of its own.
    if (!imp.levels->insertLevel(level.getPointer())) {
      level->setName(imp.levels->getUniqueName(level->getName()));
      imp.levels->insertLevel(level.getPointer());
    }
  }

  if (import) {
    followFrameRate(this);
  } else {
    for (const TXshLevelP &level : {slotBackground, slotMain})
      if (level && level->getLevel() && !gatheredSet.count(level.getPointer()))
        level->getLevel()->setPalette(getPalette());
    imp.background = slotBackground;
    imp.main = slotMain;
    imp.placed[0] = placed[0];
    imp.placed[1] = placed[1];
    Raised keep(imp.keepCells), read(imp.reading);
    updateLayout();
  }
}

void TSceneModel::load(const TFilePath &path) {
  TSceneModel fresh;
  fresh.loadData(path, false);
  fresh.updateChildIcons();
  std::swap(m_imp, fresh.m_imp);
}

void TSceneModel::insertScene(int, int column, const TFilePath &path) {
  TXshColumn *existing = column >= 0 ? getXsheet()->getColumn(column) : nullptr;
  bool made = !(existing && existing->getChildColumn());
  int columnCount = getXsheet()->getColumnCount();
  column = openChild(column);
  try {
    loadData(path, true);
  } catch (...) {
    // Nothing of a failed import stays: the child is closed and the
    // columns made for it go.
    closeChild();
    if (made) {
      getXsheet()->removeColumn(column);
      while (getXsheet()->getColumnCount() > columnCount)
        getXsheet()->removeColumn(getXsheet()->getColumnCount() - 1);
    }
    throw;
  }
  closeChild();
  updateChildIcons();
}

// ------------------------------------------------------------------ loading files

void TSceneModel::loadFile(int row, int column, const TFilePath &path, bool ask) {
  // Whether the user lets the file take the place of what is there.
  auto replaces = [ask](bool taken, const char *question) {
    return !ask || !taken || g_question(question) == TMessage::Yes;
  };
  switch (TFileType::getInfo(path)) {
  case TFileType::RASTER_IMAGE:
  case TFileType::RASTER_LEVEL:
    if (!replaces(bool(m_imp->background), "Q_ReplaceBGLevel")) return;
    loadBackgroundLevel(row, column, path);
    return;
  case TFileType::VECTOR_LEVEL:
    if (!replaces(bool(m_imp->main), "Q_ReplaceMainLevel")) return;
    loadMainLevel(row, column, path);
    return;
  case TFileType::AUDIO_LEVEL:
    // In a child sheet the sound goes in beside the root's soundtrack.
    if (!replaces(bool(m_imp->soundtrack), getChildDepth() > 0 ? "Q_AddSoundToSubSheet" : "Q_ReplaceSoundtrack"))
      return;
    // The new sound is read before the old one goes.
    setSoundtrack(row, column, path);
    return;
  default:
    if (path.getType() == "kov") insertScene(row, column, path);
    return;
  }
}

void TSceneModel::loadMainLevel(int row, int column, const TFilePath &path) {
  TLevelReaderP reader(path);
  if (!reader) throw TImageException(path, "Can't read file");
  TLevelP info = reader->loadInfo();
  if (!info || info->getFrameCount() == 0) throw TImageException(path, "Can't read file");
  TLevelP level(new TLevel());
  level->setPalette(info->getPalette());
  for (const TFrameId &fid : info->getFrameIds()) {
    TImageP image;
    if (TImageReaderP frameReader = reader->getFrameReader(fid)) image = frameReader->load();
    if (!TVectorImageP(image)) image = TImageP(new TVectorImage());
    level->setFrame(fid, image);
  }
  TXshLevel *xlevel = m_imp->levels->createLevelNamed(levelNameOf(path), level);
  std::map<int, int> styleMap;
  mergeLevelPalette(xlevel, getPalette(), styleMap);
  setSpecialLevel(row, column, xlevel);
}

void TSceneModel::loadBackgroundLevel(int row, int column, const TFilePath &path) {
  TLevelReaderP reader(path);
  if (!reader) return;
  TLevelP info;
  std::vector<TFrameId> fids;
  TRaster32P first;
  try {
    info = reader->loadInfo();
    if (!info) return;
    fids = info->getFrameIds();
    if (fids.empty()) return;
    TImageReaderP frameReader = reader->getFrameReader(fids.front());
    TRasterImageP image(frameReader ? frameReader->load() : TImageP());
    if (!image) return;
    first = LevelTextures::toRaster32(image->getRaster());
  } catch (const TException &) {
    return;
  }
  if (!first || first->getLx() <= 0 || first->getLy() <= 0) return;

  LevelTextures textures(first->getLx(), first->getLy());
  TLevelP level(new TLevel());
  for (size_t i = 0; i < fids.size(); ++i) {
    TRaster32P source;
    if (i == 0) {
      source = first;
    } else {
      try {
        TImageReaderP frameReader = reader->getFrameReader(fids[i]);
        TRasterImageP image(frameReader ? frameReader->load() : TImageP());
        if (image) source = LevelTextures::toRaster32(image->getRaster());
      } catch (const TException &) {
      }
    }
    if (!source || source->getLx() <= 0 || source->getLy() <= 0) continue;
    TRasterImage *image = new TRasterImage(TRasterP(textures.make(source)));
    image->setDpi(textures.getDpiX(), textures.getDpiY());
    level->setFrame(fids[i], TImageP(image));
  }
  TXshLevel *xlevel = m_imp->levels->createLevelNamed(levelNameOf(path), level);
  xlevel->setRaster(true);
  xlevel->setPath(path);
  setSpecialLevel(row, column, xlevel);
}

void TSceneModel::loadVectorizedLevel(int row, int column, const TFilePath &path) {
  TLevelP level(new TLevel());
  level->setPalette(getPalette());
  int stored = 0;
  auto store = [&](const TImageP &image) {
    TRasterImageP raster(image);
    if (!raster || !raster->getRaster()) return;
    TVectorImageP vector(g_vectorizer(image));
    if (!vector) return;
    vector->transform(TTranslation(-raster->getRaster()->getLx() * 0.5,
                                   -raster->getRaster()->getLy() * 0.5));
    vector->setPalette(getPalette());
    level->setFrame(TFrameId(++stored), TImageP(vector.getPointer()));
  };
  if (TFileType::getInfo(path) == TFileType::RASTER_LEVEL) {
    TLevelReaderP reader(path);
    if (!reader) return;
    TLevelP info = reader->loadInfo();
    if (!info) return;
    for (const TFrameId &fid : info->getFrameIds()) {
      TImageReaderP frameReader = reader->getFrameReader(fid);
      if (frameReader) store(frameReader->load());
    }
  } else {
    // A read error goes to the caller, which reports it.
    TImageP image = TImageReader::load(path);
    if (!image) return;
    store(image);
  }
  // Nothing usable: the main level stays as it is.
  if (stored == 0) return;
  TXshLevel *xlevel = m_imp->levels->createLevelNamed(levelNameOf(path), level);
  setSpecialLevel(row, column, xlevel);
}
