/*
 * Gives the browser thumbnails their common behaviour: an icon, a list of frames drawn on demand,
 * painting helpers, drags and a factory choosing the class for a file. A new thumbnail shows a
 * placeholder until a cached icon is copied in or its class makes one. Stepping through frames
 * calls the class's renderFrame() when a frame has no raster yet, then shows the raster kept in
 * the list.
 */
#include "thumbnail.h"

#include <algorithm>

#include "tdragdrop.h"
#include "tenv.h"
#include "texception.h"
#include "tfiletype.h"
#include "timage.h"
#include "timagereader.h"
#include "tofflinegl.h"
#include "trasterimage.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tvectorrenderdata.h"

Thumbnail::Thumbnail(const TDimension &iconSize) : m_iconSize(iconSize) {
  // At least one pixel each way, so that a zero or negative icon size still gives a raster to
  // paint.
  m_icon = TRaster32P(std::max(1, iconSize.lx), std::max(1, iconSize.ly));
  paintPlaceholder(m_icon);
}

Thumbnail::~Thumbnail() { clearFrames(); }

// The list owns its frames, made in addFrame(). m_current is not touched, so code that refills the
// list has to set it back to 0.
void Thumbnail::clearFrames() {
  for (Frame *f : m_frames) delete f;
  m_frames.clear();
}

// Past the last frame this returns false and the current frame stays; there is no wrapping round.
bool Thumbnail::nextFrame() { return setFrame(m_current + 1); }

void Thumbnail::rename(const std::wstring &) {}

std::function<void()> Thumbnail::takePrefetchJob() {
  // Asked for once at most, and not at all once an icon is there. The flag is set before the job
  // is made, so an empty job is not requested again either.
  if (m_prefetchAsked || m_iconMade) return {};
  m_prefetchAsked = true;
  return makePrefetchJob();
}

void Thumbnail::addFrame(const TFrameId &fid) { m_frames.push_back(new Frame(fid)); }

bool Thumbnail::setFrame(int index) {
  // Comes before the range check, so asking for the current index succeeds even with an empty
  // list.
  if (index == m_current) return true;
  if (index < 0 || index >= getFrameCount()) return false;
  m_current = index;
  m_icon = TRaster32P();
  Frame *frame = m_frames[size_t(index)];
  // A raster is rendered once and then reused, and the red one left by a failure is reused in the
  // same way.
  if (!frame->m_raster) {
    try {
      renderFrame(index);
    } catch (...) {
      frame->m_raster = TRaster32P(m_iconSize.lx, m_iconSize.ly);
      frame->m_raster->fill(TPixelRGBM32::Red);
    }
  }
  m_icon = frame->m_raster;
  // Covers a renderFrame() that returns without setting a raster. This red goes to the icon only,
  // so the frame is rendered again at its next visit.
  if (!m_icon) {
    m_icon = TRaster32P(m_iconSize.lx, m_iconSize.ly);
    m_icon->fill(TPixelRGBM32::Red);
  }
  return true;
}

TAffine Thumbnail::getFitAffine(const TDimension &box) const {
  double lx = m_iconSize.lx, ly = m_iconSize.ly;
  // The smaller ratio makes the whole box fit. A 640 x 480 box in an 80 x 60 icon gives d = 0.125
  // and moves the origin to (40, 30), the icon's centre.
  double d = std::min(lx / box.lx, ly / box.ly);
  return TAffine(d, 0, d * (box.lx / 2.0 + (lx - box.lx * d) / 2), 0, d,
                 d * (box.ly / 2.0 + (ly - box.ly * d) / 2));
}

void Thumbnail::takeCachedIcon(const TRaster32P &icon) {
  // Set even for a null icon: the placeholder then stays, and takePrefetchJob() has nothing more
  // to offer.
  m_iconMade = true;
  if (icon) m_icon->copy(icon);
}

void Thumbnail::paintPlaceholder(const TRaster32P &ras) {
  ras->fill(TPixelRGBM32(100, 100, 100));
  // Leaves a border of 20 pixels; an icon 40 pixels or less on a side has no inner area and stays
  // plain.
  TRect inner = ras->getBounds().enlarge(-20);
  if (inner.isEmpty()) return;
  TRaster32P(ras->extract(inner))->fill(TPixelRGBM32(80, 90, 100));
}

