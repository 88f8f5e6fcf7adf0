// Thumbnails of files: vector and raster levels, images, Flash movies,
// scene files, sound files and screen savers.
#include <cmath>
#include <cstdint>
#include <mutex>

#include "imageutils.h"
#include "levelfiles.h"
#include "texception.h"
#include "tfilestatus.h"
#include "thumbnail.h"
#include "timageexception.h"
#include "timagereader.h"
#include "tiio.h"
#include "tlevelreader.h"
#include "tmessage.h"
#include "tofflinegl.h"
#include "trasterimage.h"
#include "trop.h"
#include "tscenemodel.h"
#include "tsop.h"
#include "tsoundoutputdevice.h"
#include "tsoundtrack.h"
#include "tsoundtrackreader.h"
#include "tsystem.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"

// Hands the result of a background job to the thumbnail. The job writes the fields and then done
// under the mutex, so they may be read once done is seen true. Vector levels fill reader, level
// and frame0, raster levels fill level and icon, and scenes fill icon alone.
struct FileThumbnail::Prefetched {
  std::mutex mutex;
  bool done = false;
  bool failed = false;
  TLevelReaderP reader;
  TLevelP level;
  TImageP frame0;
  TRaster32P icon;  // ready-made for the raster and scene kinds
};

// A new slot replaces the old one. A job still running for the old slot holds its own pointer, so
// it finishes harmlessly and its result is dropped.
std::shared_ptr<FileThumbnail::Prefetched> FileThumbnail::newPrefetchSlot() {
  m_prefetch = std::make_shared<Prefetched>();
  return m_prefetch;
}

// Gives the result out once, leaving m_prefetch empty. An unfinished job also gives null, but its
// slot stays in place; makeIcon then does not wait and reads the file itself.
std::shared_ptr<FileThumbnail::Prefetched> FileThumbnail::takePrefetched() {
  if (!m_prefetch) return nullptr;
  std::lock_guard<std::mutex> lock(m_prefetch->mutex);
  if (!m_prefetch->done) return nullptr;
  return std::move(m_prefetch);
}

bool FileThumbnail::isPrefetchPending() const {
  if (!m_prefetch) return false;
  std::lock_guard<std::mutex> lock(m_prefetch->mutex);
  return !m_prefetch->done;
}

