// The file browser pane "P_FileBrowser": the folder tree on the left, the
// thumbnails of the selected folder on the right, and buttons to go up one
// folder, make a new folder and move the selection to the trash.
#include "browsericons.h"
#include "directorybrowser.h"
#include "filebrowsercommands.h"
#include "filefoldertreeview.h"
#include "qkconsts.h"
#include "tapplication.h"
#include "tcommandsource.h"
#include "tenv.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tframe.h"
#include "ticonbutton.h"
#include "tmessage.h"
#include "tobserverregistry.h"
#include "tscrollbar.h"
#include "tselection.h"
#include "tscenemodel.h"
#include "tsystem.h"
#include "thumbnail.h"
#include "tundo.h"

namespace {

// While active the pane listens for scene name changes; while inactive it is detached, so
// activate() catches up with what changed on disk in the meantime. The tree decides which folder
// the browser shows. The up and new folder buttons work on the tree's selected item, while the
// delete button works on the program's current selection, which may be a thumbnail or a folder.
class TFileBrowser final : public TFrame, public TChangeObserver, public TChangeObserverT<TSceneNameChange> {
public:
  TFileBrowser(TWidget *parent, const std::string &paneId, int)
      : TFrame(parent, paneId, TFrame::TitleText) {
    m_browser = new DirectoryBrowser(this);
    m_browser->enableContextMenu(true);
    // The tree takes the browser in its constructor, so the browser is made first; setFolderTree()
    // below then gives the browser its way back to the tree.
    m_tree = new FileFolderTreeView(this, m_browser);
    m_browserScrollbar = new TScrollbar(this, "scrollbar");
    m_treeVScrollbar = new TScrollbar(this, "scrollbar");
    m_treeHScrollbar = new TScrollbar(this, "scrollbar");
    m_browser->setScrollbars(nullptr, m_browserScrollbar);
    m_browser->setFolderTree(m_tree);
    m_tree->setScrollbars(m_treeHScrollbar, m_treeVScrollbar);
    setBackgroundColor(QkConsts::Gray210);
    m_upButton = button(BrowserIcon::UpLevel, "W_Browser_UpLevel", &TFileBrowser::selectParentFolder);
    m_newFolderButton = button(BrowserIcon::NewFolder, "W_Browser_NewFolder", &TFileBrowser::newFolder);
    m_deleteButton = button(BrowserIcon::Delete, "W_Browser_Delete", &TFileBrowser::deleteSelected);
    setContextHelpReference("W_File_Browser");
  }

  ~TFileBrowser() override {
    // Destroyed while still active, the pane would otherwise leave a dangling pointer in the
    // registry.
    if (m_attached) TObserverRegistry::instance()->detach(this);
  }

  void activate() override {
    // The flag keeps a second activate() with no deactivate() in between from attaching twice.
    if (!m_attached) {
      m_attached = true;
      TObserverRegistry::instance()->attach(this);
    }
    TFilePath work = TEnv::getRootDir() + "work";
    // Made before the selection below, which shows this very folder the first time the pane is
    // activated.
    if (!TFileStatus(work).doesExist()) try {
        TSystem::mkDir(work);
      } catch (const TException &) {
        // the tree shows the folder as unreadable when it is opened
      }
    // The tree's constructor adds the work folder last, so the last index is that folder. A
    // selection made earlier is kept.
    if (!m_tree->getSelectedItem()) m_tree->selectItem(m_tree->getItemCount() - 1);
    // When the refresh reports failure, the tree climbs to the nearest folder that can still be
    // read.
    if (!m_browser->refreshChangedThumbnails()) m_tree->selectReadableFolder();
  }

  void deactivate() override {
    if (m_attached) TObserverRegistry::instance()->detach(this);
    m_attached = false;
  }

  void onChange(const TSceneNameChange &) override {
    m_browser->refreshChangedThumbnails();
    m_browser->invalidate();
    // A scene saved makes its data folder.
    FileFolderTreeView::refreshFolder(TApplication::instance()->getScene().getPath().getParentDir());
  }

  void configureNotify(const TDimension &size) override {
    TFrame::configureNotify(size);
    TRect r = getClientRect();
    int x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
    // The left column has fixed right edges (180 for the tree, 195 for its scrollbar), so a wider
    // pane widens the browser alone. y runs up: the 15 rows below the tree hold its horizontal
    // scrollbar, and the 28 rows above the browser hold the buttons.
    m_tree->setGeometry(TRect(x0, y0 + 15, 180, y1));
    m_treeVScrollbar->setGeometry(TRect(181, y0 + 15, 195, y1));
    m_treeHScrollbar->setGeometry(TRect(x0, y0, 180, y0 + 14));
    m_browser->setGeometry(TRect(200, y0, x1 - 15, y1 - 29));
    m_browserScrollbar->setGeometry(TRect(x1 - 14, y0, x1, y1 - 29));
    place(m_upButton, 199, y1 - 25);
    place(m_newFolderButton, 225, y1 - 25);
    place(m_deleteButton, x1 - 26, y1 - 25);
  }

