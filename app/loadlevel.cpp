/*
 * Loads a file into the column after the last used one, or exposes a level the scene already has,
 * and makes both undoable. loadLevel tests the file, asks whether to vectorize a picture, and
 * takes snapshots on both sides of the load: SceneSlots tells whether anything changed, and
 * LevelLayout is what the undo record puts back. Exposing a level by name records just its place
 * and frame count, and repeats or reverses the edit of the cells. The first snapshots have to be
 * taken right before the load, or the record would take in changes that are not the load's.
 */
#include "loadlevel.h"

#include <algorithm>
#include <climits>

#include "appquestions.h"
#include "iconcache.h"
#include "iomanager.h"
#include "levelset.h"
#include "tapplication.h"
#include "tcursor.h"
#include "texception.h"
#include "tfiletype.h"
#include "timagereader.h"
#include "tlevel.h"
#include "tlevelreader.h"
#include "tmessage.h"
#include "tobserverregistry.h"
#include "trasterimage.h"
#include "tscenemodel.h"
#include "tsoundtrackreader.h"
#include "tvectorpalette.h"
#include "txshcell.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "txshlevelcolumn.h"
#include "txshsoundcolumn.h"
#include "twidget.h"

namespace {

TSceneModel &scene() { return TApplication::instance()->getScene(); }

int colorStyleCount() {
  TVectorPalette *palette = scene().getPalette();
  return palette ? palette->getStyleCount("colors") : 0;
}

void load(int column, const TFilePath &path, bool vectorized) {
  if (vectorized)
    scene().loadVectorizedLevel(0, column, path);
  else
    scene().loadFile(0, column, path);
}

// Why a file cannot be loaded, found before anyone is asked about it: what
// its reader takes of its start and, for pictures, their first frame, which
// the loaders take whole or not at all (a cut download reads its header
// well); "" when nothing was found.
std::wstring unreadableStart(const TFilePath &path, int kind) {
  try {
    // A sound has only its header checked. Kinds not listed here, scene files among them, come
    // back as "" and are left to the load itself.
    if (kind == TFileType::AUDIO_LEVEL) {
      TSoundTrackReader::checkHeader(path);
    } else if (kind == TFileType::RASTER_IMAGE || kind == TFileType::RASTER_LEVEL ||
               kind == TFileType::VECTOR_LEVEL) {
      TLevelReaderP reader(path);
      TLevelP info = reader ? reader->loadInfo() : TLevelP();
      if (!info || info->getFrameCount() == 0) return L"Unsupported format";
      TImageReaderP first = reader->getFrameReader(info->begin()->first);
      // A vector level needs no more than a readable list with at least one frame; its drawings
      // are not loaded here. A level without a frame reader is left to the load to judge.
      if (!first || kind == TFileType::VECTOR_LEVEL) return std::wstring();
      // The header goes first, so a bad one is refused with its own message before the whole
      // picture is decoded.
      TImageReader::checkHeader(first->getPath());
      TRasterImageP image(first->load());
      TRasterP raster = image ? image->getRaster() : TRasterP();
      if (!raster || raster->getLx() <= 0 || raster->getLy() <= 0) return L"Unsupported format";
    }
    return std::wstring();
  } catch (const TException &e) {
    // An empty message must not get out as it is: the caller takes "" to mean that nothing is
    // wrong.
    return e.getMessage().empty() ? std::wstring(L"Unsupported format") : e.getMessage();
  } catch (...) {
    return L"Unsupported format";
  }
}

}  // namespace

SceneSlots SceneSlots::current() {
  SceneSlots s;
  s.slots = scene().getSlots();
  TXsheet *sheet = scene().getXsheet();
  s.columnCount = sheet->getColumnCount();
  // Kept as smart pointers, so a column the load drops stays alive until the comparison and its
  // address cannot turn up again as that of a new column.
  for (int c = 0; c < s.columnCount; ++c) s.columns.push_back(TXshColumnP(sheet->getColumn(c)));
  s.levelCount = scene().getLevelSet()->getLevelCount();
  s.styleCount = colorStyleCount();
  return s;
}