namespace {

bool isOutputFolder(const TFilePath &folder) { return folder.getWideName() == L"output"; }

TRaster32P redRaster(const TDimension &size) {
  TRaster32P ras(size.lx, size.ly);
  ras->fill(TPixelRGBM32(255, 0, 0));
  return ras;
}

// A job body run under the slot's lock once its work is done.
template <class Work>
std::function<void()> prefetchJob(std::shared_ptr<FileThumbnail::Prefetched> slot, Work work) {
  // The work fills locals without the lock, so a thread asking isPrefetchPending is not held up
  // while a file is read. An exception must not leave the job: it becomes the failed flag, and
  // done is set either way.
  return [slot, work]() {
    TLevelReaderP reader;
    TLevelP level;
    TImageP frame0;
    TRaster32P icon;
    bool failed = false;
    try {
      work(reader, level, frame0, icon);
    } catch (...) {
      failed = true;
    }
    std::lock_guard<std::mutex> lock(slot->mutex);
    slot->reader = reader;
    slot->level = level;
    slot->frame0 = frame0;
    slot->icon = icon;
    slot->failed = failed;
    slot->done = true;
  };
}

// The raster drawn to cover the icon (cropped), as a scene file's icon is.
TRaster32P coverRaster(const TRaster32P &bitmap, const TDimension &size) {
  double sx = bitmap->getLx(), sy = bitmap->getLy();
  // The larger ratio fills both sides. A 200x100 bitmap in a 100x80 icon gives max(0.5, 0.8) =
  // 0.8, so it becomes 160x80 and loses 30 pixels at the left and at the right.
  double s = std::max(size.lx / sx, size.ly / sy);
  TAffine aff = TTranslation(size.lx / 2.0, size.ly / 2.0) * TScale(s) *
                TTranslation(-sx / 2, -sy / 2);
  TRaster32P icon(size.lx, size.ly);
  icon->fill(TPixelRGBM32(0, 0, 0, 0));
  TRop::resample(icon, bitmap, aff, 1);
  return icon;
}

// A thumbnail reads a picture file whole, so a larger one than this (a sparse
// or damaged file named as a picture) shows as broken, unread. Movies are
// read a frame at a time and are not bounded here.
constexpr std::uint64_t kMaxPictureBytes = 256ULL << 20;

// A type without a picture reader passes unchecked, and so does a missing file, whose error is
// left to the load that follows. A file of exactly the limit is still accepted.
void checkPictureSize(const TFilePath &path) {
  if (!Tiio::getReader(path.getType())) return;
  TFileStatus status(path);
  if (status.doesExist() && status.getSize() > kMaxPictureBytes) throw TImageException(path, "File too large");
}

TImageP loadFrame(TLevelReaderP &reader, const TFrameId &fid) {
  TImageReaderP frame = reader->getFrameReader(fid);
  // The test uses the path the frame reader reports, and must come before load, which would
  // already have read the picture.
  checkPictureSize(frame->getPath());
  return frame->load();
}

// Returns a 32-bit raster with at least one pixel or throws, so coverRaster can divide by its
// sides.
TRaster32P readBitmap(const TFilePath &path) {
  checkPictureSize(path);
  TRasterImageP ri(TImageReader::load(path));
  TRaster32P ras = ri ? TRaster32P(ri->getRaster()) : TRaster32P();
  if (!ras || ras->getLx() <= 0 || ras->getLy() <= 0) throw TImageException(path, "Bad file format");
  return ras;
}

}  // namespace

// Renaming ------------------------------------------------------------------

void FileThumbnail::rename(const std::wstring &newName) {
  if (!isValidTypedName(newName)) throw TException(L"E_InvalidName");
  TFilePath newPath = m_path.withName(newName);
  if (newPath == m_path) return;
  // Replacing an existing level is offered only in a folder named output; elsewhere a name already
  // taken is left to renameLevelFiles. The old files must go before the rename, and a refusal
  // throws before anything has changed.
  if (isOutputFolder(newPath.getParentDir()) && levelExists(newPath)) {
    if (TMessage::question("Q_Overwrite_%1", TMessage::ArgList(newPath)) != TMessage::Yes)
      throw RenameCancelled();
    deleteLevelFiles(newPath);
  }
  renameLevelFiles(newPath, m_path);
  // The entries of the old path go first, and m_path changes only after the files have moved. The
  // icon is then stored under the new path, since store reads the time and size of the file found
  // there.
  FileIconCache::instance()->remove(m_path);
  m_path = newPath;
  if (m_iconMade) FileIconCache::instance()->store(m_path, m_iconSize, m_icon);
}

// PliThumbnail --------------------------------------------------------------

struct PliThumbnail::Imp {
  TLevelReaderP reader;
  // Holds a reference to the palette for as long as the raw pointer below is in use, even after
  // the level itself is gone. The raw pointer is null when the palette is not a vector one.
  TSmartPointerT<TSmartObject> paletteRef;
  TVectorPalette *palette = nullptr;
  TImageP frame0;  // prefetched image of frame 0, used once
  void takePalette(const TLevelP &level) {
    paletteRef = level->getPalette();
    palette = dynamic_cast<TVectorPalette *>(level->getPalette());
  }
  // Drops the reader and palette together; renderFrame sees the empty reader and fetches both
  // again. The prefetched frame0 is not touched.
  void release() {
    reader = TLevelReaderP();
    paletteRef = TSmartPointerT<TSmartObject>();
    palette = nullptr;
  }
};

PliThumbnail::PliThumbnail(const TDimension &iconSize, const TFilePath &path)
    : FileThumbnail(iconSize, path), m_imp(new Imp) {}