  void draw() override {
    setColor(TWidget::White);
    fillRect(0, 0, 4, getLy() - 1);
    TFrame::draw();
    // The lines are placed from the sons' present geometry, so they follow configureNotify()
    // without numbers of their own.
    TRect tv = m_treeVScrollbar->getGeometry(), th = m_treeHScrollbar->getGeometry();
    TRect b = m_browser->getGeometry();
    setColor(QkConsts::Gray150);
    drawLine(TPoint(tv.x1 + 1, 1), TPoint(tv.x1 + 1, tv.y1));
    drawLine(TPoint(b.x0 - 1, 1), TPoint(b.x0 - 1, b.y1));
    drawLine(TPoint(b.x0 - 1, b.y1 + 1), TPoint(getLx() - 2, b.y1 + 1));
    // The 15 by 15 corner where the tree's two scrollbars meet, which neither of them covers.
    fillRect(tv.x0, th.y0, tv.x1, th.y1);
    drawFrameGrip(this, 0, 0, 1, 1);
    drawFrameGrip(this, getLx() - 1, 0, -1, 1);
    drawFrameGrip(this, 0, getLy() - 1, 1, -1);
    drawFrameGrip(this, getLx() - 1, getLy() - 1, -1, -1);
  }

  void selectParentFolder() { m_tree->selectParent(); }

  void newFolder() {
    TTreeViewItem *item = m_tree->getSelectedItem();
    if (!item) return;
    auto *folder = dynamic_cast<FileFolderItem *>(item);
    // The computer, the history and its days are items with no folder behind them, so nothing can
    // be made in them.
    if (!folder) {
      TMessage::error("E_CanNotCreateFolderHere");
      return;
    }
    TFilePath candidate = getNewFolderPath(folder->getPath());
    try {
      TSystem::mkDir(candidate);
    } catch (...) {
      TMessage::error("E_CanNotCreateFolder_%1", TMessage::ArgList(candidate));
      return;
    }
    m_browser->showFolder(candidate);
    // The parent is read again before selectSon(), because the tree has no item for the new folder
    // until then.
    m_tree->refreshCurrentItem();
    m_tree->selectSon(candidate.getName());
    invalidate();
  }

  // Finds the target from the type of the current selection, refuses what has to stay, asks, then
  // moves and refreshes. A selection of another type, or one without a file or folder item, ends
  // it quietly.
  void deleteSelected() {
    TFilePath target;
    bool isFolder = false;
    TSelection *current = TSelection::getCurrent();
    if (auto *thumbnails = dynamic_cast<ThumbnailSelection *>(current)) {
      auto *file = dynamic_cast<FileThumbnail *>(thumbnails->getThumbnail());
      if (!file) return;
      target = file->getPath();
    } else if (auto *folders = dynamic_cast<FileFolderSelection *>(current)) {
      auto *item = dynamic_cast<FileFolderItem *>(folders->item);
      if (!item) return;
      target = item->getPath();
      // Disks are plain folder items, for which isRootFolder() is false, so the path test is
      // needed as well.
      if (item->isRootFolder() || isProtectedFolder(target)) {
        TMessage::error("E_CanNotDeleteFolder_%1", TMessage::ArgList(target));
        return;
      }
      isFolder = true;
    } else {
      return;
    }
    // Something inside a scene's data folder can't go alone: with "shot1.kov" present,
    // "shot1_files/a.png" beside it is refused.
    if (!getSceneOwning(target).isEmpty()) {
      TMessage::error("E_CanNotDeleteSceneElement_%1", TMessage::ArgList(target));
      return;
    }
    if (TMessage::question("Q_AreYouSureToTrash_%1", TMessage::ArgList(target)) != TMessage::Yes) return;
    DirectoryBrowser::notifyFileChanged(target);
    try {
      moveToTrashWithCompanions(target);
    } catch (const TException &e) {
      TMessage::error("E_CanNotMoveToTrash_%1_%2", TMessage::ArgList(target, e.getMessage()));
      m_browser->refreshChangedThumbnails();
      m_browser->invalidate();
      return;
    }
    // Undo steps recorded before the move are dropped. This waits for success: after a failure the
    // undo history and the selection stay as they were.
    TUndoManager::manager()->reset();
    if (TSelection *s = TSelection::getCurrent()) s->selectNone();
    if (isFolder) {
      // The selection leaves the trashed folder first; then the parent, now current, is read again
      // and loses that item.
      m_tree->selectParent();
      m_tree->refreshCurrentItem();
    }
    // Needed for files too: a trashed scene takes its data folder along, and that folder may be an
    // item in this tree or in the popup's.
    FileFolderTreeView::refreshFolder(target.getParentDir());
    m_browser->refreshChangedThumbnails();
    m_browser->invalidate();
  }

private:
  using Method = void (TFileBrowser::*)();

  // One name serves as both the widget's name and its help reference. The icon is requested for
  // the same grey as the button's background.
  TIconButton *button(BrowserIcon icon, const std::string &name, Method method) {
    auto *b = new TIconButton(this, getBrowserIcon(icon, QkConsts::Gray150), name);
    b->setBackgroundColor(QkConsts::Gray150);
    b->setContextHelpReference(name);
    b->addAction(new TCommandAction<TFileBrowser>(this, method));
    return b;
  }

  static void place(TWidget *w, int x, int y) {
    // Keeps the size the widget already has. Both ends of a TRect are included, hence the -1: a
    // widget 20 wide placed at 199 ends at 218.
    w->setGeometry(TRect(x, y, x + w->getLx() - 1, y + w->getLy() - 1));
  }

  FileFolderTreeView *m_tree;
  DirectoryBrowser *m_browser;
  TScrollbar *m_browserScrollbar, *m_treeVScrollbar, *m_treeHScrollbar;
  TIconButton *m_upButton, *m_newFolderButton, *m_deleteButton;
  bool m_attached = false;
};

// Constructed at program start, this global ties the class to its pane name.
TFrameDeclaration<TFileBrowser> g_declaration("P_FileBrowser");

}  // namespace