void Thumbnail::paintBroken(const TRaster32P &ras) {
  ras->fill(TPixelRGBM32::Black);
  int lx = ras->getLx(), ly = ras->getLy();
  for (int y = 0; y < ly; ++y) {
    TPixelRGBM32 *row = ras->pixels(y);
    // Left edge of a diagonal band 10 pixels wide. At 80 x 60, row 30 gives 30 * 69 / 60 = 34, so
    // columns 34 to 43 turn red. Below 11 columns the edge can be negative, hence the clamp in the
    // loop.
    int x0 = y * (lx - 11) / ly;
    for (int x = std::max(0, x0); x <= x0 + 9 && x < lx; ++x) row[x] = TPixelRGBM32::Red;
  }
}

void Thumbnail::paintBitmapIcon(const TRaster32P &ras, const std::string &name) {
  TImageP image = TImageReader::load(TEnv::getRootDir() + "layouts" + name);
  TRasterImageP ri(image);
  TRaster32P bitmap = ri ? TRaster32P(ri->getRaster()) : TRaster32P();
  // Thrown before the target is painted, so a caller that catches it finds its raster unchanged.
  if (!bitmap) throw TException(L"Bad file format");
  ras->fill(TPixelRGBM32::White);
  // Centres the bitmap: 32 pixels in 100 start at 34. A bitmap larger than the icon starts at 0.
  int x = std::max((ras->getLx() - bitmap->getLx()) / 2, 0);
  int y = std::max((ras->getLy() - bitmap->getLy()) / 2, 0);
  ras->copy(bitmap, TPoint(x, y));
}

bool Thumbnail::isValidTypedName(const std::wstring &name) {
  // The two dot names stand for folders; the loop refuses the path separator and control
  // characters.
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name)
    if (c == L'/' || c < 0x20 || c == 0x7f) return false;
  return true;
}

void Thumbnail::renderVectorFrame(int index, const TImageP &image, TVectorPalette *palette) {
  TOfflineGL *gl = TOfflineGL::getStock(m_iconSize);
  gl->clear(TPixelRGBM32::White);
  TVectorRenderData rd(nullptr, palette, getFitAffine(TDimension(640, 480)), TRect(0, 0, -1, -1),
                       false, false, false, true);
  gl->draw(image, rd, false);
  TRaster32P drawn = gl->getRaster();
  Frame *frame = m_frames[size_t(index)];
  // The stock buffer will be drawn over, so its pixels are copied out, into the frame's present
  // raster when the size matches and otherwise into a new one.
  if (frame->m_raster && frame->m_raster->getSize() == m_iconSize)
    frame->m_raster->copy(drawn);
  else
    frame->m_raster = TRaster32P(drawn->clone());
}

// Drags ---------------------------------------------------------------------

bool Thumbnail::dragText(const std::wstring &text) {
  // The result says that a drag was run, not that anything accepted the drop.
  TDropSource source;
  source.doDragDrop(TDataObject(text));
  return true;
}

bool FileThumbnail::startDragDrop() {
  // With a prefix set, the path travels as prefixed text; without one, it travels as a list of one
  // file.
  if (!dragPrefix.empty()) return dragText(dragPrefix + m_path.getWideString());
  TDropSource source;
  source.doDragDrop(TDataObject(std::vector<std::wstring>{m_path.getWideString()}));
  return true;
}

// createThumbnail -----------------------------------------------------------

Thumbnail *createThumbnail(const TDimension &iconSize, const TFilePath &path) {
  // The order matters: swf, pli, dlt and kov are decided by their extension before the file type
  // number is looked at, while scr is tried only after it.
  std::string type = path.getType();
  int info = TFileType::getInfo(path);
  Thumbnail *t = nullptr;
  if (type == "swf")
    t = new FlashThumbnail(iconSize, path);
  else if (type == "pli")
    t = new PliThumbnail(iconSize, path);
  else if (type == "dlt" || type == "kov")
    t = new KovThumbnail(iconSize, path);
  else if (info == 2 || info == 3)
    t = new RasterThumbnail(iconSize, path);
  else if (info == 9)
    t = new AudioFileThumbnail(iconSize, path);
  else if (type == "scr")
    t = new ScreenSaverThumbnail(iconSize, path);
  // Null tells the caller that no thumbnail class handles this file.
  if (!t) return nullptr;
  // A hit marks the icon as made; after a miss the placeholder stays and a prefetch job can still
  // be asked for.
  if (TRaster32P cached = FileIconCache::instance()->lookup(path, iconSize))
    t->takeCachedIcon(cached);
  return t;
}