// Levels and styles are compared by count, columns one by one in their order.
bool SceneSlots::sameAs(const SceneSlots &o) const {
  // A sound taking an empty column changes the columns alone.
  return slots.background == o.slots.background && slots.main == o.slots.main &&
         slots.soundtrack == o.slots.soundtrack &&
         columnCount == o.columnCount && levelCount == o.levelCount && styleCount == o.styleCount &&
         columns == o.columns;
}

LevelLayout LevelLayout::current() {
  LevelLayout l;
  l.slots = scene().getSlots();
  l.sheets = scene().copySheets();
  LevelSet *levels = scene().getLevelSet();
  for (int i = 0; i < levels->getLevelCount(); ++i) l.cast.push_back(TXshLevelP(levels->getLevel(i)));
  if (TVectorPalette *palette = scene().getPalette())
    for (int i = 0; i < palette->getStyleCount("colors"); ++i) l.colors.push_back(palette->getStyleId("colors", i));
  // Frame ids are recorded with pointers to their images; the drawings themselves are shared with
  // the level, not copied. Without a main level the map stays empty.
  if (const TXshLevelP &main = l.slots.main; main && main->getLevel())
    for (const auto &frame : *main->getLevel()) l.mainFrames.insert(frame);
  l.keys = ColumnKeys::read();
  return l;
}

// This layout is the goal, and from has to describe the state the scene is in now: drawings and
// styles are changed only where the two records differ. The cast and drawings come first, then the
// styles, then the columns that show them.
void LevelLayout::putBack(const LevelLayout &from) const {
  auto has = [](const auto &list, const auto &item) { return std::find(list.begin(), list.end(), item) != list.end(); };
  // The cast in its order: the load drops the levels no sheet shows any
  // more.
  LevelSet *levels = scene().getLevelSet();
  std::vector<TXshLevelP> now;
  for (int i = 0; i < levels->getLevelCount(); ++i) now.push_back(TXshLevelP(levels->getLevel(i)));
  if (now != cast) {
    // Taking every level out and putting the recorded ones back in is what restores the order.
    // Both lists hold references, so no level dies while it is out of the set.
    for (const TXshLevelP &level : now) levels->removeLevel(level.getPointer());
    for (const TXshLevelP &level : cast) levels->insertLevel(level.getPointer());
  }
  // Drawings are matched only when both records have the same main level; otherwise the change of
  // slot does the work. If the load added frame 3 to frames 1 and 2, undo removes 3 and redo sets
  // it again with its recorded drawing. Frames found in both records are left alone.
  if (const TXshLevelP &main = slots.main; main && main == from.slots.main && main->getLevel()) {
    TLevelP frames = main->getLevel();
    for (const auto &frame : from.mainFrames)
      if (!mainFrames.count(frame.first)) frames->removeFrame(frame.first);
    for (const auto &frame : mainFrames)
      if (!from.mainFrames.count(frame.first)) frames->setFrame(frame.first, frame.second);
  }
  if (TVectorPalette *palette = scene().getPalette()) {
    // An added style leaves its page, as a new style's undo has it.
    for (int id : from.colors)
      if (!has(colors, id)) palette->moveStyle(id, "", -1);
    for (int id : colors)
      if (!has(from.colors, id)) palette->moveStyle(id, "colors", -1);
  }
  scene().putBackLayout(slots, sheets);
  // Last, because rebuilding the columns can move or remove the keys of their pegbars.
  keys.restore();
}

long long LevelLayout::cellBytes() const {
  long long bytes = 0;
  for (const TSceneModel::SheetColumns &sheet : sheets)
    for (const TXshColumnP &column : sheet.columns) {
      // Cells count from row 0, not from the first used row: a column used from row 5 to row 9
      // counts 10 cells. The initial values cover a column that reports no range, and empty
      // columns add nothing.
      int r0 = 0, r1 = -1;
      if (column && column->getRange(r0, r1) > 0) bytes += (r1 + 1) * (long long)sizeof(TXshCell);
    }
  return bytes;
}

