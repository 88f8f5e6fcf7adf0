#pragma once
// qesk::TFileBrowser: a ready-made folder tree of the file system, one root
// item per disk, folders read afresh at every opening and files as leaves.
// (The program has a file browser pane of the same class name: this one is
// the toolkit's.)
#include "tfilepath.h"
#include "ttreeview.h"

namespace qesk {

// A disk root or a folder; its sons are read when it opens.
class FileFolderItem : public TTreeViewItem {
public:
  FileFolderItem(TTreeViewItemParent *parent, const TFilePath &path);
  // Replaces the sons with the folder's entries; a folder that cannot be
  // read opens empty.
  void onOpen() override;
  // The root path for a root, else the last component.
  std::wstring getName() const override;
  const TFilePath &getPath() const { return m_path; }

private:
  TFilePath m_path;
};

// A file: a leaf.
class SimpleFileItem : public TTreeViewItem {
public:
  SimpleFileItem(TTreeViewItemParent *parent, const TFilePath &path);
  std::wstring getName() const override;
  const TFilePath &getPath() const { return m_path; }

private:
  TFilePath m_path;
};

class TFileBrowser : public TTreeView {
public:
  // One root item per disk, nothing opened.
  TFileBrowser(TWidget *parent, const std::string &name);
};

}  // namespace qesk
