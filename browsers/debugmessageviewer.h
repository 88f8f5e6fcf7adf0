#pragma once
// The core library's debug messages kept in memory for the run (the newest
// 100,000), and the pane "DebugMessageViewer" that shows the newest ones,
// one a line from the bottom up, coloured by type. Messages may come from
// any thread: the manager is locked and repaints its panes on the GUI
// thread.
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tdebugmessage.h"
#include "tframe.h"

class TDebugMessageViewer;

class DebugMessageMgr final : public TDebugMessage::Manager {
public:
  static constexpr size_t MaxMessages = 100000;
  struct Message {
    int type;
    std::string text;
  };
  // A message line as a pane of some height draws it.
  struct Line {
    int type;
    std::string text;
    int y;
  };

  // The calling thread's stream for its next message.
  std::ostream &getStream() override;
  // Queues the calling thread's message and repaints the panes.
  void flush(int type = 0) override;

  void addViewer(TDebugMessageViewer *viewer);
  void removeViewer(TDebugMessageViewer *viewer);
  size_t getMessageCount();
  // The lines a pane of that height shows: the newest at y = 10, 15 pixels
  // apart, while y is below the height (none at 10 pixels or less).
  std::vector<Line> getVisibleLines(int height);
  // Forgets every message (tests).
  void clear();
  // On the GUI thread, for the repaint posted by a message of another thread.
  void deliverRepaint();

private:
  void repaintViewers();

  std::mutex m_mutex;
  std::deque<Message> m_messages;
  std::set<TDebugMessageViewer *> m_viewers;
  std::map<std::thread::id, std::unique_ptr<std::ostringstream>> m_streams;
  bool m_repaintPosted = false;
};

// Made and installed with TDebugMessage::setManager on the first call.
DebugMessageMgr *getDebugMessageMgr();

class TDebugMessageViewer final : public TFrame {
public:
  TDebugMessageViewer(TWidget *parent, const std::string &paneId, int flags);
  ~TDebugMessageViewer() override;
  void activate() override;
  void deactivate() override;
  void draw() override;
  // The colour of a message type (black for unknown types).
  static TGuiColor getTypeColor(int type);
};
