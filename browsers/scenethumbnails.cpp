// Thumbnails of the open scene: its levels, its sound columns and the scene
// itself.
#include "imageutils.h"
#include "levelset.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "texception.h"
#include "thumbnail.h"
#include "tobserverregistry.h"
#include "tofflinegl.h"
#include "trasterimage.h"
#include "tscenemodel.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "txshlevel.h"
#include "txshsoundcolumn.h"
#include "txsheet.h"

// LevelThumbnail ------------------------------------------------------------

LevelThumbnail::LevelThumbnail(const TDimension &iconSize, TXshLevel *level)
    : Thumbnail(iconSize), m_level(level) {}

LevelThumbnail::~LevelThumbnail() = default;

TXshLevel *LevelThumbnail::getLevel() const { return m_level.getPointer(); }

void LevelThumbnail::makeIcon() {
  // Starting from an empty list lets a repeated call rebuild the icon from the level's present
  // frames.
  clearFrames();
  m_current = 0;
  TLevelP level = m_level->getLevel();
  if (level && level->getFrameCount() > 0) {
    // Frames enter the list with their ids alone. Only the first is rendered here; setFrame()
    // draws the others when they are first shown.
    for (const TFrameId &fid : level->getFrameIds()) addFrame(fid);
    try {
      renderFrame(0);
    } catch (...) {
      // The red raster is stored in the frame itself, so a later setFrame(0) finds it and does not
      // try the failed render again.
      m_frames[0]->m_raster = TRaster32P(m_iconSize.lx, m_iconSize.ly);
      m_frames[0]->m_raster->fill(TPixelRGBM32::Red);
    }
    m_icon = m_frames[0]->m_raster;
    if (TRasterImageP(level->frame(m_frames[0]->m_fid))) {
      // The checkerboard goes into a copy, so the raster kept in the frame list stays as it was
      // rendered.
      m_icon = TRaster32P(m_icon->clone());
      overCheckerboard(m_icon);
    }
  } else {
    m_icon = TRaster32P(m_iconSize.lx, m_iconSize.ly);
    m_icon->fill(TPixelRGBM32::White);
  }
  m_iconMade = true;
}

void LevelThumbnail::renderFrame(int index) {
  TLevelP level = m_level->getLevel();
  TImageP image = level ? level->frame(m_frames[size_t(index)]->m_fid) : TImageP();
  if (TVectorImageP(image)) {
    // The cast gives a null palette when the level's palette is of another kind.
    renderVectorFrame(index, image, dynamic_cast<TVectorPalette *>(level->getPalette()));
    return;
  }
  TRaster32P ras(m_iconSize.lx, m_iconSize.ly);
  // What is neither a vector nor a raster image, a missing image included, becomes a red frame.
  if (TRasterImageP ri = image)
    ri->makeIcon(ras);
  else
    ras->fill(TPixelRGBM32(255, 0, 0));
  m_frames[size_t(index)]->m_raster = ras;
}

std::wstring LevelThumbnail::getName() const { return m_level->getName(); }

TFilePath LevelThumbnail::getPath() const { return TFilePath("__level__") + m_level->getName(); }

void LevelThumbnail::rename(const std::wstring &newName) {
  // An unchanged name must leave before the lookup below, which would find this very level and
  // report its name as used.
  if (newName == m_level->getName()) return;
  if (!TXshLevel::isValidName(newName)) throw TException(L"E_InvalidName");
  LevelSet *levels = TApplication::instance()->getScene().getLevelSet();
  if (levels->getLevelByName(newName)) throw TException(L"E_LevelNameAlreadyUsed");
  // Holds a reference of its own while the level is out of the set. Removing first and inserting
  // last means the name never changes while the set contains the level. Both checks come earlier,
  // so a refused name leaves the set untouched.
  TXshLevelP keep = m_level;
  levels->removeLevel(keep.getPointer());
  keep->setName(newName);
  levels->insertLevel(keep.getPointer());
  TObserverRegistry::instance()->notify(TColumnHeadChange());
  TObserverRegistry::instance()->notify(TCastChange());
}

bool LevelThumbnail::startDragDrop() { return dragText(L"__level__\\" + m_level->getName()); }

// CurrentSceneThumbnail -----------------------------------------------------

