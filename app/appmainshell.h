#pragma once
// TAppMainshell: the program's main window. Its start-up builds the
// commands, the rooms of the layout files and the tool cursors; it draws
// the title strip with the menu bar and the room bar, asks before quitting,
// empties root/"output" into the trash when the program ends, opens help
// pages and runs playback.
#include <memory>
#include <string>
#include <vector>

#include "playback.h"
#include "tmainshell.h"

class Layout;

class TAppMainshell final : public TMainshell, private Playback::Timer {
public:
  // Hidden, titled "the KOV 2.2 Kelm".
  TAppMainshell();
  ~TAppMainshell() override;
  // Null before construction and after destruction.
  static TAppMainshell *instance();

  void repaint() override;
  // Places the current room, its menu bar and the room toggles; activates
  // the stored room the first time.
  void configureNotify(const TDimension &size) override;
  // Asks IoManager whether the program may quit.
  void close() override;
  void onTimer(int elapsedMs) override;
  // The keys the main window has (at start, after a popup, after Enter in
  // a field) go to the current room.
  void keyDown(int key, unsigned long shift, const TPoint &pos) override;
  void init() override;
  // Activates the stored room when no geometry change came after init.
  bool beforeShow() override;
  // Moves the files of root/"output" to the trash; failures are shown, the
  // quit goes on.
  void atExit() override;
  TDimension getPreferredSize() override { return TDimension(1200, 900); }
  int getMainIconId() override { return 101; }
  // Opens root/"doc"/<page>.html.
  void onContextHelp(const std::string &page) override;
  std::string getEnvPrefix() override { return "TheKov"; }

  void play() { m_playback.play(); }
  void playLoop() { m_playback.playLoop(); }
  void stop() { m_playback.stop(); }
  Playback &getPlayback() { return m_playback; }

  // The undo list's undo and redo; an empty list says so once while its
  // message is open; a failing record is reported and the program goes on.
  void undo();
  void redo();
  // Opens the update page (address setting + the version number).
  void openUpdatePage();

  // Binds the global commands and their default keys.
  void createCommands();
  // Reads the layout files into rooms (no room is made current).
  void loadLayouts();
  // The room named by "CurrentLayoutName", else the first; none at all
  // shows the missing-folder message once.
  void activateStoredRoom();

  const std::vector<Layout *> &getRooms() const { return m_rooms; }

  // The title pieces.
  static const char *productName() { return "the KOV"; }
  static const char *versionText() { return "2.2 "; }
  static const char *versionWord() { return "Kelm"; }

private:
  void startTimer(int ms) override { TWidget::startTimer(ms); }
  void stopTimer() override { TWidget::stopTimer(); }

  std::vector<Layout *> m_rooms;  // sons of the shell, in load order
  Playback m_playback;
  bool m_roomsActivated = false;
  // The native window reports its first size before init has built the
  // rooms: activation waits for init.
  bool m_initDone = false;
};