PliThumbnail::~PliThumbnail() = default;

std::function<void()> PliThumbnail::makePrefetchJob() {
  // The path is copied so that the job does not reach into the thumbnail, which may change or be
  // destroyed while the job runs.
  TFilePath path = m_path;
  return prefetchJob(newPrefetchSlot(), [path](TLevelReaderP &reader, TLevelP &level,
                                               TImageP &frame0, TRaster32P &) {
    reader = TLevelReaderP(path, 0);
    if (!reader) throw TImageException(path, "Bad file format");
    level = reader->loadInfo();
    if (level && level->getFrameCount() > 0)
      frame0 = reader->getFrameReader(level->begin()->first)->load();
  });
}

void PliThumbnail::makeIcon() {
  clearFrames();
  m_current = 0;
  m_badFile = false;
  try {
    TLevelP level;
    if (auto pre = takePrefetched()) {
      if (pre->failed) throw TImageException(m_path, "Bad file format");
      m_imp->reader = pre->reader;
      level = pre->level;
      m_imp->frame0 = pre->frame0;
    } else {
      m_imp->reader = TLevelReaderP(m_path, 0);
      if (!m_imp->reader) throw TImageException(m_path, "Bad file format");
      level = m_imp->reader->loadInfo();
    }
    if (!level) throw TImageException(m_path, "Bad file format");
    m_imp->takePalette(level);
    // A level without frames shows the broken icon but is not marked bad, and it returns before
    // the store below, so this icon does not enter the cache.
    if (level->getFrameCount() == 0) {
      m_iconMade = true;
      m_imp->reader = TLevelReaderP();
      m_icon = TRaster32P(m_iconSize.lx, m_iconSize.ly);
      paintBroken(m_icon);
      return;
    }
    // The frames must be added before renderFrame(0), which checks its index against getFrameCount
    // and takes the frame id from the list.
    for (const TFrameId &fid : level->getFrameIds()) addFrame(fid);
    renderFrame(0);
    // The file is not kept open for an idle icon. The palette stays, and renderFrame opens the
    // reader again when another frame is wanted.
    m_imp->reader = TLevelReaderP();
    m_icon = m_frames[0]->m_raster;
  } catch (...) {
    m_badFile = true;
    m_imp->release();
    m_imp->frame0 = TImageP();
    m_icon = TRaster32P(m_iconSize.lx, m_iconSize.ly);
    paintBroken(m_icon);
  }
  m_iconMade = true;
  // The broken icon of an unreadable file is cached too; once the file's time or size changes,
  // lookup discards it.
  FileIconCache::instance()->store(m_path, m_iconSize, m_icon);
}

void PliThumbnail::renderFrame(int index) {
  if (m_badFile) return;
  // An index out of range marks the whole file bad, and later calls then return at once without
  // drawing.
  if (index < 0 || index >= getFrameCount()) {
    m_badFile = true;
    throw TImageException(m_path, "Bad file format");
  }
  TImageP image;
  // Frame 0 comes from the prefetch the first time only. Letting go of it here means that a later
  // pass reads the frame from the file again.
  if (index == 0 && m_imp->frame0) {
    image = m_imp->frame0;
    m_imp->frame0 = TImageP();
  } else {
    if (!m_imp->reader) {
      m_imp->reader = TLevelReaderP(m_path, 0);
      if (!m_imp->reader) throw TImageException(m_path, "Bad file format");
      // A reopened reader brings a new level, so the palette has to be taken from it before a
      // frame is drawn.
      m_imp->takePalette(m_imp->reader->loadInfo());
    }
    image = m_imp->reader->getFrameReader(m_frames[size_t(index)]->m_fid)->load();
  }
  if (TVectorImageP(image)) {
    renderVectorFrame(index, image, m_imp->palette);
    return;
  }
  // An image that is not a vector one shows as plain red, drawn into the frame's existing raster
  // where there is one.
  Frame *frame = m_frames[size_t(index)];
  if (!frame->m_raster) frame->m_raster = TRaster32P(m_iconSize.lx, m_iconSize.ly);
  frame->m_raster->fill(TPixelRGBM32(255, 0, 0));
}