// Goes through the recorded sheets, children included, so a sound used only in a child sheet is
// counted too.
THeldObjects LevelLayout::reached() const {
  THeldObjects held;
  for (const TXshLevelP &level : cast) held.addLevel(level->getLevel().getPointer());
  for (const TXshLevelP &level : {slots.background, slots.main})
    if (level) held.addLevel(level->getLevel().getPointer());
  for (const auto &frame : mainFrames) held.addImage(frame.second.getPointer());
  held.addSound(slots.soundtrack.getPointer());
  for (const TSceneModel::SheetColumns &sheet : sheets)
    for (const TXshColumnP &column : sheet.columns)
      if (TXshSoundColumn *sound = column ? column->getSoundColumn() : nullptr)
        held.addSound(sound->getSoundTrack().getPointer());
  return held;
}

LoadLevelUndo::LoadLevelUndo(const LevelLayout &before, const LevelLayout &after) : m_before(before), m_after(after) {
  // Summed as long long and capped, since getSize returns an int: 3 billion bytes would otherwise
  // come out negative. It is worked out once, when the record is made.
  const long long bytes = (long long)sizeof *this + m_before.cellBytes() + m_after.cellBytes() +
                          (long long)m_before.reached().bytesBeyond(m_after.reached());
  m_size = int(std::min<long long>(bytes, INT_MAX));
}

void LoadLevelUndo::undo() const {
  // The argument is the state being left: after a load or a redo the scene stands as m_after
  // recorded it.
  m_before.putBack(m_after);
  // The tools must not go on drawing into a level the undo took away.
  TApplication::instance()->updateCurrentImage();
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
}

void LoadLevelUndo::redo() const {
  // The load's own result, the file not read again.
  m_after.putBack(m_before);
  TApplication::instance()->updateCurrentImage();
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
}

// True only when the scene changed and an undo record was added. A refusal, a cancel, a failed
// load and a declined replacement all give false.
bool IoManager::loadLevel(const TFilePath &path) {
  // Keeps a second load from starting while a question is on screen; the flag set below has the
  // same effect on calls that arrive during this one's question.
  if (isQuestionOpen()) return false;
  int column = scene().getLastUsedColumn() + 1;
  bool vectorized = false;
  int kind = TFileType::getInfo(path);
  // Refused before any question when what its reader takes of it shows it
  // cannot load.
  std::wstring refusal = unreadableStart(path, kind);
  if (!refusal.empty()) {
    TMessage::error("E_Loading_%1_%2", TMessage::ArgList(path, refusal));
    return false;
  }
  if (kind == TFileType::RASTER_IMAGE || kind == TFileType::RASTER_LEVEL) {
    int answer;
    {
      // The flag is the one of the scene commands' boxes.
      struct Flag {
        // Set and cleared by scope, so the flag also goes down when the question ends in an
        // exception.
        Flag() { IoManager::setQuestionOpen(true); }
        ~Flag() { IoManager::setQuestionOpen(false); }
      } flag;
      answer = AppQuestions::yesNoCancel("Q_Vectorize_%1", TMessage::ArgList(path));
    }
    if (answer == TMessage::Cancel) return false;
    vectorized = answer == TMessage::Yes;
  } else if (kind != TFileType::VECTOR_LEVEL && kind != TFileType::AUDIO_LEVEL && path.getType() != "kov") {
    // Vector levels, sounds and scene files go on without a question; other types end here without
    // a message.
    return false;
  }
  TMouse::theMouse.setCursorMode(TMouse::Busy);
  // Waiting events are handled before the snapshots, so whatever they change is not taken for a
  // result of the load.
  TWidget::processAllPendingMessages();
  SceneSlots before = SceneSlots::current();
  const LevelLayout layoutBefore = LevelLayout::current();
  try {
    load(column, path, vectorized);
    TApplication::instance()->updateCurrentImage();
    TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
  } catch (const TException &e) {
    // The cursor goes back to normal before the message, here and in the handler below.
    TMouse::theMouse.setCursorMode(TMouse::Normal);
    TMessage::error("E_Loading_%1_%2", TMessage::ArgList(path, e.getMessage()));
    return false;
  } catch (...) {
    TMouse::theMouse.setCursorMode(TMouse::Normal);
    TMessage::error("E_Loading_%1", TMessage::ArgList(path));
    return false;
  }
  SceneSlots after = SceneSlots::current();
  TMouse::theMouse.setCursorMode(TMouse::Normal);
  // A declined replace question loads nothing: no record, not modified.
  if (after.sameAs(before)) return false;
  // The full layout is copied a second time only now that a change is certain; a declined load is
  // spared that work.
  TUndoManager::manager()->add(new LoadLevelUndo(layoutBefore, LevelLayout::current()));
  TObserverRegistry::instance()->setSceneModified(true);
  if (path.getType() == "kov") IconCache::invalidateAll();
  // A level of a slot loaded in a sub-sheet went into the top sheet, which
  // is not shown: the user is told where.
  if (scene().getChildDepth() > 0) {
    // Only a slot that is filled and differs from before is reported. The main level is looked at
    // first, so one message at most is shown.
    const TSceneModel::Slots &now = after.slots, &was = before.slots;
    if (now.main && now.main != was.main)
      TMessage::info("I_MainLevelInTopSheet_%1", TMessage::ArgList(now.main->getName()));
    else if (now.background && now.background != was.background)
      TMessage::info("I_BackgroundInTopSheet_%1", TMessage::ArgList(now.background->getName()));
  }
  return true;
}

