/*
 * Carries the main window from start-up to exit. init builds the commands and then the rooms; the
 * first size report after that, or beforeShow if none came, lays the window out and activates the
 * stored room. From then on configureNotify places the current room above or below a 21 pixel
 * strip that holds its menu bar and the room toggles, and repaint paints the same strip, so their
 * numbers must agree. Keys, timer ticks and close requests are passed on to the current room, the
 * playback and IoManager.
 */
#include "appmainshell.h"

#include "iomanager.h"
#include "layout.h"
#include "layoutreader.h"
#include "qkconsts.h"
#include "tcolorstyle.h"
#include "tfilestatus.h"
#include "tapplication.h"
#include "tenv.h"
#include "texception.h"
#include "ticonbutton.h"
#include "tiio.h"
#include "tmessage.h"
#include "tsystem.h"
#include "toolcursors.h"
#include "ttoolmanager.h"
#include "vectorizer.h"

namespace {

TAppMainshell *g_instance = nullptr;

const TGuiColor &titleColor() {
  static const TGuiColor colour(19789, 36751, 44204, false);
  return colour;
}

// versionText brings its own trailing space, so only the first separator is added here.
std::string productTitle() {
  return std::string(TAppMainshell::productName()) + " " + TAppMainshell::versionText() +
         TAppMainshell::versionWord();
}

}  // namespace

TAppMainshell::TAppMainshell() : TMainshell("mainshell"), m_playback(this) {
  hide();
  g_instance = this;
  m_name = productTitle();
}

TAppMainshell::~TAppMainshell() {
  // Clears the pointer only if it still names this shell, so destroying an older shell does not
  // lose a newer one.
  if (g_instance == this) g_instance = nullptr;
}

TAppMainshell *TAppMainshell::instance() { return g_instance; }

void TAppMainshell::init() {
  TFilePath root = TEnv::getRootDir();
  // Pattern stroke styles are read from root/library/custom styles.
  TImagePatternStrokeStyle::m_rootDir = root + "library" + "custom styles";
  Tiio::defineStd();
  TSystem::loadStandardPlugins();

  // Neighbouring subsystems set their seams here (the scene model's
  // vectorizer, the tool palette) before the commands and rooms exist.
  installVectorizer();

  // These two calls create the managers before createCommands binds commands to their addresses.
  IoManager::instance();
  TApplication::instance();
  createCommands();
  TToolManager::initToolPalette();
  loadLayouts();
  loadToolCursors();
  // From here on a size report may activate the stored room. Set any earlier, a report arriving
  // during loading could choose from an incomplete m_rooms.
  m_initDone = true;
}

bool TAppMainshell::beforeShow() {
  if (!m_roomsActivated) configureNotify(getSize());
  return true;
}

// The leading :: is needed because the member of the same name hides the free function.
void TAppMainshell::loadLayouts() { ::loadLayouts(this, m_rooms); }

void TAppMainshell::configureNotify(const TDimension &size) {
  int w = size.lx, h = size.ly;
  if (Layout *room = Layout::getCurrent()) {
    // With h = 900 the room covers y 0 to 875 and the strip covers 879 to 899.
    room->setGeometry(TRect(0, 0, w - 1, h - 25));
    room->configureNotify(room->getSize());
    if (room->m_menubar) {
      room->m_menubar->setGeometry(TRect(0, h - 21, 299, h - 1));
      room->m_menubar->invalidate();
    }
  }
  int n = int(m_rooms.size());
  for (int i = 0; i < n; ++i) {
    // Toggles are 40 pixels wide with a gap of 5, packed against the right edge. With w = 1200 and
    // four rooms, the first starts at 1199 - 180 = 1019 and the last spans 1154 to 1193.
    int x0 = w - 1 - 45 * (n - i);
    if (m_rooms[size_t(i)]->m_toggle) m_rooms[size_t(i)]->m_toggle->setGeometry(TRect(x0, h - 21, x0 + 39, h - 1));
  }
  if (!m_roomsActivated && m_initDone) activateStoredRoom();
}

