#include "txshlevel.h"

#include "levelfiles.h"
#include "leveltextures.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <memory>
#include <utility>

#include "modelpaths.h"
#include "texception.h"
#include "tfiletype.h"
#include "timageexception.h"
#include "timagereader.h"
#include "tistream.h"
#include "tlevelreader.h"
#include "tlevelwriter.h"
#include "tostream.h"
#include "trasterimage.h"
#include "trop.h"
#include "txshcell.h"

namespace {

TPersistDeclarationT<TXshLevel> levelDeclaration("level");

// Letters and digits only: the extension becomes the data file's type.
bool isSafeExtension(const std::string &ext) {
  if (ext.empty() || ext.size() > 16) return false;
  for (unsigned char c : ext)
    if (!std::isalnum(c)) return false;
  return true;
}

// A level file of this type (a movie, "nol") keeps all its frames in one
// file under the plain name.
bool isOneFileLevel(const std::string &ext) {
  return TFileType::getInfo(TFilePath("level." + ext)) == TFileType::RASTER_LEVEL;
}

}  // namespace

TImageP TXshCell::getImage() const {
  if (!m_level) return TImageP();
  TLevelP level = m_level->getLevel();
  return level ? level->frame(m_frameId) : TImageP();
}

TXshLevel::TXshLevel() : m_level(new TLevel()) {}

TXshLevel::TXshLevel(const std::wstring &name, const TLevelP &level) : m_level(level) { setName(name); }

TXshLevel::~TXshLevel() = default;

void TXshLevel::setName(const std::wstring &name) {
  m_name = name;
  m_shortName = name.size() >= 5 ? name.substr(0, 4) + L"~" : name;
}

bool TXshLevel::isValidName(const std::wstring &name) {
  return isSafeFileNamePart(name) && name != L"__empty" && name != L"__raster" && name != L"_raster";
}

std::string TXshLevel::getStoredType() const {
  std::string ext = m_raster ? m_path.getType() : "pli";
  return ext.empty() ? "tif" : ext;
}

bool TXshLevel::hasStorableName() const {
  if (!isValidName(m_name)) return false;
  std::string type = getStoredType();
  TFilePath file = TFilePath(L"data") + (m_name + L"." + toWideString(type));
  if (file.getWideName() != m_name || file.getFrame() != TFrameId(TFrameId::NO_FRAME)) return false;
  return !(m_raster && m_name == L"icon" && type == "bmp");
}

namespace {

// The source size lx x ly of a texture tx x ty at dpiX x dpiY, when reading
// a picture of that size makes this texture at this resolution again.
bool readerMakes(int tx, int ty, double dpiX, double dpiY, int &lx, int &ly) {
  lx = std::max(1, int(std::lround(tx * 100.0 / dpiX)));
  ly = std::max(1, int(std::lround(ty * 100.0 / dpiY)));
  LevelTextures made(lx, ly);
  bool resized = made.getLx() != lx || made.getLy() != ly;
  return resized && made.getLx() == tx && made.getLy() == ty && std::abs(made.getDpiX() - dpiX) < 1e-6 &&
         std::abs(made.getDpiY() - dpiY) < 1e-6;
}

// The level's raster frames at 100 dpi over the same area, when they are
// textures of dpiX x dpiY that reading makes: the source's own pictures when
// it still has them at that size, else the textures resampled. Otherwise
// (100 dpi, or a resolution of the frames' own) the level itself: its
// pixels and resolution are kept.
TLevelP atSourceSize(const TLevelP &level, double dpiX, double dpiY, const TFilePath &source) {
  if ((dpiX == 100.0 && dpiY == 100.0) || dpiX <= 0 || dpiY <= 0) return level;
  for (auto it = level->begin(); it != level->end(); ++it) {
    TRasterImageP image(it->second);
    TRaster32P texture = image ? TRaster32P(image->getRaster()) : TRaster32P();
    if (!texture) continue;
    // The reader decides on the first picture.
    int lx, ly;
    if (!readerMakes(texture->getLx(), texture->getLy(), dpiX, dpiY, lx, ly)) return level;
    break;
  }
  TLevelReaderP reader;
  try {
    if (levelExists(source)) reader = TLevelReaderP(source);
    if (reader && !reader->loadInfo()) reader = TLevelReaderP();
  } catch (const TException &) {
    reader = TLevelReaderP();
  }
  TLevelP copy(new TLevel());
  copy->setName(level->getName());
  copy->setPalette(level->getPalette());
  for (auto it = level->begin(); it != level->end(); ++it) {
    TRasterImageP image(it->second);
    TRaster32P texture = image ? TRaster32P(image->getRaster()) : TRaster32P();
    if (!texture) {
      copy->setFrame(it->first, it->second);
      continue;
    }
    int lx = std::max(1, int(std::lround(texture->getLx() * 100.0 / dpiX)));
    int ly = std::max(1, int(std::lround(texture->getLy() * 100.0 / dpiY)));
    TRaster32P picture;
    try {
      TImageReaderP frameReader = reader ? reader->getFrameReader(it->first) : TImageReaderP();
      TRasterImageP original(frameReader ? frameReader->load() : TImageP());
      if (original) picture = LevelTextures::toRaster32(original->getRaster());
    } catch (const TException &) {
    }
    if (!picture || picture->getLx() != lx || picture->getLy() != ly) {
      picture = TRaster32P(lx, ly);
      TRop::resample(picture, texture, TScale(double(lx) / texture->getLx(), double(ly) / texture->getLy()), 1);
    }
    TRasterImage *sized = new TRasterImage(TRasterP(picture));
    sized->setDpi(100.0, 100.0);
    copy->setFrame(it->first, TImageP(sized));
  }
  return copy;
}

}  // namespace