void PliThumbnail::setPlaying(bool on) {
  if (m_badFile || on == m_playing) return;
  m_playing = on;
  // Stopping frees the reader and palette but keeps the frames already drawn.
  if (!on) m_imp->release();
}

// RasterThumbnail -----------------------------------------------------------

struct RasterThumbnail::Imp {
  TLevelReaderP reader;
};

RasterThumbnail::RasterThumbnail(const TDimension &iconSize, const TFilePath &path)
    : FileThumbnail(iconSize, path), m_imp(new Imp) {}

RasterThumbnail::~RasterThumbnail() = default;

TRaster32P RasterThumbnail::fitRaster(const TRaster32P &source, const TDimension &size) {
  int lx = size.lx, ly = size.ly;
  double sx = source->getLx(), sy = source->getLy();
  // The smaller ratio keeps the whole picture visible. A 200x100 source in a 100x80 icon gives
  // min(0.5, 0.8) = 0.5, so it becomes 100x50 with a band of 15 pixels above and below.
  double s = std::min(lx / sx, ly / sy);
  TAffine aff = TTranslation(lx / 2.0, ly / 2.0) * TScale(s) * TTranslation(-sx / 2, -sy / 2);
  TRaster32P ras(lx, ly);
  ras->fill(TPixelRGBM32(0, 0, 0, 0));
  TRop::resample(ras, source, aff, 1);
  // TRop::over below expects colours already multiplied by their matte, so this has to come first.
  if (isNotPremultiplied(ras)) premultiply(ras);
  // The checker band under the picture, white around it.
  TPointD a = aff * TPointD(0, 0), b = aff * TPointD(sx - 1, sy - 1);
  auto round = [](double v) { return int(std::lround(v)); };
  TRect box(round(std::min(a.x, b.x)), round(std::min(a.y, b.y)), round(std::max(a.x, b.x)),
            round(std::max(a.y, b.y)));
  // Clipped to the icon and drawn in by one pixel, so the picture's soft edge blends with white
  // and not with the checker. In the 100x80 example the box goes from x 0..99, y 15..65 to x
  // 1..98, y 16..64.
  box = (box * TRect(0, 0, lx - 1, ly - 1)).enlarge(-1);
  for (int y = 0; y < ly; ++y) {
    TPixelRGBM32 *row = ras->pixels(y);
    for (int x = 0; x < lx; ++x) {
      if (row[x].m == 255) continue;
      TPixelRGBM32 back = TPixelRGBM32::White;
      // Bit 2 of x ^ y changes every 4 pixels along either axis, giving 4x4 squares: (0, 0) is
      // light, (4, 0) dark and (4, 4) light again.
      if (box.contains(TPoint(x, y))) back = ((x ^ y) & 4) ? TPixelRGBM32(180, 180, 180) : TPixelRGBM32(230, 230, 230);
      row[x] = TRop::over(back, row[x]);
    }
  }
  return ras;
}

namespace {
TRaster32P fitImage(const TImageP &image, const TDimension &size) {
  TRasterImageP ri(image);
  TRaster32P source = ri ? TRaster32P(ri->getRaster()) : TRaster32P();
  // An image without a usable raster gives a red icon, which also keeps fitRaster from dividing by
  // a zero side.
  if (!source || source->getLx() <= 0 || source->getLy() <= 0) return redRaster(size);
  return RasterThumbnail::fitRaster(source, size);
}
}  // namespace

std::function<void()> RasterThumbnail::makePrefetchJob() {
  TFilePath path = m_path;
  int kind = getReaderKind();
  TDimension size = m_iconSize;
  // The job makes the finished icon, not just the image, so makeIcon has only to put it in frame
  // 0. The reader is local and closes when the job ends.
  return prefetchJob(newPrefetchSlot(), [path, kind, size](TLevelReaderP &, TLevelP &level,
                                                           TImageP &, TRaster32P &icon) {
    TLevelReaderP reader(path, kind);
    if (!reader) throw TImageException(path, "Bad file format");
    level = reader->loadInfo();
    if (level && level->getFrameCount() > 0) icon = fitImage(loadFrame(reader, level->begin()->first), size);
  });
}

