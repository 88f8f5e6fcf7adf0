/*
 * Builds the folder tree, reads folders from disk as items open, and passes the selected item's
 * folder or files to the directory browser. Items refer to disk paths and belong to their parent
 * item, while selections hold plain pointers to items, so code that deletes items has to look
 * after the selection. All living trees are kept in one shared set, through which refreshFolder()
 * reaches each of them. Selecting an item makes the tree's selection the current one, and an
 * unreadable folder sends it up to a readable ancestor.
 */
#include "filefoldertreeview.h"

#include <algorithm>
#include <map>
#include <vector>

#include "browsericons.h"
#include "directorybrowser.h"
#include "qkconsts.h"
#include "scenehistory.h"
#include "screensaver.h"
#include "tenv.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tmessage.h"
#include "tstringtable.h"
#include "tsystem.h"
#include "thumbnail.h"

namespace {

// Searches the whole subtree, closed items included. It compares pointers and doesn't look inside
// the item, so it can be asked about one that has already been deleted.
bool holds(const TTreeViewItemParent *parent, const TTreeViewItem *item) {
  for (int i = 0; i < parent->getItemCount(); ++i)
    if (parent->getItem(i) == item || holds(parent->getItem(i), item)) return true;
  return false;
}

bool isReadableFolder(const TFilePath &folder) {
  TFileStatus status(folder);
  // A path that exists but is a plain file, or that the user may not read, counts as unreadable.
  return status.doesExist() && status.isDirectory() && (status.getPermissions() & TFileStatus::UserReadable);
}

void drawPicture(TTreeView *view, BrowserIcon icon, const TPoint &p) {
  view->rectwrite(getBrowserIcon(icon, view->getBackgroundColor()), p);
}

}  // namespace

// ---------------------------------------------------------------- selection

TSelection *FileFolderSelection::clone() const {
  // Copies the pointer, not the item, so a clone can outlive the item it names; assign() checks
  // for that.
  auto *copy = new FileFolderSelection(m_view);
  copy->item = item;
  return copy;
}

bool FileFolderSelection::assign(TSelection *other) {
  auto *s = dynamic_cast<FileFolderSelection *>(other);
  if (!s) return false;
  // An item that left the tree since is no selection to go back to.
  if (m_view && s->item && !m_view->holdsItem(s->item)) return false;
  // A null item is accepted too: the selection becomes empty and the view's selected item is left
  // alone.
  item = s->item;
  if (m_view && item) m_view->select(item);
  return true;
}

// ---------------------------------------------------------------- items

void MyTreeViewItem::drawIcon(TTreeView *view, const TPoint &p) {
  // For the default 26 by 26 size: a black frame from 0 to 25, a red one from 4 to 21 and a blue
  // square from 5 to 20.
  TDimension size = getIconSize();
  view->setColor(TWidget::Black);
  view->drawRect(p.x, p.y, p.x + size.lx - 1, p.y + size.ly - 1);
  view->setColor(QkConsts::Red);
  view->drawRect(p.x + 4, p.y + 4, p.x + size.lx - 5, p.y + size.ly - 5);
  view->setColor(QkConsts::Blue);
  view->fillRect(p.x + 5, p.y + 5, p.x + size.lx - 6, p.y + size.ly - 6);
}

void MyTreeViewItem::drawName(TTreeView *view, const TPoint &p) {
  std::wstring name = getName();
  TDimension text = view->getTextSize(name);
  TDimension icon = getIconSize();
  int x = p.x + icon.lx, y = p.y;
  if (isSelected()) {
    auto *current = dynamic_cast<FileFolderSelection *>(TSelection::getCurrent());
    // A filled bar shows that the program's current selection is this very item. Otherwise the
    // item is selected in its tree while the current selection lies elsewhere, and it gets an
    // outline.
    if (current && current->item == this) {
      view->setColor(QkConsts::VembaHighlightColor);
      view->fillRect(x + 2, y + 2, x + text.lx + 8, y + icon.ly - 3);
    } else {
      view->setColor(QkConsts::Blue);
      view->drawRect(x + 2, y, x + text.lx + 8, y + icon.ly - 3);
    }
  }
  view->setColor(TWidget::Black);
  // Centres the text on the icon's height: with an icon 16 high and text 10 high it starts at y +
  // 3.
  view->drawText(TPoint(x + 5, y + icon.ly / 2 - text.ly / 2), name);
}

