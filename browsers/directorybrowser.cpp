/*
 * Fills a thumbnail grid from a folder, a set of paths or nothing, and turns drops into files in
 * the folder shown. showFolder, showFiles and showNothing set the mode flags that the drop and
 * refresh methods test first. A drop is judged in onDragEnter, then split in onDragDrop into a
 * scene save, a level save or a file copy. Whatever is written is announced through
 * notifyFileChanged, which marks the path in each live browser until refreshChangedThumbnails
 * remakes the icon.
 */
#include "directorybrowser.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "filefoldertreeview.h"
#include "iomanager.h"
#include "levelfiles.h"
#include "screensaver.h"
#include "tapplication.h"
#include "tcommandsource.h"
#include "tdata.h"
#include "texception.h"
#include "tfilestatus.h"
#include "thumbnail.h"
#include "timage.h"
#include "timagewriter.h"
#include "tlevel.h"
#include "tlevelwriter.h"
#include "tmessage.h"
#include "tprogressbar.h"
#include "tscenemodel.h"
#include "tsystem.h"
#include "ttreeview.h"
#include "txshlevel.h"

namespace {

bool isMovieToShow(const std::string &type) { return type == "swf" || type == "avi" || type == "mov"; }

// A dropped name may only name a file inside the folder shown.
bool isDroppableName(const std::wstring &name) { return Thumbnail::isValidTypedName(name); }

// Splits "__kind__\name" at its first backslash.
std::pair<std::wstring, std::wstring> splitDragText(const std::wstring &text) {
  // "__level__\A" gives "__level__" and "A". Without a backslash both parts are empty, so the text
  // matches neither kind that the drop code handles.
  size_t at = text.find(L'\\');
  if (at == std::wstring::npos) return {};
  return {text.substr(0, at), text.substr(at + 1)};
}

// A pause after each step of a dropped file's copy, for tests that watch a
// copy run: KOVSTUDIO_COPY_STEP_PAUSE_MS.
const int kCopyStepPauseMs = [] {
  // Read once at start-up. Text that is not a number counts as 0, and 20000 is cut to 10000.
  const char *value = std::getenv("KOVSTUDIO_COPY_STEP_PAUSE_MS");
  return value ? std::clamp(std::atoi(value), 0, 10000) : 0;
}();

// The toolkit's progress bar over a copy that lasts: shown once the copy
// has run half a second, answering its Cancel between steps.
class CopyProgressBar {
public:
  explicit CopyProgressBar(TWidget *parent) : m_parent(parent), m_start(std::chrono::steady_clock::now()) {}
  ~CopyProgressBar() {
    // A copy that ended within the half second never made a bar, so there is nothing to close.
    if (!m_bar) return;
    m_bar->close();
    TWidget::processAllPendingMessages();
  }
  bool step(const TFilePath &file, unsigned long long done, unsigned long long total) {
    if (!m_bar) {
      // Until the bar exists no messages are processed here and the copy is told to go on, so a
      // short copy cannot be cancelled.
      if (std::chrono::steady_clock::now() - m_start < std::chrono::milliseconds(500)) return true;
      m_bar = std::make_unique<TProgressBar>(m_parent, "copyProgress");
      m_bar->popup();
    }
    if (file != m_file) {
      m_file = file;
      m_bar->setCaption(L"Copying " + file.getWideString());
      m_bar->changeFraction(0, 1);
    }
    // Progress is given in thousandths: 300 of 1200 bytes becomes 250 of 1000. Working in double
    // keeps large sizes out of int, and the lower bound of 1 avoids dividing by zero for an empty
    // file.
    m_bar->changeFraction(int(1000 * double(done) / double(std::max(total, 1ULL))), 1000);
    TWidget::processAllPendingMessages2();
    // Kept in a member so that copyDroppedFiles can still tell a cancel from a failure once the
    // copy has thrown.
    m_cancelled = m_bar->isCancelled();
    return !m_cancelled;
  }
  bool isCancelled() const { return m_cancelled; }

private:
  TWidget *m_parent;
  std::chrono::steady_clock::time_point m_start;
  std::unique_ptr<TProgressBar> m_bar;
  TFilePath m_file;
  bool m_cancelled = false;
};

}  // namespace