void RasterThumbnail::makeIcon() {
  clearFrames();
  m_current = 0;
  try {
    TLevelP level;
    TRaster32P ready;
    if (auto pre = takePrefetched()) {
      if (pre->failed) throw TImageException(m_path, "Bad file format");
      level = pre->level;
      ready = pre->icon;
    } else {
      m_imp->reader = TLevelReaderP(m_path, getReaderKind());
      if (!m_imp->reader) throw TImageException(m_path, "Bad file format");
      level = m_imp->reader->loadInfo();
    }
    if (!level || level->getFrameCount() == 0) {
      m_imp->reader = TLevelReaderP();
      m_icon = TRaster32P(m_iconSize.lx, m_iconSize.ly);
      paintBroken(m_icon);
      m_iconMade = true;
      return;
    }
    for (const TFrameId &fid : level->getFrameIds()) addFrame(fid);
    // Without a ready icon, renderFrame draws frame 0 and opens the reader itself if the level
    // came from a prefetch.
    if (ready)
      m_frames[0]->m_raster = ready;
    else
      renderFrame(0);
    m_imp->reader = TLevelReaderP();
    m_icon = m_frames[0]->m_raster;
  } catch (...) {
    m_imp->reader = TLevelReaderP();
    m_icon = TRaster32P(m_iconSize.lx, m_iconSize.ly);
    paintBroken(m_icon);
  }
  m_iconMade = true;
}

void RasterThumbnail::renderFrame(int index) {
  if (index < 0 || index >= getFrameCount()) throw TImageException(m_path, "Bad file format");
  // The reader stays open between frames while playing; setPlaying(false) closes it.
  if (!m_imp->reader) {
    m_imp->reader = TLevelReaderP(m_path, getReaderKind());
    if (!m_imp->reader) throw TImageException(m_path, "Bad file format");
    m_imp->reader->loadInfo();
  }
  TImageP image = loadFrame(m_imp->reader, m_frames[size_t(index)]->m_fid);
  m_frames[size_t(index)]->m_raster = fitImage(image, m_iconSize);
}

void RasterThumbnail::setPlaying(bool on) {
  if (on == m_playing) return;
  m_playing = on;
  if (!on) m_imp->reader = TLevelReaderP();
}

// KovThumbnail --------------------------------------------------------------

struct KovThumbnail::Imp {
  std::unique_ptr<TSceneModel> scene;
};

KovThumbnail::KovThumbnail(const TDimension &iconSize, const TFilePath &path)
    : FileThumbnail(iconSize, path), m_imp(new Imp) {}

KovThumbnail::~KovThumbnail() = default;

namespace {
// For a scene named shot this is shot_files/icon.bmp beside the scene file, the same folder that
// rename moves along with the scene.
TFilePath sceneIconPath(const TFilePath &scene) {
  return scene.getParentDir() + (scene.getWideName() + L"_files") + "icon.bmp";
}
bool isReadable(const TFilePath &path) {
  TFileStatus status(path);
  return status.doesExist() && (status.getPermissions() & TFileStatus::UserReadable);
}
}  // namespace

std::function<void()> KovThumbnail::makePrefetchJob() {
  TFilePath iconPath = sceneIconPath(m_path);
  TDimension size = m_iconSize;
  return prefetchJob(newPrefetchSlot(), [iconPath, size](TLevelReaderP &, TLevelP &, TImageP &,
                                                         TRaster32P &icon) {
    if (isReadable(iconPath)) icon = coverRaster(readBitmap(iconPath), size);
  });
}

