/*
 * Sends debug text to whichever manager is installed, or to one built on first use that buffers a
 * message and prints it to stderr at flush. Only message() takes the lock.
 */
#include "tdebugmessage.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <sstream>

namespace {

class StandardErrorManager final : public TDebugMessage::Manager {
public:
  std::ostream &getStream() override { return m_stream; }
  void flush(int) override {
    std::string text = m_stream.str();
    m_stream.str(std::string());
    std::fprintf(stderr, "%s\n", text.c_str());
  }

private:
  std::ostringstream m_stream;
};

StandardErrorManager &standardErrorManager() {
  static StandardErrorManager manager;
  return manager;
}

std::atomic<TDebugMessage::Manager *> installed{nullptr};

std::mutex &messageMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

// Swaps only the pointer: the previous manager is not deleted.
void TDebugMessage::setManager(Manager *manager) { installed = manager; }

TDebugMessage::Manager *TDebugMessage::getManager() {
  Manager *manager = installed;
  return manager ? manager : &standardErrorManager();
}

std::ostream &TDebugMessage::getStream() { return getManager()->getStream(); }

void TDebugMessage::flush(int type) { getManager()->flush(type); }

void TDebugMessage::message(const std::string &text, int type) {
  std::lock_guard<std::mutex> lock(messageMutex());
  // Looked up once, so text and flush reach the same manager even if setManager runs in between.
  // The mutex is not recursive, so a manager must not call message() from here.
  Manager *manager = getManager();
  manager->getStream() << text;
  manager->flush(type);
}