// ---------------------------------------------------------------- context menu

DirectoryContextMenu::DirectoryContextMenu(TWidget *browser, const TFilePath &path)
    : TContextMenu(browser), m_path(path) {}

void DirectoryContextMenu::loadScene() { IoManager::instance()->loadScene(m_path); }

void DirectoryContextMenu::loadLevel() { IoManager::instance()->loadLevel(m_path); }

void DirectoryContextMenu::view() { DirectoryBrowser::showDocument(m_path); }

void DirectoryContextMenu::install() { installScreenSaver(m_path); }

// ---------------------------------------------------------------- browser

DirectoryBrowser::DirectoryBrowser(TWidget *parent) : ThumbnailViewer(parent, "thumbnailViewer") {
  enableDropTarget(this);
  getBrowsers().insert(this);
}

DirectoryBrowser::~DirectoryBrowser() { getBrowsers().erase(this); }

std::set<DirectoryBrowser *> &DirectoryBrowser::getBrowsers() {
  // Never destroyed: browsers of windows deleted late in the exit leave it.
  static auto *browsers = new std::set<DirectoryBrowser *>;
  return *browsers;
}

void DirectoryBrowser::notifyFileChanged(const TFilePath &path) {
  for (DirectoryBrowser *browser : getBrowsers()) browser->onFileChanged(path);
}

bool DirectoryBrowser::refreshChangedThumbnails() {
  if (!m_showingFolder) return true;
  // A failed scan returns before the marks are cleared, so the changed files are still remade at
  // the next refresh that succeeds. The same holds for marks that arrive while no folder is shown.
  if (!scanFolder(m_folder)) return false;
  if (m_changedFiles.empty()) return true;
  for (int i = 0; i < getThumbnailCount(); ++i)
    if (m_changedFiles.count(getThumbnail(i)->getPath())) makeIconSafely(getThumbnail(i));
  m_changedFiles.clear();
  return true;
}

bool DirectoryBrowser::showFolder(const TFilePath &folder) {
  std::wstring name = folder.withoutParentDir().getWideString();
  // Renaming is off inside a scene's data folder: for "shot_files" the comparison starts at
  // position 4 and matches. The size test comes first because a shorter name would make the
  // unsigned subtraction wrap and compare throw.
  renameEnabled = !(name.size() >= 6 && name.compare(name.size() - 6, 6, L"_files") == 0);
  m_folder = folder;
  m_showingFolder = true;
  m_showingNothing = false;
  return setFolder(m_folder);
}

void DirectoryBrowser::showFiles(const std::set<TFilePath> &files) {
  // With no folder set, drops are refused and refreshChangedThumbnails has nothing to scan.
  m_folder = TFilePath();
  m_showingFolder = false;
  m_showingNothing = false;
  clearThumbnails();
  for (const TFilePath &path : files)
    if (Thumbnail *t = createThumbnail(getIconSize(), path)) insertThumbnail(t, -1);
  updateContentSize();
}

void DirectoryBrowser::showNothing() {
  m_folder = TFilePath();
  m_showingFolder = false;
  m_showingNothing = true;
  clearThumbnails();
  updateContentSize();
}

void DirectoryBrowser::onOpenItem(int index) {
  if (index < 0 || index >= getThumbnailCount()) return;
  Thumbnail *t = getThumbnail(index);
  if (t->getKind() != 1) return;
  // Copied before showFolder changes what the grid shows; the tree needs the name afterwards, and
  // the thumbnail is not touched again. A scene "shot" leads to the sibling folder "shot_files".
  std::wstring name = t->getName();
  showFolder(t->getPath().getParentDir() + (name + L"_files"));
  invalidate();
  if (m_folderTree) m_folderTree->selectSon(toString(name));
}

void DirectoryBrowser::onRenamed(Thumbnail *thumbnail) {
  // A scene's data folder takes the new name too.
  FileFolderTreeView::refreshFolder(thumbnail->getPath().getParentDir());
}