void KovThumbnail::makeIcon() {
  // Set first, so that a scene without an icon file counts as done and keeps its placeholder. The
  // scene itself is not loaded here; that waits until it is played.
  m_iconMade = true;
  clearFrames();
  m_current = 0;
  TRaster32P icon;
  try {
    if (auto pre = takePrefetched()) {
      // A failed job leaves icon null, which ends in the same placeholder as a missing icon file.
      icon = pre->icon;
    } else {
      TFilePath iconPath = sceneIconPath(m_path);
      if (isReadable(iconPath)) icon = coverRaster(readBitmap(iconPath), m_iconSize);
    }
  } catch (...) {
    icon = TRaster32P();  // a damaged icon file leaves the placeholder
  }
  if (!icon) return;
  m_icon = icon;
  FileIconCache::instance()->store(m_path, m_iconSize, m_icon);
}

// Rebuilds the frame list from the scene file. This and renderFrame call each other, but the chain
// ends: renderFrame(0) is called only with frames loaded, and then it does not load again. A scene
// that cannot be read is left empty with no frames.
void KovThumbnail::loadScene() {
  clearFrames();
  m_current = 0;
  if (!m_imp->scene) m_imp->scene.reset(new TSceneModel());
  try {
    m_imp->scene->load(m_path);
  } catch (...) {
    m_imp->scene->clear();
    return;
  }
  int n = m_imp->scene->getFrameCount();
  for (int i = 0; i < n; ++i) addFrame(TFrameId(i));
  if (n > 0) renderFrame(0);
}

void KovThumbnail::renderFrame(int index) {
  // Stopping empties the scene but leaves the frame list, so playing again reaches this point with
  // no scene frames and reloads. The index is checked afterwards, because the reloaded scene may
  // be shorter.
  if (m_playing && (!m_imp->scene || m_imp->scene->getFrameCount() == 0)) loadScene();
  if (!m_imp->scene || index < 0 || index >= m_imp->scene->getFrameCount() ||
      index >= getFrameCount())
    return;
  TOfflineGL *gl = TOfflineGL::getStock(m_iconSize);
  gl->makeCurrent();
  gl->clear(m_imp->scene->getBackgroundColor());
  m_imp->scene->renderFrame(gl, index);
  // The raster belongs to the offscreen context, which is used again for other drawing, so the
  // frame takes a copy, reusing its own raster when the size fits.
  TRaster32P drawn = gl->getRaster();
  Frame *frame = m_frames[size_t(index)];
  if (frame->m_raster && frame->m_raster->getSize() == m_iconSize)
    frame->m_raster->copy(drawn);
  else
    frame->m_raster = TRaster32P(drawn->clone());
}

void KovThumbnail::setPlaying(bool on) {
  if (on == m_playing) return;
  m_playing = on;
  if (!on) {
    if (m_imp->scene) m_imp->scene->clear();
  } else if (m_frames.empty()) {
    loadScene();
  }
}

void KovThumbnail::rename(const std::wstring &newName) {
  if (!isValidTypedName(newName)) throw TException(L"E_InvalidName");
  TFilePath newPath = m_path.withName(newName);
  if (newPath == m_path) return;
  TFilePath folder = m_path.getParentDir();
  TFilePath oldData = folder + (m_path.getWideName() + L"_files");
  TFilePath newData = folder + (newName + L"_files");
  // Both targets are checked before anything moves, so a name clash leaves the scene and its data
  // folder as they were.
  if (TFileStatus(newPath).doesExist() || TFileStatus(newData).doesExist())
    throw TException(L"E_FileAlreadyExists");
  TSystem::renameFile(newPath, m_path);
  if (TFileStatus(oldData).doesExist()) {
    try {
      // The scene file has already moved. If its folder cannot follow, the file is moved back so
      // that the two keep matching names, and the error goes on to the caller.
      TSystem::renameFile(newData, oldData);
    } catch (...) {
      TSystem::renameFile(m_path, newPath);
      throw;
    }
  }
  FileIconCache::instance()->remove(m_path);
  m_path = newPath;
}

// AudioFileThumbnail --------------------------------------------------------

