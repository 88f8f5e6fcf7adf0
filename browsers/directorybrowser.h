#pragma once
// The thumbnail grid of the file browser pane and of the scene load and save
// popup: one folder's files, a set of files (a day of the scene history),
// or nothing. A double click on a scene opens its data folder; a context
// menu loads, views, previews or installs a file; "v" shows a movie; the
// open scene, a level of it and files from other programs dropped on it are
// saved or copied into the folder shown.
//
// Every live browser is told when a file changes (notifyFileChanged, called
// by whoever writes one) and remakes its thumbnail at its next refresh.
#include <set>
#include <string>
#include <vector>

#include "tcontextmenu.h"
#include "tdragdrop.h"
#include "tfilepath.h"
#include "thumbnailviewer.h"

class TTreeView;
class TXshLevel;
class Thumbnail;

// The menu of one thumbnail: its entries act on the path it holds.
class DirectoryContextMenu final : public TContextMenu {
public:
  DirectoryContextMenu(TWidget *browser, const TFilePath &path);
  const TFilePath &getPath() const { return m_path; }
  void loadScene();
  void loadLevel();
  void view();
  void install();

private:
  TFilePath m_path;
};

class DirectoryBrowser final : public ThumbnailViewer, public TDragDropListener {
public:
  class Listener {
  public:
    virtual ~Listener() = default;
    // Null when no thumbnail is current.
    virtual void onCurrentChanged(Thumbnail *thumbnail) = 0;
  };

  explicit DirectoryBrowser(TWidget *parent);
  ~DirectoryBrowser() override;

  static std::set<DirectoryBrowser *> &getBrowsers();
  static void notifyFileChanged(const TFilePath &path);
  void onFileChanged(const TFilePath &path) { m_changedFiles.insert(path); }
  // False when the folder shown could not be read (said in a box).
  bool refreshChangedThumbnails();

  bool showFolder(const TFilePath &folder);
  void showFiles(const std::set<TFilePath> &files);
  void showNothing();
  bool isShowingFolder() const { return m_showingFolder; }
  bool isShowingNothing() const { return m_showingNothing; }
  TFilePath getFolder() const { return m_folder; }

  void setListener(Listener *listener) { m_listener = listener; }
  void enableContextMenu(bool on) { m_contextMenuEnabled = on; }
  void setFolderTree(TTreeView *tree) { m_folderTree = tree; }

  // ThumbnailViewer
  void onOpenItem(int index) override;
  void openContextMenu(int index, const TMouseEvent &event) override;
  void onCurrentChanged(int index) override;
  void onRenamed(Thumbnail *thumbnail) override;
  // TWidget
  void keyDown(int key, unsigned long shift, const TPoint &pos) override;
  // TDragDropListener
  bool onDragEnter(const Event &event) override;
  bool onDragOver(const Event &) override { return m_acceptDrop; }
  bool onDragDrop(const Event &event) override;
  void onDragLeave() override { m_acceptDrop = false; }

  // Copies files from other programs into the folder shown, with a progress
  // bar when it takes long; false when one failed (said) or Cancel stopped.
  bool copyDroppedFiles(const std::vector<TFilePath> &paths);
  void dropScene(const std::wstring &name);
  void dropLevel(const std::wstring &name);
  void saveLevel(TXshLevel *level);

  // The menu made for a thumbnail's path (not opened), for openContextMenu
  // and tests.
  DirectoryContextMenu *makeContextMenu(const TFilePath &path);
  // Shows a file with the desktop's viewer and returns at once; a failure is
  // shown, also one the viewer reports late.
  static void showDocument(const TFilePath &path);

private:
  std::set<TFilePath> m_changedFiles;
  bool m_acceptDrop = false;
  bool m_copying = false;  // a drop's copy runs: no other drop meanwhile
  TFilePath m_folder;
  bool m_showingFolder = false;
  bool m_showingNothing = true;
  Listener *m_listener = nullptr;
  TTreeView *m_folderTree = nullptr;
  bool m_contextMenuEnabled = false;
};

// For writers outside the browsers.
inline void notifyFileChanged(const TFilePath &path) { DirectoryBrowser::notifyFileChanged(path); }