void DirectoryBrowser::onCurrentChanged(int index) {
  if (!m_listener) return;
  m_listener->onCurrentChanged(index >= 0 && index < getThumbnailCount() ? getThumbnail(index) : nullptr);
}

DirectoryContextMenu *DirectoryBrowser::makeContextMenu(const TFilePath &path) {
  auto *menu = new DirectoryContextMenu(this, path);
  using Action = TCommandAction<DirectoryContextMenu>;
  std::string type = path.getType();
  if (type == "kov") {
    menu->addCommand("MI_LoadScene", new Action(menu, &DirectoryContextMenu::loadScene));
  } else if (type == "scr") {
    menu->addCommand("MI_Preview", new Action(menu, &DirectoryContextMenu::view));
    menu->addCommand("MI_Install", new Action(menu, &DirectoryContextMenu::install));
  } else {
    menu->addCommand("MI_Load", new Action(menu, &DirectoryContextMenu::loadLevel));
  }
  // Comes on top of the entry chosen above: a mov gets MI_Load and MI_View, a kov only
  // MI_LoadScene.
  if (isMovieToShow(type) || type == "3gp")
    menu->addCommand("MI_View", new Action(menu, &DirectoryContextMenu::view));
  return menu;
}

void DirectoryBrowser::openContextMenu(int index, const TMouseEvent &event) {
  if (!m_contextMenuEnabled || index < 0 || index >= getThumbnailCount()) return;
  TContextMenu::open(makeContextMenu(getThumbnail(index)->getPath()), event.m_pos);
}

void DirectoryBrowser::showDocument(const TFilePath &path) {
  // The path is captured by value because the viewer may report its failure after this function
  // has returned. The same message serves failures thrown at once.
  auto tell = [path] { TMessage::error("E_CanNotShowDocument_%1", TMessage::ArgList(path)); };
  try {
    TSystem::showDocument(path, [tell](const TException &) { tell(); });
  } catch (...) {
    tell();
  }
}

void DirectoryBrowser::keyDown(int key, unsigned long, const TPoint &) {
  if (key != 'v' && key != 'V') return;
  Thumbnail *t = getCurrentThumbnail();
  if (t && isMovieToShow(t->getPath().getType())) showDocument(t->getPath());
}

// ---------------------------------------------------------------- drops

bool DirectoryBrowser::onDragEnter(const Event &event) {
  m_acceptDrop = false;
  // Drops build their targets in the folder shown: with none, there is
  // nowhere to put them.
  if (!m_showingFolder) return false;
  if (auto *text = dynamic_cast<const TTextData *>(event.m_data)) {
    const std::wstring &t = text->getText();
    // Text must open with "__", and sounds are turned away at once. For scenes and levels the name
    // is checked as well, since it becomes a file name in the folder shown.
    if (t.rfind(L"__", 0) != 0 || t.rfind(L"__sound", 0) == 0) return false;
    auto [kind, name] = splitDragText(t);
    if ((kind == L"__scene__" || kind == L"__level__") && !isDroppableName(name)) return false;
    m_acceptDrop = true;
  } else if (dynamic_cast<const TFilePathListData *>(event.m_data)) {
    m_acceptDrop = true;
  }
  return m_acceptDrop;
}

bool DirectoryBrowser::onDragDrop(const Event &event) {
  m_acceptDrop = false;
  if (!m_showingFolder) return false;
  if (auto *text = dynamic_cast<const TTextData *>(event.m_data)) {
    if (text->getText().rfind(L"__", 0) != 0) return false;
    auto [kind, name] = splitDragText(text->getText());
    if (kind == L"__scene__") dropScene(name);
    else if (kind == L"__level__") dropLevel(name);
    return true;
  }
  auto *files = dynamic_cast<const TFilePathListData *>(event.m_data);
  // The progress bar processes pending messages during a copy, so a second drop can arrive before
  // the first has returned. It is refused here.
  if (!files || m_copying) return false;
  // The source does not wait for the copy: failures are said here.
  answerDropNow();
  m_copying = true;
  bool done = copyDroppedFiles(files->getFilePaths());
  m_copying = false;
  if (!done) return false;
  setFolder(m_folder);
  invalidate();
  return true;
}

