/*
 * Shows a level's frames as a scrolling strip and fills it from a dropped file without blocking
 * the GUI. A drop makes a reader and queues a task; the task puts each frame into a new level
 * under the shared mutex and sends a message, and the message brings the panel back to repaint and
 * to refit its scroll bar. Panel, tasks and messages hold the shared state jointly, so it outlives
 * the panel if a task still runs. A generation number ties each task and message to its drop, and
 * those of an older drop are ignored.
 */
#include "tfilmstrip.h"

#include <algorithm>

#include "texception.h"
#include "timageexception.h"
#include "tlevelreader.h"
#include "tmessage.h"
#include "trasterimage.h"
#include "tscrollbar.h"
#include "tthread.h"

// What the panel shares with the thread reading a dropped level. The level,
// the generation, the reader and the counts are guarded by the mutex; the
// panel pointer belongs to the GUI thread (null once the panel is gone).
struct TFilmStripPanel::Shared {
  TThread::Mutex mutex;
  // Not null while the panel lives, since setLevel swaps a null level for an empty one; other
  // methods dereference it unchecked.
  TLevelP level = TLevelP(new TLevel);
  // Goes up at each drop and when the panel is destroyed. Work that carries another number is out
  // of date.
  int generation = 0;
  TLevelReaderP reader;
  int loaded = 0;
  bool loading = false;
  std::string path;  // of the last drop
  TFilmStripPanel *panel = nullptr;
};

struct TFilmStripPanel::Loader {
  TThread::Executor executor{1, false};
};

namespace {

using Shared = TFilmStripPanel::Shared;

// Tells the panel, on the GUI thread, what a reading step did.
class LoadedMsg final : public TThread::Msg {
public:
  LoadedMsg(std::shared_ptr<Shared> shared, int generation, std::wstring error, bool replaced)
      : m_shared(std::move(shared)), m_generation(generation), m_error(std::move(error)), m_replaced(replaced) {}
  void onDeliver() override;

private:
  std::shared_ptr<Shared> m_shared;
  int m_generation;
  std::wstring m_error;
  bool m_replaced;
};

// onLoaded shows this text beside the path of the file.
std::wstring reasonOf(const TException &e) {
  if (auto *image = dynamic_cast<const TImageException *>(&e)) return image->getText();
  return e.getMessage();
}

// Reads up to the panel's frame limit from the reader into a new level,
// which replaces the panel's level once its first frame is read.
class LoadTask final : public TThread::Runnable {
public:
  LoadTask(std::shared_ptr<Shared> shared, int generation, TLevelReaderP reader)
      : m_shared(std::move(shared)), m_generation(generation), m_reader(std::move(reader)) {}

  // Loads each frame without the lock, so the GUI can paint meanwhile, then takes the lock just to
  // store it. An error ends the reading but keeps the frames already stored, and the closing
  // message carries its text.
  void run() override {
    bool replaced = false;
    std::wstring error;
    try {
      TLevelP info = m_reader->loadInfo();
      // Kept apart until its first frame is stored, so the old level stays in view and survives a
      // file that fails before that.
      TLevelP level(new TLevel);
      level->setName(info->getName());
      int count = 0;
      for (const TFrameId &fid : info->getFrameIds()) {
        if (count >= TFilmStripPanel::m_maxFrames || !current()) break;
        TImageP image = m_reader->getFrameReader(fid)->load();
        {
          TThread::ScopedLock lock(m_shared->mutex);
          // Checked again because a new drop may have come during the load. The counts and the
          // reader then belong to that drop and must be left alone.
          if (m_shared->generation != m_generation) return;
          // Needs the lock: from the first frame on this is also the panel's level, whose table
          // repaint walks.
          level->setFrame(fid, image);
          const bool first = !replaced;
          if (first) m_shared->level = level;
          m_shared->loaded = ++count;
          replaced = true;
          (new LoadedMsg(m_shared, m_generation, std::wstring(), first))->send();
        }
      }
    } catch (const TException &e) {
      error = reasonOf(e);
    } catch (const std::exception &e) {
      error = toWideString(std::string(e.what()));
    }
    {
      TThread::ScopedLock lock(m_shared->mutex);
      // A stale task also gets here by leaving the loop, and must not clear the newer drop's
      // loading flag or reader.
      if (m_shared->generation != m_generation) return;
      m_shared->loading = false;
      m_shared->reader = TLevelReaderP();
    }
    (new LoadedMsg(m_shared, m_generation, error, false))->send();
  }

private:
  bool current() {
    TThread::ScopedLock lock(m_shared->mutex);
    return m_shared->generation == m_generation;
  }
  std::shared_ptr<Shared> m_shared;
  int m_generation;
  TLevelReaderP m_reader;
};

}  // namespace