FileFolderItem::FileFolderItem(TTreeViewItemParent *parent, const TFilePath &folder, bool renamable)
    : MyTreeViewItem(parent), m_path(folder), m_renamable(renamable) {
  // A disk root has no last path component to show, so the whole path is its name, and the tests
  // below don't concern it.
  if (folder.isRoot()) {
    m_name = folder.getWideString();
    m_renamable = false;
    return;
  }
  m_name = folder.withoutParentDir().getWideString();
  // "shot1_files" beside "shot1.kov" is shown as "shot1". Renaming is off because scene and folder
  // are matched by name, and a new name would part them.
  if (!getSceneOfDataFolder(folder).isEmpty()) {
    m_name = m_name.substr(0, m_name.find(L"_files"));
    m_sceneFolder = true;
    m_renamable = false;
  }
  static const wchar_t *const fixed[] = {L"images", L"scenes", L"custom styles", L"sounds"};
  // Only direct sons of the library are fixed; a folder called "images" elsewhere can still be
  // renamed.
  if (folder.getParentDir() == TEnv::getRootDir() + "library" &&
      std::find(std::begin(fixed), std::end(fixed), m_name) != std::end(fixed))
    m_renamable = false;
}

TFilePath FileFolderItem::getSceneOfDataFolder(const TFilePath &folder) {
  std::wstring name = folder.withoutParentDir().getWideString();
  size_t p = name.find(L"_files");
  if (p == std::wstring::npos) return TFilePath();
  // For "shot1_files" this is "shot1.kov" in the same parent folder. Without that file on disk the
  // folder counts as an ordinary one.
  TFilePath scene = folder.getParentDir() + (name.substr(0, p) + L".kov");
  return TFileStatus(scene).doesExist() ? scene : TFilePath();
}

void FileFolderItem::setPath(const TFilePath &folder) {
  m_path = folder;
  for (int i = 0; i < getItemCount(); ++i)
    if (auto *son = dynamic_cast<FileFolderItem *>(getItem(i)))
      son->setPath(folder + son->m_path.withoutParentDir());
}

void FileFolderItem::rename(const std::wstring &name) {
  try {
    // Thrown inside the try, so a bad name ends in the same message as a failed rename on disk.
    if (!Thumbnail::isValidTypedName(name)) throw TException(L"Not a folder name: " + name);
    TFilePath renamed = m_path.getParentDir() + name;
    if (renamed == m_path) return;
    // The new path comes first and the old one second. The items are changed after this succeeds,
    // so a failure leaves the tree matching the disk.
    TSystem::renameFile(renamed, m_path);
    setPath(renamed);
    m_name = renamed.withoutParentDir().getWideString();
  } catch (...) {
    TMessage::error("E_CanNotRename_%1_%2", TMessage::ArgList(m_path, name));
  }
}

void FileFolderItem::drawIcon(TTreeView *view, const TPoint &p) {
  BrowserIcon icon = m_sceneFolder ? (isOpen() ? BrowserIcon::OpenSceneFolder : BrowserIcon::SceneFolder)
                                   : (isOpen() ? BrowserIcon::OpenFolder : BrowserIcon::Folder);
  drawPicture(view, icon, p);
}

// Sets the present sons aside by name, matches them with what is on disk, deletes those left over
// and hangs the rest back in order. With sons a, b and c and folders a, c and d on disk, a and c
// keep their items, b is deleted and d is new.
void FileFolderItem::onOpen() {
  std::map<std::wstring, FileFolderItem *> kept;
  while (getItemCount() > 0) {
    TTreeViewItem *son = getItem(0);
    // The son is detached from both sides, since for a while it belongs to the map alone.
    removeItem(son);
    son->clearParent();
    if (auto *folder = dynamic_cast<FileFolderItem *>(son))
      kept[folder->m_path.withoutParentDir().getWideString()] = folder;
    else
      delete son;
  }
  std::vector<FileFolderItem *> found;
  try {
    for (const TFilePath &entry : TSystem::readDirectory(m_path, true)) {
      if (!TFileStatus(entry).isDirectory()) continue;
      std::wstring name = entry.withoutParentDir().getWideString();
      auto k = kept.find(name);
      if (k != kept.end()) {
        found.push_back(k->second);
        // Taken out of the map once matched, because what remains there is deleted below.
        kept.erase(k);
      } else {
        // Made without a parent; setParent() adds it later, in sorted order.
        found.push_back(new FileFolderItem(nullptr, entry, true));
      }
    }
  } catch (const TException &e) {
    TMessage::error("E_ReadingFolder_%1_%2", TMessage::ArgList(m_path, e.getMessage()));
  } catch (...) {
    TMessage::error("E_ReadingFolder_%1", TMessage::ArgList(m_path));
  }
  // After a failed read this also deletes the sons not yet matched, so a folder that can't be read
  // at all ends up empty.
  for (auto &[name, item] : kept) delete item;
  // Ordered by the name on disk, not the shown one, and by character code: "Zoo" comes before
  // "apple".
  std::sort(found.begin(), found.end(), [](FileFolderItem *a, FileFolderItem *b) {
    return a->m_path.withoutParentDir().getWideString() < b->m_path.withoutParentDir().getWideString();
  });
  for (FileFolderItem *item : found) item->setParent(this);
}