bool DirectoryBrowser::copyDroppedFiles(const std::vector<TFilePath> &paths) {
  // Copied because messages handled during the copy may switch the browser to another folder.
  // Every file of the drop goes where it was dropped.
  TFilePath folder = m_folder;
  CopyProgressBar bar(this);
  try {
    for (const TFilePath &path : paths) {
      TFilePath destination = path.withParentDir(folder);
      // A file that already lies in this folder ends the drop before it could be copied onto
      // itself.
      if (destination == path) return false;
      // Any answer but Yes skips this file only, and the loop goes on with the next.
      if (levelExists(destination) &&
          TMessage::question("Q_Overwrite_%1", TMessage::ArgList(destination)) != TMessage::Yes)
        continue;
      copyLevelFiles(destination, path, [&](unsigned long long done, unsigned long long total) {
        if (kCopyStepPauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kCopyStepPauseMs));
        // The result carries the bar's Cancel back into the running copy.
        return bar.step(destination, done, total);
      });
      notifyFileChanged(destination);
    }
  } catch (const TException &e) {
    // After a Cancel the drop still counts as not done, but no error box appears for something the
    // user asked for.
    if (!bar.isCancelled()) TMessage::error("E_Drop_%1", TMessage::ArgList(e.getMessage()));
    return false;
  } catch (...) {
    return false;
  }
  return true;
}

void DirectoryBrowser::dropScene(const std::wstring &name) {
  // Tested here as well because onDragDrop passes the name on unchecked and the method is public.
  if (!m_showingFolder || !isDroppableName(name)) return;
  TFilePath target = m_folder + (name + L".kov");
  if (!IoManager::instance()->saveScene(target, true)) return;
  // The mark must be set before refreshChangedThumbnails runs, or a scene saved over an old one
  // would keep its old icon.
  notifyFileChanged(target);
  FileFolderTreeView::refreshFolder(m_folder);
  scanFolder(m_folder);
  refreshChangedThumbnails();
  invalidate();
}

void DirectoryBrowser::dropLevel(const std::wstring &name) {
  if (!m_showingFolder || !isDroppableName(name)) return;
  TXshLevel *level = TApplication::instance()->getScene().getLevelByName(name);
  if (level) saveLevel(level);
  else TMessage::error("E_CantAccessLevel_%1", TMessage::ArgList(name));
}

void DirectoryBrowser::saveLevel(TXshLevel *level) {
  TLevelP frames = level->getLevel();
  // The empty case has to leave first, because begin() is dereferenced just below.
  if (!frames || frames->getFrameCount() == 0) {
    TMessage::error("E_EmptyLevel_%1", TMessage::ArgList(level->getName()));
    return;
  }
  // The first frame's image decides for the whole level whether it counts as raster.
  TImageP first = frames->begin()->second;
  if (first && first->getType() == TImage::RASTER) {
    TMessage::error("E_CanNotSaveRaster");
    return;
  }
  if (!m_showingFolder || !isDroppableName(level->getName())) return;
  TFilePath target = m_folder + (level->getName() + L".pli");
  if (TFileStatus(target).doesExist() &&
      TMessage::question("Q_Overwrite_%1", TMessage::ArgList(target)) != TMessage::Yes)
    return;
  try {
    TLevelWriterP writer(target);
    // Thrown into the handler below, so a missing writer gives the same message as a failed write.
    if (!writer) throw TException(L"No writer for " + target.getWideString());
    // Frame numbers without an image, or for which no frame writer is given, are passed over and
    // the rest are still saved.
    for (const auto &[fid, image] : *frames)
      if (image)
        if (TImageWriterP w = writer->getFrameWriter(fid)) w->save(image);
    // Closed inside the try so that an error while finishing the file is reported too.
    writer->close();
  } catch (...) {
    TMessage::error("E_CanNotWrite_%1", TMessage::ArgList(target));
    // A failed write may have left a new or changed file behind, so the folder is read again.
    setFolder(m_folder);
    invalidate();
    return;
  }
  notifyFileChanged(target);
  refreshChangedThumbnails();
  invalidate();
}
