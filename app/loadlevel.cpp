#include "loadlevel.h"

#include <algorithm>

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
    if (kind == TFileType::AUDIO_LEVEL) {
      TSoundTrackReader::checkHeader(path);
    } else if (kind == TFileType::RASTER_IMAGE || kind == TFileType::RASTER_LEVEL ||
               kind == TFileType::VECTOR_LEVEL) {
      TLevelReaderP reader(path);
      TLevelP info = reader ? reader->loadInfo() : TLevelP();
      if (!info || info->getFrameCount() == 0) return L"Unsupported format";
      TImageReaderP first = reader->getFrameReader(info->begin()->first);
      if (!first || kind == TFileType::VECTOR_LEVEL) return std::wstring();
      TImageReader::checkHeader(first->getPath());
      TRasterImageP image(first->load());
      TRasterP raster = image ? image->getRaster() : TRasterP();
      if (!raster || raster->getLx() <= 0 || raster->getLy() <= 0) return L"Unsupported format";
    }
    return std::wstring();
  } catch (const TException &e) {
    return e.getMessage().empty() ? std::wstring(L"Unsupported format") : e.getMessage();
  } catch (...) {
    return L"Unsupported format";
  }
}

void putBack(const TXshLevelP &before, const TXshLevelP &after) {
  if (before == after) return;
  if (after) scene().removeSpecialLevel(after.getPointer());
  if (before) {
    scene().insertLevel(before.getPointer());
    scene().setSpecialLevel(0, 0, before.getPointer());
  }
}

}  // namespace

SceneSlots SceneSlots::current() {
  SceneSlots s;
  s.background = scene().getBackgroundLevel();
  s.main = scene().getMainLevel();
  s.soundtrack = scene().getSoundtrack();
  s.columnCount = scene().getXsheet()->getColumnCount();
  s.levelCount = scene().getLevelSet()->getLevelCount();
  s.styleCount = colorStyleCount();
  return s;
}

bool SceneSlots::sameAs(const SceneSlots &o) const {
  return background == o.background && main == o.main && soundtrack == o.soundtrack &&
         columnCount == o.columnCount && levelCount == o.levelCount && styleCount == o.styleCount;
}

bool LoadLevelUndo::putSoundPlaceBack() const {
  if (m_soundIndex < 0) return false;
  TXsheet *sheet = scene().getXsheet();
  if (scene().getChildDepth() == 0) {
    // At the root only a soundtrack replaced comes back: its column holds
    // the slot again.
    if (!m_replaced || !m_replaced->getSoundColumn()) return false;
    scene().removeSoundtrack();
    if (sheet->getColumnCount() > 2) sheet->removeColumn(2);
    sheet->insertColumn(2, m_replaced.getPointer());
    scene().updateLayout();
    return true;
  }
  // In a child sheet the sound leaves its column, where the one it
  // replaced comes back.
  if (m_soundIndex < sheet->getColumnCount()) sheet->removeColumn(m_soundIndex);
  if (m_replaced) sheet->insertColumn(m_soundIndex, m_replaced.getPointer());
  scene().updateCountsAndLevels();
  return true;
}

void LoadLevelUndo::undo() const {
  bool slotChanged = m_before.background != m_after.background || m_before.main != m_after.main ||
                     m_before.soundtrack != m_after.soundtrack;
  if (!putSoundPlaceBack()) {
    putBack(m_before.background, m_after.background);
    putBack(m_before.main, m_after.main);
    if (m_before.soundtrack != m_after.soundtrack && m_after.soundtrack) scene().removeSoundtrack();
    if (!slotChanged && m_after.columnCount > m_before.columnCount &&
        m_column < scene().getXsheet()->getColumnCount())
      scene().getXsheet()->removeColumn(m_column);
  }
  LevelSet *levels = scene().getLevelSet();
  while (levels->getLevelCount() > m_before.levelCount && levels->getLevelCount() > 0)
    levels->removeLevel(levels->getLevel(levels->getLevelCount() - 1));
  TVectorPalette *palette = scene().getPalette();
  if (palette) {
    int page = -1;
    for (int i = 0; i < palette->getPageCount(); ++i)
      if (palette->getPageName(i) == "colors") page = i;
    while (page >= 0 && palette->getPageStyleCount(page) > m_before.styleCount &&
           palette->getPageStyleCount(page) > 0)
      palette->moveStyle(palette->getStyleId(page, palette->getPageStyleCount(page) - 1), "", -1);
  }
  // The tools must not go on drawing into a level the undo took away.
  TApplication::instance()->updateCurrentImage();
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
}

void LoadLevelUndo::redo() const {
  load(m_column, m_path, m_vectorized);
  TApplication::instance()->updateCurrentImage();
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
}

bool IoManager::loadLevel(const TFilePath &path) {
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
        Flag() { IoManager::setQuestionOpen(true); }
        ~Flag() { IoManager::setQuestionOpen(false); }
      } flag;
      answer = AppQuestions::yesNoCancel("Q_Vectorize_%1", TMessage::ArgList(path));
    }
    if (answer == TMessage::Cancel) return false;
    vectorized = answer == TMessage::Yes;
  } else if (kind != TFileType::VECTOR_LEVEL && kind != TFileType::AUDIO_LEVEL && path.getType() != "kov") {
    return false;
  }
  TMouse::theMouse.setCursorMode(TMouse::Busy);
  TWidget::processAllPendingMessages();
  SceneSlots before = SceneSlots::current();
  // A sound goes into column 2 of the current sheet in place of an empty
  // column (at the root also of the soundtrack's), else after the last.
  TXshColumnP soundPlace = kind == TFileType::AUDIO_LEVEL ? getCurrentXsheet()->getColumn(2) : nullptr;
  const bool replacing =
      soundPlace && (soundPlace->isEmpty() || (scene().getChildDepth() == 0 && soundPlace->getSoundColumn()));
  try {
    load(column, path, vectorized);
    TApplication::instance()->updateCurrentImage();
    TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
  } catch (const TException &e) {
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
  auto *undo = new LoadLevelUndo(column, path, vectorized, before, after);
  if (kind == TFileType::AUDIO_LEVEL)
    undo->setSoundPlace(replacing ? 2 : std::max(before.columnCount, 2), replacing ? soundPlace : TXshColumnP());
  TUndoManager::manager()->add(undo);
  TObserverRegistry::instance()->setSceneModified(true);
  if (path.getType() == "kov") IconCache::invalidateAll();
  return true;
}

namespace {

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
  for (const auto &frame : *level->getLevel())
    sheet->setCell(m_row + i++, m_column, TXshCell(TXshLevelP(level), frame.first));
  afterExposure();
}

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
  bool newColumn = !existing || !existing->getLevelColumn();
  auto *undo = new UndoLoadLevelByName(levelName, row, column, frameCount, newColumn);
  undo->redo();
  TUndoManager::manager()->add(undo);
}