void TXshLevel::saveData(TOStream &os) {
  std::string ext = getStoredType();
  // The name becomes a file name: refuse one that would leave the folder.
  if (!isValidName(m_name)) throw TException(L"Bad level name: " + m_name);
  TFilePath dataFile = os.getRepositoryPath() + (m_name + L"." + toWideString(ext));
  bool empty = !m_level || m_level->getFrameCount() == 0;
  if (empty) os << "__empty";
  std::pair<double, double> sourceDpi(100.0, 100.0);
  if (m_raster) {
    double dpiX = 100.0, dpiY = 100.0;
    if (!empty) {
      TRasterImageP ri(m_level->begin()->second);
      if (ri) ri->getDpi(dpiX, dpiY);
    }
    // Frames held as textures are written at their source's size, so the
    // file keeps the picture's size and aspect; reading makes the textures
    // again.
    sourceDpi = {dpiX, dpiY};
    os << "__raster" << dpiX << dpiY << m_name;
    // A single frame read back from a plain file comes back as frame 1:
    // another frame id is kept by storing the level as frame files.
    bool multiFrame = (!empty && m_level->getFrameCount() > 1) || m_path.getDots() == ".." ||
                      (!empty && m_level->begin()->first != TFrameId(1));
    os << (multiFrame ? "_" + ext : ext);
    // The reader looks for frame files ("name..ext") when the extension is
    // marked: have the writer make them even for one frame.
    if (multiFrame && !isOneFileLevel(ext)) dataFile = dataFile.withFrame(TFrameId::EMPTY_FRAME);
  } else {
    os << m_name;
  }
  if (empty) return;
  TLevelWriterP writer(dataFile);
  if (!writer) throw TImageException(dataFile, L"Unsupported format");
  writer->save(m_raster ? atSourceSize(m_level, sourceDpi.first, sourceDpi.second, m_path) : m_level);
}

void TXshLevel::loadData(TIStream &is) {
  std::wstring word;
  is >> word;
  bool empty = false;
  if (word == L"__empty") {
    empty = true;
    is >> word;
  }
  double dpiX = 100.0, dpiY = 100.0;
  std::wstring name;
  std::string ext;
  bool raster = false;
  if (word == L"_raster") {
    is >> dpiX >> dpiY >> name;
    ext = "bmp";
    raster = true;
  } else if (word == L"__raster") {
    is >> dpiX >> dpiY >> name >> ext;
    raster = true;
  } else {
    name = word;
    ext = "pli";
  }
  bool multiFrame = false;
  if (!ext.empty() && ext[0] == '_') {
    ext.erase(0, 1);
    multiFrame = true;
  }
  // Stored names become file names in the data folder.
  if (!isValidName(name) || !isSafeExtension(ext)) throw readError(is, "Bad file format");
  setName(name);
  m_raster = raster;
  TFilePath path = is.getRepositoryPath() + (name + L"." + toWideString(ext));
  if (raster) {
    path = path.withFrame(TFrameId::NO_FRAME);
    if (multiFrame && !isOneFileLevel(ext)) path = path.withFrame(TFrameId::EMPTY_FRAME);
  }
  m_path = path;
  if (empty) {
    m_level = TLevelP(new TLevel());
    return;
  }
  // Neither the data folder nor a file of the level may lead out of it.
  checkNotLink(path.getParentDir());
  checkNotLink(path);
  TLevelReaderP reader(path);
  if (!reader || !levelExists(path)) throw TImageException(path, L"File not found");
  TLevelP info = reader->loadInfo();
  for (const TFilePath &skipped : reader->getSkippedFiles())
    addReadNote(L"The frame " + toOneLine(skipped.getWideString()) + L" is left out: it is not a regular file.");
  if (info && path.getDots() == "..")
    for (const TFrameId &fid : info->getFrameIds()) checkNotLink(path.withFrame(fid));
  TLevelP level(new TLevel());
  level->setName(name);
  if (info) {
    level->setPalette(info->getPalette());
    std::unique_ptr<LevelTextures> textures;
    for (const TFrameId &fid : info->getFrameIds()) {
      TImageP image = reader->getFrameReader(fid)->load();
      if (TRasterImageP ri = TRasterImageP(image)) {
        // Pictures saved at their source's size become the textures they
        // were, at the resolution the scene gives.
        TRaster32P picture = raster ? LevelTextures::toRaster32(ri->getRaster()) : TRaster32P();
        if (picture && !textures && (dpiX != 100.0 || dpiY != 100.0)) {
          auto t = std::make_unique<LevelTextures>(picture->getLx(), picture->getLy());
          bool resized = t->getLx() != picture->getLx() || t->getLy() != picture->getLy();
          if (resized && std::abs(t->getDpiX() - dpiX) < 1e-6 && std::abs(t->getDpiY() - dpiY) < 1e-6)
            textures = std::move(t);
        }
        if (picture && textures) image = TImageP(ri = new TRasterImage(TRasterP(textures->make(picture))));
        ri->setDpi(dpiX, dpiY);
      }
      level->setFrame(fid, image);
    }
  }
  m_level = level;
}

const TPersistDeclaration *TXshLevel::getDeclaration() const { return &levelDeclaration; }