namespace {
std::string &deviceName() {
  static std::string name = "default";
  return name;
}
// One device serves all the sound thumbnails, so isPlaying and a stop act on whatever it is
// playing, whichever thumbnail started it.
std::unique_ptr<TSoundOutputDevice> &sharedDevice() {
  static std::unique_ptr<TSoundOutputDevice> device;
  return device;
}

TSoundTrackP playSound(TSoundOutputDevice *device, TSoundTrackP track) {
  TSoundTrackFormat format = track->getFormat();
  TSoundTrackFormat preferred = device->getPreferredFormat(format);
  // The converted track is returned for the caller to keep, so playing again needs no second
  // conversion. The play range includes its last sample: 1000 samples run from 0 to 999.
  if (preferred != format) track = TSop::convert(track, preferred);
  device->play(track, 0, track->getSampleCount() - 1, false, false);
  return track;
}
}  // namespace

TSoundOutputDevice *AudioFileThumbnail::getOutputDevice() {
  if (!sharedDevice()) sharedDevice().reset(new TSoundOutputDevice(deviceName()));
  return sharedDevice().get();
}

// The old device is destroyed, so pointers got earlier from getOutputDevice are no longer valid;
// the next call opens one under the new name.
void AudioFileThumbnail::setOutputDeviceName(const std::string &name) {
  deviceName() = name;
  sharedDevice().reset();
}

AudioFileThumbnail::AudioFileThumbnail(const TDimension &iconSize, const TFilePath &path)
    : FileThumbnail(iconSize, path) {}

AudioFileThumbnail::~AudioFileThumbnail() = default;

void AudioFileThumbnail::makeIcon() {
  try {
    paintBitmapIcon(m_icon, "sound_file_icon.bmp");
  } catch (...) {
  }
  m_iconMade = true;
}

// On failure m_track is null. m_errorText holds a message only when a TException gave one, and
// setPlaying picks its wording by that.
bool AudioFileThumbnail::loadSound() {
  m_errorText.clear();
  try {
    m_track = TSoundTrackReader::load(m_path);
    return bool(m_track);
  } catch (const TException &e) {
    m_track = TSoundTrackP();
    m_errorText = e.getMessage();
  } catch (...) {
    m_track = TSoundTrackP();
  }
  return false;
}

bool AudioFileThumbnail::isPlaying() const {
  if (!m_track || !sharedDevice()) return false;
  return sharedDevice()->isPlaying();
}

void AudioFileThumbnail::setPlaying(bool on) {
  if (on == m_playing) return;
  m_playing = on;
  if (!on) {
    if (m_track && sharedDevice()) sharedDevice()->close();
    return;
  }
  if (!m_loaded) {
    // Set before reading, so an unreadable file is not read again at each play. Only a failure
    // while playing clears it.
    m_loaded = true;
    loadSound();
  }
  if (!m_track) {
    if (m_errorText.empty())
      TMessage::error("E_ReadingSoundtrack_%1", TMessage::ArgList(m_path));
    else
      TMessage::error("E_ReadingSoundtrack_%1_%2", TMessage::ArgList(m_path, m_errorText));
    return;
  }
  try {
    m_track = playSound(getOutputDevice(), m_track);
  } catch (const TException &e) {
    // No device, or one refusing the sound: say why, and read again next time.
    m_track = TSoundTrackP();
    m_loaded = false;
    TMessage::error("E_ReadingSoundtrack_%1_%2", TMessage::ArgList(m_path, e.getMessage()));
  } catch (...) {
    m_track = TSoundTrackP();
    m_loaded = false;
    TMessage::error("E_ReadingSoundtrack_%1", TMessage::ArgList(m_path));
  }
}

// ScreenSaverThumbnail ------------------------------------------------------

void ScreenSaverThumbnail::makeIcon() {
  try {
    paintBitmapIcon(m_icon, "savescreen_file_icon.bmp");
  } catch (...) {
  }
  m_iconMade = true;
}
