/*
 * Builds the tree one level at a time: the browser makes an item per disk, and a folder item makes
 * the items below it in onOpen.
 */
#include "tfilebrowser.h"

#include <vector>

#include "texception.h"
#include "tfilestatus.h"
#include "tsystem.h"

namespace qesk {

FileFolderItem::FileFolderItem(TTreeViewItemParent *parent, const TFilePath &path)
    : TTreeViewItem(parent), m_path(path) {}

void FileFolderItem::onOpen() {
  // Without this a second opening would list the entries twice, and a failed read would leave the
  // earlier sons in place.
  clearItems();
  std::vector<TFilePath> entries;
  try {
    entries = TSystem::readDirectory(m_path, true);
  } catch (const std::exception &) {
    return;  // unreadable: an open folder without sons
  }
  for (const TFilePath &entry : entries) {
    if (TFileStatus(entry).isDirectory())
      new FileFolderItem(this, entry);
    else
      (new SimpleFileItem(this, entry))->setIsLeaf(true);
  }
}

std::wstring FileFolderItem::getName() const {
  // A root has no parent part to strip, so it shows its whole path.
  return m_path.isRoot() ? m_path.getWideString() : m_path.withoutParentDir().getWideString();
}

SimpleFileItem::SimpleFileItem(TTreeViewItemParent *parent, const TFilePath &path)
    : TTreeViewItem(parent), m_path(path) {}

std::wstring SimpleFileItem::getName() const { return m_path.withoutParentDir().getWideString(); }

TFileBrowser::TFileBrowser(TWidget *parent, const std::string &name) : TTreeView(parent, name) {
  for (const TFilePath &disk : TSystem::getDisks()) new FileFolderItem(this, disk);
}

}  // namespace qesk