std::wstring MyComputerFolder::getName() const { return TStringTable::translate("W_Browser_Root"); }

void MyComputerFolder::drawIcon(TTreeView *view, const TPoint &p) {
  drawPicture(view, BrowserIcon::Computer, p);
}

std::wstring MyComputerFolder::getTooltipString() { return TStringTable::translate("W_Browser_Root_T"); }

void MyComputerFolder::onOpen() {
  // Unlike a folder, this item makes its sons anew on each opening, so subtrees opened under a
  // disk are not kept.
  clearItems();
  for (const TFilePath &disk : TSystem::getDisks()) {
    TFileStatus status(disk);
    // A disk that is absent or can't be read gets no item. Giving the parent to the constructor is
    // enough to add the son.
    if (status.doesExist() && (status.getPermissions() & TFileStatus::UserReadable) && status.isDirectory())
      new FileFolderItem(this, disk, false);
  }
}

RootFolderItem::RootFolderItem(TTreeViewItemParent *parent, const TFilePath &folder, const std::wstring &name,
                               int icon, const std::string &helpKey, TDimension iconSize)
    : FileFolderItem(parent, folder, false), m_rootName(name), m_icon(icon), m_helpKey(helpKey),
      m_iconSize(iconSize) {
  // Marks where selectReadableFolder() stops climbing; the file browser pane also refuses to
  // delete such an item.
  m_rootFolder = true;
  m_renamable = false;
}

void RootFolderItem::drawIcon(TTreeView *view, const TPoint &p) {
  // The icon is held as a plain int, so the header needs no BrowserIcon; the constructors below
  // pass values of that enum.
  drawPicture(view, BrowserIcon(m_icon), p);
}

std::wstring RootFolderItem::getTooltipString() { return TStringTable::translate(m_helpKey); }

MyDocumentsFolder::MyDocumentsFolder(TTreeViewItemParent *parent, const TFilePath &folder)
    : RootFolderItem(parent, folder, folder.withoutParentDir().getWideString(), int(BrowserIcon::Documents),
                     "W_Browser_Work", TDimension(24, 24)) {}

LibraryFolder::LibraryFolder(TTreeViewItemParent *parent, const TFilePath &folder)
    : RootFolderItem(parent, folder, L"Library", int(BrowserIcon::Library), "W_Browser_Library",
                     TDimension(26, 26)) {}

WorkFolder::WorkFolder(TTreeViewItemParent *parent, const TFilePath &folder)
    : RootFolderItem(parent, folder, L"Work", int(BrowserIcon::Work), "W_Browser_Work", TDimension(24, 24)) {}

void HistoryFolder::drawIcon(TTreeView *view, const TPoint &p) { drawPicture(view, BrowserIcon::History, p); }

std::wstring HistoryFolder::getTooltipString() { return TStringTable::translate("W_Browser_History"); }

void HistoryFolder::onOpen() {
  clearItems();
  SceneHistory &history = SceneHistory::instance();
  // Runs from the last day to the first, which puts the newest at the top.
  for (int i = history.getDayCount() - 1; i >= 0; --i) {
    SceneHistory::Day *day = history.getItem(i);
    new HistoryDay(this, day->date, day->scenes);
  }
}

HistoryDay::HistoryDay(TTreeViewItemParent *parent, const TTime &day, const std::set<TFilePath> &files)
    : MyTreeViewItem(parent), m_day(day), m_files(files) {
  // A day has no sons in the tree; its scenes appear in the browser. The item holds its own copy
  // of the set, so later changes to the history don't reach it.
  setIsLeaf(true);
}

std::wstring HistoryDay::getName() const { return toWideString(SceneHistory::getDayLabel(m_day)); }

void HistoryDay::drawIcon(TTreeView *view, const TPoint &p) {
  drawPicture(view, isOpen() ? BrowserIcon::OpenFolder : BrowserIcon::Folder, p);
}

// ---------------------------------------------------------------- view