void CurrentSceneThumbnail::makeIcon() {
  clearFrames();
  m_current = 0;
  int n = TApplication::instance()->getXsheet()->getFrameCount();
  // Ids count from 1 while list indices count from 0: id 1 sits at index 0, and renderFrame()
  // passes that index on to the scene as it is.
  for (int i = 1; i <= n; ++i) addFrame(TFrameId(i));
  if (n > 0) {
    try {
      renderFrame(0);
    } catch (...) {
      m_frames[0]->m_raster = TRaster32P(m_iconSize.lx, m_iconSize.ly);
      m_frames[0]->m_raster->fill(TPixelRGBM32::Red);
    }
    m_icon = m_frames[0]->m_raster;
  } else {
    // A scene without frames gets a plain bluish icon, and the frame list stays empty.
    m_icon = TRaster32P(m_iconSize.lx, m_iconSize.ly);
    m_icon->fill(TPixelRGBM32(100, 100, 200));
  }
  m_iconMade = true;
}

void CurrentSceneThumbnail::renderFrame(int index) {
  TSceneModel &scene = TApplication::instance()->getScene();
  TOfflineGL *gl = TOfflineGL::getStock(m_iconSize);
  gl->makeCurrent();
  gl->clear(scene.getBackgroundColor());
  scene.renderFrame(gl, index);
  // The stock buffer is shared by everything drawn at this icon size, so the frame needs its own
  // copy of the pixels before the next drawing overwrites them.
  m_frames[size_t(index)]->m_raster = TRaster32P(gl->getRaster()->clone());
}

std::wstring CurrentSceneThumbnail::getName() const {
  return TApplication::instance()->getScene().getPath().getWideName();
}

TFilePath CurrentSceneThumbnail::getPath() const { return TFilePath("__scene__") + getName(); }

// Changes the name within the scene path held by the properties and then tells the observers; an
// invalid name throws before anything is altered.
void CurrentSceneThumbnail::rename(const std::wstring &newName) {
  if (!isValidTypedName(newName)) throw TException(L"E_InvalidName");
  SceneProperties *properties = TApplication::instance()->getScene().getProperties();
  properties->setScenePath(properties->getScenePath().withName(newName));
  TObserverRegistry::instance()->notify(TSceneNameChange());
}

bool CurrentSceneThumbnail::startDragDrop() { return dragText(L"__scene__\\" + getName()); }

// SoundtrackThumbnail -------------------------------------------------------

SoundtrackThumbnail::SoundtrackThumbnail(const TDimension &iconSize, TXshSoundColumn *column)
    : Thumbnail(iconSize), m_column(column) {
  // Paired with the release() in the destructor: the column stays usable for as long as this
  // thumbnail exists.
  m_column->addRef();
}

SoundtrackThumbnail::~SoundtrackThumbnail() {
  // Must come before release(), as it may still call stop() on the column. It does nothing when
  // this thumbnail has not started playback.
  setPlaying(false);
  m_column->release();
}

bool SoundtrackThumbnail::isPlaying() const { return m_column->isPlaying(); }

void SoundtrackThumbnail::makeIcon() {
  // Set before the bitmap is loaded, so a missing or unreadable file counts as done too: the
  // placeholder stays.
  m_iconMade = true;
  try {
    paintBitmapIcon(m_icon, "sound_file_icon.bmp");
  } catch (...) {
    paintPlaceholder(m_icon);
  }
}

void SoundtrackThumbnail::setPlaying(bool on) {
  // Compares with the last request made here, not with the column's own state, which isPlaying()
  // reports. Repeating a request therefore does not restart or stop the sound twice.
  if (on == m_playing) return;
  m_playing = on;
  if (on)
    m_column->play();
  else
    m_column->stop();
}

std::wstring SoundtrackThumbnail::getName() const { return m_column->getName(); }

TFilePath SoundtrackThumbnail::getPath() const {
  return TFilePath("__level__") + m_column->getName();
}

// Checks only the form of the name; unlike a level's rename, it does not look for another holder
// of the same name.
void SoundtrackThumbnail::rename(const std::wstring &newName) {
  if (!isValidTypedName(newName)) throw TException(L"E_InvalidName");
  m_column->setName(newName);
  TObserverRegistry::instance()->notify(TColumnHeadChange());
}

bool SoundtrackThumbnail::startDragDrop() {
  // The drag identifies the column by its id, where levels and the scene are identified by name.
  return dragText(L"__soundtrack__\\" + std::to_wstring(m_column->getId()));
}