namespace {

// Shared by redo and undo, so both refresh the same things. The frame count is brought up to date
// before the notifications, so that observers find the new length.
void afterExposure() {
  TXsheet *sheet = getCurrentXsheet();
  sheet->updateFrameCount();
  TApplication::instance()->updateCurrentImage();
  TObserverRegistry *r = TObserverRegistry::instance();
  r->notify(TColumnHeadChange(-2));
  r->setSceneModified(true);
  r->notify(TXsheetChange());
  r->setSceneModified(true);
  r->notify(TStageChange());
}

}  // namespace

// Also does the first exposure, called from loadLevelByName. The level is looked up by name each
// time because the record keeps no pointer to it. With no frames nothing is done, not even
// inserting a column, and undo has the same test to match.
void UndoLoadLevelByName::redo() const {
  if (m_frameCount == 0) return;
  TXshLevel *level = scene().getLevelByName(m_name);
  if (!level || !level->getLevel()) return;
  TXsheet *sheet = getCurrentXsheet();
  if (m_newColumn)
    sheet->insertColumn(m_column, new TXshLevelColumn());
  else
    sheet->insertCells(m_row, m_column, m_frameCount);
  int i = 0;
  // One cell per frame in the level's order, without gaps for missing numbers: frames 1, 3 and 7
  // exposed at row 4 land in rows 4, 5 and 6.
  for (const auto &frame : *level->getLevel())
    sheet->setCell(m_row + i++, m_column, TXshCell(TXshLevelP(level), frame.first));
  afterExposure();
}

// Expects the sheet as redo left it, since it removes by position: the whole column if redo
// inserted one, otherwise the same block of cells.
void UndoLoadLevelByName::undo() const {
  if (m_frameCount == 0) return;
  TXsheet *sheet = getCurrentXsheet();
  if (m_newColumn)
    sheet->removeColumn(m_column);
  else
    sheet->removeCells(m_row, m_column, m_frameCount);
  afterExposure();
}

void IoManager::loadLevelByName(int row, int column, const std::wstring &levelName) {
  TXshLevel *level = scene().getLevelByName(levelName);
  if (!level) return;
  int frameCount = level->getLevel() ? level->getLevel()->getFrameCount() : 0;
  TXshColumn *existing = getCurrentXsheet()->getColumn(column);
  // A place that is empty or holds another kind of column, such as sound, gets a new column, so
  // level cells never go into a column not made for them.
  bool newColumn = !existing || !existing->getLevelColumn();
  auto *undo = new UndoLoadLevelByName(levelName, row, column, frameCount, newColumn);
  // The record does the edit itself, so the first exposure and a later redo run the same code.
  undo->redo();
  TUndoManager::manager()->add(undo);
}