// ------------------------------------------------------------------ panel

TFilmStripPanel::TFilmStripPanel(TWidget *parent, const std::string &name)
    : TWidget(parent, name), m_shared(std::make_shared<Shared>()) {
  m_shared->panel = this;
  setGeometry(TRect(getPosition(), TDimension(120, 200)));
}

TFilmStripPanel::~TFilmStripPanel() {
  // Released at the end of this body, before the members go, so the mutex still exists when it is
  // unlocked.
  TThread::ScopedLock lock(m_shared->mutex);
  m_shared->panel = nullptr;
  // A reading still running stops at its next frame.
  ++m_shared->generation;
  m_shared->reader = TLevelReaderP();
  m_shared->level = TLevelP();
}

void TFilmStripPanel::setLevel(const TLevelP &level) {
  {
    TThread::ScopedLock lock(m_shared->mutex);
    m_shared->level = level ? level : TLevelP(new TLevel);
  }
  // Called after the lock is let go, as it takes the lock itself.
  updateScrollbar();
  invalidate();
}

TLevelP TFilmStripPanel::getLevel() const {
  TThread::ScopedLock lock(m_shared->mutex);
  return m_shared->level;
}

int TFilmStripPanel::getLoadedFrameCount() const {
  TThread::ScopedLock lock(m_shared->mutex);
  return m_shared->loaded;
}

bool TFilmStripPanel::isLoading() const {
  TThread::ScopedLock lock(m_shared->mutex);
  return m_shared->loading;
}

void TFilmStripPanel::onScrollbarMove(int value) {
  m_offset = value;
  invalidate();
}

void TFilmStripPanel::updateScrollbar() {
  if (!m_scrollbar) return;
  int n;
  {
    TThread::ScopedLock lock(m_shared->mutex);
    n = m_shared->level->getFrameCount();
  }
  const int H = getLy();
  // The range is the part of the strip that does not fit: 3 frames need 267 pixels, so a panel 200
  // high scrolls from 0 to 67 with a page of 200.
  if (H < m_frameHeight * n)
    m_scrollbar->setValue(m_offset, 0, m_frameHeight * n - H, H);
  else
    m_scrollbar->setValue(0, 0, 100, n > 0 ? 100 : 0);
  m_scrollbar->invalidate();
}

void TFilmStripPanel::repaint() {
  // Held for the whole painting, because the reading task may add frames to this table.
  TThread::ScopedLock lock(m_shared->mutex);
  if (m_offset < 0) m_offset = 0;
  const int W = getLx(), H = getLy();
  const int x0 = stripLeft(W), x1 = x0 + 113;
  setColor(TWidget::White);
  if (x0 > 0) fillRect(0, 0, x0 - 1, H - 1);
  if (x1 + 1 <= W - 1) fillRect(x1 + 1, 0, W - 1, H - 1);
  const TLevel::Table &table = m_shared->level->getTable();
  auto it = table.begin();
  // Whole cells scrolled past the top are skipped and the remainder shifts the first one drawn:
  // offset 100 skips one frame and starts 100 % 89 = 11 pixels higher.
  for (int skip = m_offset / m_frameHeight; skip > 0 && it != table.end(); --skip) ++it;
  int top = H - 5 + m_offset % m_frameHeight;
  for (; top >= 0; top -= m_frameHeight) {
    // The border takes a row at each end, leaving 82 inside; with the 5 white rows above the cell
    // this makes the pitch of 89.
    const int bottom = top - 83;
    setColor(TWidget::White);
    fillRect(x0, top + 1, x1, top + 5);
    TRaster32P raster;
    TFrameId fid;
    if (it != table.end()) {
      fid = it->first;
      if (TRasterImageP image = it->second) raster = image->getRaster();
      ++it;
    }
    if (raster) {
      // Unscaled from the cell's bottom-left inner corner, cut to the cell.
      TRaster32P inside = raster;
      if (raster->getLx() > m_xsize || raster->getLy() > m_ysize)
        inside = raster->extract(TRect(0, 0, m_xsize - 1, m_ysize - 1));
      setColor(TWidget::White);
      fillRect(x0 + 1, bottom + 1, x1 - 1, top - 1);
      rectwrite(inside, TPoint(x0 + 1, bottom + 1));
      // A frame with a negative number is drawn without a label.
      if (fid.getNumber() >= 0) {
        setColor(TWidget::Black);
        drawText(TRect(x0, bottom - 2, x1, bottom + 10), fid.expand(TFrameId::STANDARD), Right);
      }
    } else {
      setColor(TWidget::White);
      fillRect(x0 + 1, bottom + 1, x1 - 1, top - 1);
    }
    setColor(TWidget::Black);
    drawRect(x0, bottom, x1, top);
  }
  // The loop stops once a cell's top is below the panel, but the white gap above that cell may
  // still show: a top of -2 leaves rows 0 to 3 to fill.
  if (top + 5 >= 0) {
    setColor(TWidget::White);
    fillRect(x0, 0, x1, top + 5);
  }
}

