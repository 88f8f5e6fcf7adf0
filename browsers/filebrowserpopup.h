#pragma once
// The one modal popup of "MI_LoadScene" and "MI_SaveSceneAs": a folder tree,
// the scene files of the folder chosen, a name field and Ok and Cancel.
// Load mode loads the scene typed (".kov" or not), or the current one when
// none is typed; save mode saves the open scene in the folder shown under the
// typed name (".kov" added to a name of another type, so no other file is
// written over by a scene). Return in the name field is Ok.
#include <string>

#include "directorybrowser.h"
#include "tbutton.h"
#include "tmodalpopup.h"

class FileFolderTreeView;
class TScrollbar;
class TTextField;

// A flat button: a one-pixel frame, white while pressed, its title in the
// middle.
class MyButton final : public TButton {
public:
  MyButton(TWidget *parent, const std::string &name) : TButton(parent, name) {}
  void repaint() override;
};

class FileBrowserPopup final : public TModalPopup, public DirectoryBrowser::Listener {
public:
  // Where the sons lie in a popup of the size (y up, both ends included).
  struct Layout {
    TRect tree, treeVScrollbar, treeHScrollbar, browser, browserScrollbar, nameField, okButton,
        cancelButton;
  };
  static Layout computeLayout(const TDimension &size);

  // Made on first use, destroyed at exit.
  static FileBrowserPopup *instance();

  // Opens at the screen point in save or load mode; returns when closed.
  void open(const TPoint &screenPos, bool saveMode);
  void onOk();
  void onCancel() { close(); }
  void onCurrentChanged(Thumbnail *thumbnail) override;

  void configureNotify(const TDimension &size) override;
  void draw() override;
  void repaint() override;
  TDimension getPreferredSize() override { return TDimension(600, 400); }

  bool isSaveMode() const { return m_saveMode; }
  DirectoryBrowser *getBrowser() const { return m_browser; }
  FileFolderTreeView *getTree() const { return m_tree; }
  TTextField *getNameField() const { return m_nameField; }

private:
  FileBrowserPopup();
  // The scene file of a typed name among the thumbnails or in the folder
  // shown; the empty path when there is none.
  TFilePath findScene(const std::wstring &name) const;

  FileFolderTreeView *m_tree;
  DirectoryBrowser *m_browser;
  TScrollbar *m_browserScrollbar, *m_treeVScrollbar, *m_treeHScrollbar;
  MyButton *m_okButton, *m_cancelButton;
  TTextField *m_nameField;
  std::string m_titleKey = "browser";
  bool m_saveMode = false;
};
