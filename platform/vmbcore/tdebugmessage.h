#pragma once
// Debug messages of the libraries. Every message goes to the one installed
// manager: the program installs one that keeps the messages for its debug
// message pane. Until one is installed, messages go to standard error.
#include <iosfwd>
#include <string>

class TDebugMessage {
public:
  class Manager {
  public:
    virtual ~Manager() = default;
    // The stream the next message is written into.
    virtual std::ostream &getStream() = 0;
    // Ends the message written since the last flush; `type` picks its colour.
    virtual void flush(int type = 0) = 0;
  };

  // Installs the manager (not owned; null puts back the standard-error one).
  static void setManager(Manager *manager);
  static Manager *getManager();

  // The installed manager's stream and flush.
  static std::ostream &getStream();
  static void flush(int type = 0);

  // One whole message, written and flushed under a lock, so threads of the
  // libraries may call it.
  static void message(const std::string &text, int type = 0);
};
