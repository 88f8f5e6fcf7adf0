#pragma once
// TFxBrowser: a tree of the effect kinds, grouped into folders by the
// effect-list files ("fls") of a folder, each effect with the presets found
// in its presets folder. The host asks the selected item to build its
// effect. Kinds not placed in any folder are listed at the root.
//
// An effect-list file is tagged text: a root element "fxs" holding one
// element per folder, whose tag is the folder's string-table key and whose
// text is effect ids separated by white space. A file that is not such a
// list is skipped (getSkippedFiles tells why).
#include <string>
#include <vector>

#include "tfilepath.h"
#include "traster.h"
#include "ttreeview.h"

class TFx;
class TScrollbar;

class FxBuilder {
public:
  virtual ~FxBuilder() = default;
  // A new effect (the caller holds it), or null.
  virtual TFx *create() = 0;
};

class FxBrowserBaseItem : public TTreeViewItem, public FxBuilder {
public:
  FxBrowserBaseItem(TTreeViewItemParent *parent, const std::string &id, const std::string &name);
  ~FxBrowserBaseItem() override;

  std::wstring getName() const override;
  TDimension getIconSize() const override { return TDimension(22, 22); }
  // The name's translation, with the selection band around it.
  void drawName(TTreeView *view, const TPoint &p) override;

  const std::string &getId() const { return m_id; }

protected:
  // Writes a 16 x 16 picture at the icon box's corner + (3, 3).
  static void drawPicture(TTreeView *view, const TPoint &p, const TRaster32P &picture);

  std::string m_id, m_name;
};

class FxFolderItem final : public FxBrowserBaseItem {
public:
  FxFolderItem(TTreeViewItemParent *parent, const std::string &tag);
  void drawIcon(TTreeView *view, const TPoint &p) override;
  TFx *create() override { return nullptr; }
};

class FxBrowserItem final : public FxBrowserBaseItem {
public:
  FxBrowserItem(TTreeViewItemParent *parent, const std::string &fxId);
  void drawIcon(TTreeView *view, const TPoint &p) override;
  TFx *create() override;
};

class FxPresetItem final : public FxBrowserBaseItem {
public:
  FxPresetItem(TTreeViewItemParent *parent, const std::string &fxId, const TFilePath &path);
  void drawIcon(TTreeView *view, const TPoint &p) override;
  // The effect with the preset's values; null when the preset cannot be
  // read.
  TFx *create() override;
  const TFilePath &getPath() const { return m_path; }

private:
  TFilePath m_path;
};

// The browser's five built-in pictures, 16 x 16.
namespace FxBrowserPictures {
enum Kind { ClosedFolder, OpenFolder, Effect, PresetsClosed, PresetsOpen };
TRaster32P get(Kind kind);
}  // namespace FxBrowserPictures

class TFxBrowser : public TTreeView {
public:
  TFxBrowser(TWidget *parent, const TFilePath &effectsFolder, const TFilePath &listFolder,
             const std::string &name);
  ~TFxBrowser() override;

  void onSelect(TTreeViewItem *item) override;
  // Opens or closes the selected item.
  void leftButtonDoubleClick(const TMouseEvent &event) override;
  void mouseWheel(const TMouseEvent &event, int delta) override;
  void rightButtonDown(const TMouseEvent &) override {}

  // The selected effect's id (a folder's tag, a preset's name).
  const std::string &getSelectedFxId() const { return m_selectedFxId; }
  // The selected item's builder, or null.
  FxBuilder *getSelectedFxBuilder() const;
  TScrollbar *getScrollbar() const { return m_scrollbar; }
  // The list files left out, each with the reason.
  const std::vector<std::string> &getSkippedFiles() const { return m_skipped; }

  struct Folder {
    std::string tag;
    std::vector<std::string> ids;
  };
  // The folders of an effect-list file; throws TException when the file is
  // not one.
  static std::vector<Folder> readList(const TFilePath &path);

private:
  std::string m_selectedFxId;
  TScrollbar *m_scrollbar;
  std::vector<std::string> m_skipped;
};