void TFilmStripPanel::leftButtonDown(const TMouseEvent &event) { m_last = event.m_pos; }

void TFilmStripPanel::leftButtonDrag(const TMouseEvent &event) {
  int n;
  {
    TThread::ScopedLock lock(m_shared->mutex);
    n = m_shared->level->getFrameCount();
  }
  // Dragging up raises the offset and moves the strip with the pointer, within the same limits as
  // the scroll bar.
  m_offset = std::clamp(m_offset + event.m_pos.y - m_last.y, 0, maxOffset(n, getLy()));
  // Updated even when the offset is held at a limit, so the strip follows at once when the drag
  // turns back.
  m_last = event.m_pos;
  invalidate();
  updateScrollbar();
}

void TFilmStripPanel::onDrop(const std::string &path) {
  const TFilePath file(path);
  const std::string type = file.getType();
  static const char *const accepted[] = {"rgb", "tif", "bmp", "mov", "avi", "swf"};
  if (type == "pli") return;
  if (std::find(std::begin(accepted), std::end(accepted), type) == std::end(accepted)) {
    TMessage::error("E_FilmstripUnsupportType_%1", TMessage::ArgList(path));
    return;
  }
  TLevelReaderP reader(file, 0);
  if (!reader) {
    TMessage::error("E_Loading_%1_%2", TMessage::ArgList(path, "Unsupported file type"));
    return;
  }
  int generation;
  {
    TThread::ScopedLock lock(m_shared->mutex);
    m_shared->reader = reader;
    m_shared->path = path;
    m_shared->loaded = 0;
    m_shared->loading = true;
    // Raised in the same locked step as the new counts, so an older task cannot change them
    // afterwards.
    generation = ++m_shared->generation;
  }
  if (!m_loader) m_loader.reset(new Loader);
  m_loader->executor.addTask(TThread::RunnableP(new LoadTask(m_shared, generation, reader)));
}

void TFilmStripPanel::onLoaded(int generation, const std::wstring &error, bool replaced) {
  {
    TThread::ScopedLock lock(m_shared->mutex);
    // A message sent before a newer drop can still arrive after it.
    if (generation != m_shared->generation) return;
  }
  // Only the first frame of a drop sets this flag, so later frames do not undo the user's
  // scrolling.
  if (replaced) m_offset = 0;
  invalidate();
  updateScrollbar();
  if (!error.empty()) {
    std::string path;
    {
      TThread::ScopedLock lock(m_shared->mutex);
      // Copied so that the lock is not held while the error is shown.
      path = m_shared->path;
    }
    TMessage::error("E_Loading_%1_%2", TMessage::ArgList(path, error));
  }
}

void LoadedMsg::onDeliver() {
  // The pointer is read without the lock because it is set, cleared and used on the GUI thread
  // alone.
  if (TFilmStripPanel *panel = m_shared->panel) panel->onLoaded(m_generation, m_error, m_replaced);
}

// ------------------------------------------------------------ film strip

TFilmStrip::TFilmStrip(TWidget *parent, const std::string &name)
    : TWidget(parent, name), m_scrollbar(new TScrollbar(this, "scrollbar")) {
  m_scrollbar->setValue(0, 0, 100, 0);
  m_panel = new TFilmStripPanel(this, "FilmStripPanel");
  m_panel->setScrollbar(m_scrollbar);
  m_scrollbar->setAction(new TScrollbarAction<TFilmStripPanel>(m_panel, &TFilmStripPanel::onScrollbarMove));
  // Comes after both children exist, since configureNotify dereferences them.
  setGeometry(TRect(getPosition(), TDimension(m_panel->getLx() + m_scrollbar->getLx(), m_panel->getLy())));
}

void TFilmStrip::configureNotify(const TDimension &size) {
  const int b = m_scrollbar->getLx();
  // Rectangles include their last pixel: with a width of 140 and a bar of 20, the panel takes 0 to
  // 119 and the bar 120 to 139.
  m_panel->setGeometry(TRect(0, 0, size.lx - b - 1, size.ly - 1));
  m_scrollbar->setGeometry(TRect(size.lx - b, 0, size.lx - 1, size.ly - 1));
  m_scrollbar->configureNotify(m_scrollbar->getSize());
  // The scroll range depends on the panel's height, so it is worked out after the resizing.
  m_panel->updateScrollbar();
}

void TFilmStrip::drop(const std::string &path) { m_panel->onDrop(path); }
