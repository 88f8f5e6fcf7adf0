#pragma once
// The folder tree beside a directory browser: the computer with its disks,
// the documents folder, the scene history by day, the library and the work
// folder. Folders open lazily and are read again each time they open;
// selecting an item shows its files in the browser. Folder items rename in
// place, except roots, scene data folders and the library's fixed folders.
#include <set>
#include <string>

#include "tfilepath.h"
#include "tselection.h"
#include "ttime.h"
#include "ttreeview.h"

class DirectoryBrowser;
class FileFolderTreeView;

class FileFolderSelection final : public TSelection {
public:
  explicit FileFolderSelection(FileFolderTreeView *view = nullptr) : m_view(view) {}
  TSelection *clone() const override;
  void selectNone() override { item = nullptr; }
  bool assign(TSelection *other) override;
  TDataP copy() override { return TDataP(); }
  TDataP cut() override { return TDataP(); }
  TDataP deleteContent() override { return TDataP(); }
  TDataP paste(const TDataP &) override { return TDataP(); }
  void restoreContent(const TDataP &, bool) override {}

  TTreeViewItem *item = nullptr;

private:
  FileFolderTreeView *m_view;
};

// The items' shared drawing: a placeholder icon, and the name highlighted
// while the tree's selection is the current one.
class MyTreeViewItem : public TTreeViewItem {
public:
  using TTreeViewItem::TTreeViewItem;
  void drawIcon(TTreeView *view, const TPoint &p) override;
  void drawName(TTreeView *view, const TPoint &p) override;
  TDimension getIconSize() const override { return TDimension(26, 26); }
};

class FileFolderItem : public MyTreeViewItem {
public:
  FileFolderItem(TTreeViewItemParent *parent, const TFilePath &folder, bool renamable);

  TFilePath getPath() const { return m_path; }
  bool isSceneFolder() const { return m_sceneFolder; }
  bool isRootFolder() const { return m_rootFolder; }
  bool isRenameEnabled() const override { return m_renamable; }
  // Renames the folder on disk to a name in the same parent folder; a name
  // that is not one plain file name is refused ("E_CanNotRename_%1_%2").
  void rename(const std::wstring &name) override;

  std::wstring getName() const override { return m_name; }
  void drawIcon(TTreeView *view, const TPoint &p) override;
  TDimension getIconSize() const override { return TDimension(16, 16); }
  // Reads the folder again, keeping the items (and so the open subtrees)
  // of folders still there.
  void onOpen() override;

  // The scene a data folder "NAME_files" belongs to ("NAME.kov" beside it),
  // when it exists; else the empty path.
  static TFilePath getSceneOfDataFolder(const TFilePath &folder);

protected:
  // Moves the item and every son item under the new folder.
  void setPath(const TFilePath &folder);

  TFilePath m_path;
  bool m_sceneFolder = false;
  std::wstring m_name;
  bool m_renamable;
  bool m_rootFolder = false;
};

class MyComputerFolder final : public MyTreeViewItem {
public:
  using MyTreeViewItem::MyTreeViewItem;
  std::wstring getName() const override;
  void drawIcon(TTreeView *view, const TPoint &p) override;
  std::wstring getTooltipString() override;
  std::string getContextHelpReference() override { return "W_Browser_Root"; }
  void onOpen() override;
};

// The documents, library and work roots.
class RootFolderItem : public FileFolderItem {
public:
  RootFolderItem(TTreeViewItemParent *parent, const TFilePath &folder, const std::wstring &name,
                 int icon, const std::string &helpKey, TDimension iconSize);
  std::wstring getName() const override { return m_rootName; }
  void drawIcon(TTreeView *view, const TPoint &p) override;
  TDimension getIconSize() const override { return m_iconSize; }
  std::wstring getTooltipString() override;
  std::string getContextHelpReference() override { return m_helpKey; }

private:
  std::wstring m_rootName;
  int m_icon;
  std::string m_helpKey;
  TDimension m_iconSize;
};

class MyDocumentsFolder final : public RootFolderItem {
public:
  MyDocumentsFolder(TTreeViewItemParent *parent, const TFilePath &folder);
};

class LibraryFolder final : public RootFolderItem {
public:
  LibraryFolder(TTreeViewItemParent *parent, const TFilePath &folder);
};

class WorkFolder final : public RootFolderItem {
public:
  WorkFolder(TTreeViewItemParent *parent, const TFilePath &folder);
};

class HistoryFolder final : public MyTreeViewItem {
public:
  using MyTreeViewItem::MyTreeViewItem;
  std::wstring getName() const override { return L"History"; }
  void drawIcon(TTreeView *view, const TPoint &p) override;
  std::wstring getTooltipString() override;
  std::string getContextHelpReference() override { return "W_Browser_History"; }
  // The days of the scene history, the newest first.
  void onOpen() override;
};

class HistoryDay final : public MyTreeViewItem {
public:
  HistoryDay(TTreeViewItemParent *parent, const TTime &day, const std::set<TFilePath> &files);
  std::wstring getName() const override;
  void drawIcon(TTreeView *view, const TPoint &p) override;
  TDimension getIconSize() const override { return TDimension(16, 16); }
  const std::set<TFilePath> &getFiles() const { return m_files; }

private:
  TTime m_day;
  std::set<TFilePath> m_files;
};

class FileFolderTreeView final : public TTreeView, public TSelectionOwner {
public:
  FileFolderTreeView(TWidget *parent, DirectoryBrowser *browser);
  ~FileFolderTreeView() override;

  void drawButton(const TPoint &center, bool open) override;
  void onSelect(TTreeViewItem *item) override;
  void onSelectionChanged() override { invalidate(); }
  bool restoreSelection(TSelection *saved) override;

  // Reads the folder again in every tree where it is open, so folders made,
  // renamed or trashed in it from the thumbnails show at once.
  static void refreshFolder(const TFilePath &folder);
  // After the selected folder could not be read: selects the nearest folder
  // above it that can, read again so that the folders gone leave the tree.
  // A root folder stays selected.
  void selectReadableFolder();
  bool holdsItem(const TTreeViewItem *item) const;

  FileFolderSelection *getFolderSelection() { return &m_selection; }
  DirectoryBrowser *getBrowser() const { return m_browser; }

private:
  static std::set<FileFolderTreeView *> &getTrees();
  void refreshItems(TTreeViewItemParent *parent, const TFilePath &folder, bool &changed);

  DirectoryBrowser *m_browser;
  FileFolderSelection m_selection;
};
