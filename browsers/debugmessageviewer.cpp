/*
 * Gathers debug text per thread and shows it in the active panes. A writer fills the stream it
 * gets from getStream, and flush moves that text into a bounded queue shared under one mutex. The
 * panes are then invalidated directly on the GUI thread, or through a single posted RepaintMsg
 * from another thread. A pane registers on activate, leaves on deactivate or destruction, and
 * fetches copies of its visible lines at each draw.
 */
#include "debugmessageviewer.h"

#include "qkconsts.h"
#include "tthread.h"

namespace {

TFrameDeclaration<TDebugMessageViewer> g_declaration("DebugMessageViewer");

// Repaints the panes on the GUI thread.
class RepaintMsg final : public TThread::Msg {
public:
  void onDeliver() override;
};

}  // namespace

DebugMessageMgr *getDebugMessageMgr() {
  static DebugMessageMgr *manager = [] {
    auto *m = new DebugMessageMgr();  // lives to the end: core threads may still write
    TDebugMessage::setManager(m);
    return m;
  }();
  return manager;
}

void RepaintMsg::onDeliver() {
  getDebugMessageMgr()->deliverRepaint();
}

void DebugMessageMgr::deliverRepaint() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Lowered before the repaint, so a message queued from here on posts a new one instead of
    // relying on this one.
    m_repaintPosted = false;
  }
  repaintViewers();
}

std::ostream &DebugMessageMgr::getStream() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The reference stays good after the lock is released: the stream is held by pointer and only
  // the same thread's flush erases it.
  auto &stream = m_streams[std::this_thread::get_id()];
  if (!stream) stream.reset(new std::ostringstream());
  return *stream;
}

void DebugMessageMgr::flush(int type) {
  // Before the GUI thread is known, the caller is taken for it.
  bool onGuiThread =
      TThread::isMainThread() || TThread::getMainThreadInfo().thread == std::thread::id();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string text;
    auto it = m_streams.find(std::this_thread::get_id());
    if (it != m_streams.end()) {
      text = it->second->str();
      // The next getStream starts with an empty stream, so a reference taken before flush must not
      // be used after it.
      m_streams.erase(it);
    }
    m_messages.push_back({type, std::move(text)});
    while (m_messages.size() > MaxMessages) m_messages.pop_front();
    if (!onGuiThread) {
      // One repaint waiting on the GUI thread serves every message before it.
      if (m_repaintPosted) return;
      m_repaintPosted = true;
    }
  }
  if (onGuiThread)
    repaintViewers();
  else
    (new RepaintMsg())->send();
}

void DebugMessageMgr::repaintViewers() {
  // The set is copied so that invalidate runs without the mutex, which is not recursive: a pane
  // calling back into the manager would otherwise deadlock.
  std::set<TDebugMessageViewer *> viewers;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    viewers = m_viewers;
  }
  for (TDebugMessageViewer *v : viewers) v->invalidate();
}

void DebugMessageMgr::addViewer(TDebugMessageViewer *viewer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_viewers.insert(viewer);
}

void DebugMessageMgr::removeViewer(TDebugMessageViewer *viewer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_viewers.erase(viewer);
}

size_t DebugMessageMgr::getMessageCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_messages.size();
}

std::vector<DebugMessageMgr::Line> DebugMessageMgr::getVisibleLines(int height) {
  std::vector<Line> lines;
  if (height <= 10) return lines;
  std::lock_guard<std::mutex> lock(m_mutex);
  int y = 10;
  // An empty message still moves y on and leaves a blank row. At height 40 two messages are looked
  // at, at y 10 and 25.
  for (size_t i = m_messages.size(); i > 0 && y < height; --i, y += 15)
    if (!m_messages[i - 1].text.empty()) lines.push_back({m_messages[i - 1].type, m_messages[i - 1].text, y});
  return lines;
}

void DebugMessageMgr::clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_messages.clear();
}

// TDebugMessageViewer ---------------------------------------------------------

TDebugMessageViewer::TDebugMessageViewer(TWidget *parent, const std::string &, int flags)
    : TFrame(parent, "DebugMessageViewer", flags) {}

// A pane may be destroyed while still active; erasing one that already left does nothing.
TDebugMessageViewer::~TDebugMessageViewer() { getDebugMessageMgr()->removeViewer(this); }

void TDebugMessageViewer::activate() { getDebugMessageMgr()->addViewer(this); }

void TDebugMessageViewer::deactivate() { getDebugMessageMgr()->removeViewer(this); }

TGuiColor TDebugMessageViewer::getTypeColor(int type) {
  switch (type) {
  case 1: return QkConsts::Red;
  case 2: return QkConsts::Green;
  case 3: return QkConsts::Blue;
  case 4: return QkConsts::Cyan;
  case 5: return QkConsts::Magenta;
  case 6: return QkConsts::Yellow;
  case 7: return TWidget::White;
  case 8: return QkConsts::Gray180;
  default: return TWidget::Black;
  }
}

void TDebugMessageViewer::draw() {
  for (const DebugMessageMgr::Line &line : getDebugMessageMgr()->getVisibleLines(getLy())) {
    setColor(getTypeColor(line.type));
    drawText(TPoint(10, line.y), line.text);
  }
  TFrame::draw();
}