FileFolderTreeView::FileFolderTreeView(TWidget *parent, DirectoryBrowser *browser)
    : TTreeView(parent, "FileFolderTreeView"), m_browser(browser), m_selection(this) {
  m_selection.init(this, nullptr);
  setBackgroundColor(TWidget::White);
  // The order here is the order on screen. The work folder has to stay last, because the pane and
  // the popup select the last item at the start.
  new MyComputerFolder(this);
  TFilePath documents = getMyDocumentsFolder();
  if (!documents.isEmpty()) new MyDocumentsFolder(this, documents);
  new HistoryFolder(this);
  TFilePath root = TEnv::getRootDir();
  new LibraryFolder(this, root + "library");
  new WorkFolder(this, root + "work");
  getTrees().insert(this);
}

FileFolderTreeView::~FileFolderTreeView() {
  getTrees().erase(this);
  // The selection is a member of the tree, so it must not stay current once the tree is gone.
  if (TSelection::getCurrent() == &m_selection) TSelection::makeCurrent(nullptr);
}

std::set<FileFolderTreeView *> &FileFolderTreeView::getTrees() {
  // Never destroyed: trees of windows deleted late in the exit leave it.
  static auto *trees = new std::set<FileFolderTreeView *>;
  return *trees;
}

void FileFolderTreeView::refreshFolder(const TFilePath &folder) {
  for (FileFolderTreeView *tree : getTrees()) {
    bool changed = false;
    tree->refreshItems(tree, folder, changed);
    // Trees that don't have the folder open are neither laid out nor drawn again.
    if (!changed) continue;
    tree->updateVisibleItems();
    tree->invalidate();
  }
}

void FileFolderTreeView::refreshItems(TTreeViewItemParent *parent, const TFilePath &folder, bool &changed) {
  for (int i = 0; i < parent->getItemCount(); ++i) {
    TTreeViewItem *item = parent->getItem(i);
    // A closed folder is read when it next opens, so its subtree can be skipped.
    if (!item->isOpen()) continue;
    auto *f = dynamic_cast<FileFolderItem *>(item);
    if (f && f->getPath() == folder) {
      // The loop goes on after a match, because one folder can appear twice: as the work root and
      // again below its disk.
      item->refresh();
      changed = true;
      // A son gone must not stay the selection.
      if (m_selection.item && !holds(this, m_selection.item)) m_selection.item = nullptr;
    } else {
      refreshItems(item, folder, changed);
    }
  }
}

void FileFolderTreeView::drawButton(const TPoint &c, bool open) {
  setColor(getBackgroundColor());
  // A 9 by 9 box around the centre; the horizontal bar alone is a minus, and the vertical one
  // makes it a plus for a closed item.
  fillRect(c.x - 4, c.y - 4, c.x + 4, c.y + 4);
  setColor(QkConsts::Gray127);
  drawRect(c.x - 4, c.y - 4, c.x + 4, c.y + 4);
  setColor(TWidget::Black);
  drawLine(TPoint(c.x - 2, c.y), TPoint(c.x + 2, c.y));
  if (!open) drawLine(TPoint(c.x, c.y - 2), TPoint(c.x, c.y + 2));
}

bool FileFolderTreeView::holdsItem(const TTreeViewItem *item) const { return holds(this, item); }

void FileFolderTreeView::selectReadableFolder() {
  auto *lost = dynamic_cast<FileFolderItem *>(getSelectedItem());
  FileFolderItem *folder = lost;
  // Climbs until a readable folder or a root is reached. Above a disk stands the computer item,
  // which is no folder, so the cast gives null and the selection stays.
  while (folder && !folder->isRootFolder() && !isReadableFolder(folder->getPath()))
    folder = dynamic_cast<FileFolderItem *>(folder->getParent());
  // Nothing changes when the selected folder is itself readable or a root.
  if (!folder || folder == lost) return;
  // Selected first: the items refreshFolder deletes are no selection.
  select(folder);
  refreshFolder(folder->getPath());
}

void FileFolderTreeView::onSelect(TTreeViewItem *item) {
  bool read = true;
  // The root items are folder items too and take this branch. The computer and the history, like a
  // null item, empty the browser.
  if (auto *folder = dynamic_cast<FileFolderItem *>(item))
    read = m_browser->showFolder(folder->getPath());
  else if (auto *day = dynamic_cast<HistoryDay *>(item))
    m_browser->showFiles(day->getFiles());
  else
    m_browser->showNothing();
  m_browser->invalidate();
  // A null item empties the browser but leaves the selection and the current selection as they
  // were.
  if (item) {
    m_selection.item = item;
    TSelection::makeCurrent(&m_selection);
  }
  // Comes last because it may select another item, which must not be overwritten by the lines
  // above.
  if (!read) selectReadableFolder();
}

bool FileFolderTreeView::restoreSelection(TSelection *saved) {
  // Fails for a selection of another type or for an item no longer in the tree, and then nothing
  // is redrawn.
  bool done = m_selection.assign(saved);
  if (done) invalidate();
  return done;
}