void TAppMainshell::activateStoredRoom() {
  // Must be set before switchRoom, which calls configureNotify again; otherwise that call would
  // come back here and recurse.
  m_roomsActivated = true;
  std::string name = getCurrentLayoutName();
  Layout *room = nullptr;
  for (Layout *r : m_rooms)
    if (r->m_toggle && r->m_toggle->getName() == name) {
      room = r;
      break;
    }
  // A stored name that matches no toggle falls back to the first room in load order.
  if (!room && !m_rooms.empty()) room = m_rooms.front();
  if (room) {
    room->switchRoom();
    if (room->m_toggle) room->m_toggle->setStatus(true);
    return;
  }
  if (!Layout::getCurrent()) {
    std::string folder;
    // If finding the root folder throws, the message is still shown, just without the folder's
    // name.
    try {
      folder = TEnv::getRootDir().getString();
    } catch (...) {
    }
    TMessage::error("The KOV to run needs the '" + folder +
                    "' directory.\nCheck that the directory, with its contents, exists and that it is "
                    "named correctly.\nIf the directory, with its contents, doesn't exist, you have to "
                    "reinstall the software.");
  }
}

void TAppMainshell::repaint() {
  int lx = getLx(), ly = getLy();
  setColor(TWidget::White);
  fillRect(0, 0, lx - 1, ly - 22);
  setColor(QkConsts::Red);
  fillRect(0, ly - 21, 299, ly - 1);
  setColor(titleColor());
  fillRect(323, ly - 21, lx - 1, ly - 1);
  drawLine(TPoint(300, ly - 21), TPoint(322, ly - 21));
  setColor(QkConsts::VembaBgColor);
  drawLine(TPoint(300, ly - 1), TPoint(322, ly - 1));
  // Draws a slanted edge between menu bar and title. Row k = 0 has the first colour on x 300 to
  // 302, and each row moves the border one pixel right until k = 18 reaches x 320.
  for (int k = 0; k <= 18; ++k) {
    int y = ly - 20 + k;
    setColor(QkConsts::VembaBgColor);
    drawLine(TPoint(300, y), TPoint(302 + k, y));
    setColor(titleColor());
    drawLine(TPoint(303 + k, y), TPoint(322, y));
  }
}

// Only starts the quit dialogue. If the user agrees, IoManager's closer performs the real close.
void TAppMainshell::close() { IoManager::instance()->quit(); }

void TAppMainshell::onTimer(int) { m_playback.step(); }

void TAppMainshell::keyDown(int key, unsigned long shift, const TPoint &pos) {
  if (Layout *room = Layout::getCurrent()) room->keyDown(key, shift, pos);
}

void TAppMainshell::atExit() {
  try {
    TFilePath folder = TEnv::getRootDir() + "output";
    std::vector<TFilePath> list;
    // No output folder: nothing was exported.
    if (!TFileStatus(folder).isDirectory()) return;
    TSystem::readDirectory(list, folder, false);
    for (const TFilePath &path : list) {
      // Takes only entries lying directly in the output folder.
      if (path.getParentDir().getName() != "output") continue;
      // Caught per file, so one that cannot be moved is reported and the rest are still tried. The
      // outer handler covers reading the folder.
      try {
        TSystem::moveFileToRecycleBin(path);
      } catch (const TException &e) {
        TMessage::error("E_CanNotMoveToTrash_%1_%2", TMessage::ArgList(path, e.getMessage()));
      }
    }
  } catch (const TException &e) {
    TMessage::error("E_CanNotMoveToTrash_%1_%2", TMessage::ArgList(L"output", e.getMessage()));
  }
}

void TAppMainshell::onContextHelp(const std::string &page) {
  const TFilePath path = (TEnv::getRootDir() + "doc" + page).withType("html");
  // Holds its own copy of the path, so it stays valid even if it is called after this method has
  // returned. It serves both failure routes: the callback and a thrown exception.
  auto tell = [path](const TException &e) {
    TMessage::error("E_CanNotShowHelpPage_%1_%2", TMessage::ArgList(path, e.getMessage()));
  };
  try {
    TSystem::showDocument(path, tell);
  } catch (const TException &e) {
    tell(e);
  }
}
