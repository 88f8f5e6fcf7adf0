/*
 * Runs one popup for both loading and saving scenes: the two command objects at the end open the
 * shared instance with a mode flag, and onOk() branches on that flag. The tree picks the folder,
 * the browser lists its scenes, and the browser reports its current thumbnail back through the
 * listener call, which fills the name field. In load mode the field and the thumbnail together
 * decide the path; in save mode the field and the folder shown do.
 */
#include "filebrowserpopup.h"

#include "filefoldertreeview.h"
#include "iomanager.h"
#include "qkconsts.h"
#include "tguicommand.h"
#include "tfilestatus.h"
#include "thumbnail.h"
#include "tmainshell.h"
#include "tmessage.h"
#include "tscrollbar.h"
#include "tstringtable.h"
#include "ttextfield.h"

// ---------------------------------------------------------------- button

void MyButton::repaint() {
  TRect all(0, 0, getLx() - 1, getLy() - 1);
  // A disabled button ignores the pressed state and is drawn with a lighter frame and grey text.
  bool enabled = isEnabled();
  setColor(enabled && isPressed() ? TWidget::White : getBackgroundColor());
  fillRect(all);
  setColor(enabled ? QkConsts::Gray150 : QkConsts::Gray180);
  drawRect(all);
  setColor(enabled ? TWidget::Black : QkConsts::Gray150);
  drawText(all, TStringTable::translate(getName()));
}

// ---------------------------------------------------------------- name field

namespace {

// Return in the name field is the Ok button.
class NameField final : public TTextField {
public:
  explicit NameField(FileBrowserPopup *popup) : TTextField(popup, "W_Filename"), m_popup(popup) {}
  void keyDown(int key, unsigned long shift, const TPoint &pos) override {
    // 13 is the Return key; it goes to the popup instead of the text field, while other keys edit
    // the text as usual.
    if (key == 13) m_popup->onOk();
    else TTextField::keyDown(key, shift, pos);
  }

private:
  FileBrowserPopup *m_popup;
};

}  // namespace

// ---------------------------------------------------------------- popup

FileBrowserPopup::Layout FileBrowserPopup::computeLayout(const TDimension &size) {
  int lx = size.lx, ly = size.ly;
  // The name field takes up the width left over. At 600 wide, o is 177: the field spans 264 to
  // 440, Ok 453 to 512 and Cancel 525 to 584, level with the browser's right edge. Both branches
  // give 10 at a width of 433; below that o stays 10, so the field keeps ten pixels and the
  // buttons stop moving left.
  int o = lx >= 433 ? lx - 423 : 10;
  Layout l;
  l.tree = TRect(0, 15, 184, ly - 1);
  l.treeVScrollbar = TRect(185, 15, 199, ly - 1);
  l.treeHScrollbar = TRect(0, 0, 184, 14);
  l.browser = TRect(204, 49, lx - 16, ly - 31);
  l.browserScrollbar = TRect(lx - 15, 49, lx - 1, ly - 31);
  l.nameField = TRect(264, 16, o + 263, 29);
  l.okButton = TRect(o + 276, 12, o + 335, 35);
  l.cancelButton = TRect(o + 348, 12, o + 407, 35);
  return l;
}

FileBrowserPopup::FileBrowserPopup() : TModalPopup(TMainshell::theShell, "FileBrowser", true, true, false) {
  setBackgroundColor(QkConsts::Gray210);
  setGeometry(TRect(getGeometry().x0, getGeometry().y0, getGeometry().x0 + 599, getGeometry().y0 + 399));
  m_browser = new DirectoryBrowser(this);
  // Limits the browser to scene files, the type that onOk() and findScene() also work with.
  m_browser->typeFilter = {"kov"};
  m_tree = new FileFolderTreeView(this, m_browser);
  m_browserScrollbar = new TScrollbar(this, "scrollbar");
  m_treeVScrollbar = new TScrollbar(this, "scrollbar");
  m_treeHScrollbar = new TScrollbar(this, "scrollbar");
  m_browser->setScrollbars(nullptr, m_browserScrollbar);
  m_tree->setScrollbars(m_treeHScrollbar, m_treeVScrollbar);
  m_okButton = new MyButton(this, "W_Ok");
  m_okButton->addAction(new TCommandAction<FileBrowserPopup>(this, &FileBrowserPopup::onOk));
  m_cancelButton = new MyButton(this, "W_Cancel");
  m_cancelButton->addAction(new TCommandAction<FileBrowserPopup>(this, &FileBrowserPopup::onCancel));
  m_nameField = new NameField(this);
  // Set after the name field is made, because onCurrentChanged() writes to that field.
  m_browser->setListener(this);
  // The work folder, which the tree's constructor adds last.
  m_tree->selectItem(m_tree->getItemCount() - 1);
}

FileBrowserPopup *FileBrowserPopup::instance() {
  static FileBrowserPopup *popup = nullptr;
  if (!popup) popup = new FileBrowserPopup();  // a son of the main shell, deleted with it
  return popup;
}

void FileBrowserPopup::open(const TPoint &screenPos, bool saveMode) {
  m_saveMode = saveMode;
  m_titleKey = saveMode ? "PU_SaveSceneAs" : "PU_LoadScene";
  m_okButton->setTitle(saveMode ? "W_Save" : "W_Load");
  setCaption(m_titleKey);
  // The popup lives on between openings, so the files on disk may have changed since the last one.
  m_browser->refreshChangedThumbnails();
  popup(screenPos);
  m_nameField->setText(std::wstring());
  // With the text emptied and -1 for no thumbnail, a choice doesn't carry over from one opening to
  // the next.
  m_browser->setCurrent(-1);
}

void FileBrowserPopup::onCurrentChanged(Thumbnail *thumbnail) {
  // The same getWideName() form is compared in onOk(), which is how it tells a name put here from
  // one typed by the user.
  m_nameField->setText(thumbnail ? thumbnail->getPath().getWideName() : std::wstring());
}

void FileBrowserPopup::onOk() {
  if (m_saveMode) {
    // A day of the history lists files without showing a folder, so there is no place to save to.
    if (!m_browser->isShowingFolder()) return;
    std::wstring name = m_nameField->getText();
    // The name names a file in the folder shown, and that file is a scene.
    if (!Thumbnail::isValidTypedName(name)) {
      TMessage::error("E_CanNotSaveSceneAs_%1", TMessage::ArgList(name));
      return;
    }
    TFilePath target = m_browser->getFolder() + name;
    // "shot1" becomes "shot1.kov" and "shot1.png" becomes "shot1.png.kov", while "shot1.kov" stays
    // as it is.
    if (target.getType() != "kov") target = TFilePath(target.getWideString() + L".kov");
    // The popup stays open when saving does not succeed, so another name can be tried.
    if (IoManager::instance()->saveScene(target, true)) close();
    return;
  }
  TFilePath path;
  std::wstring name = m_nameField->getText();
  Thumbnail *t = m_browser->getCurrentThumbnail();
  // An empty field, or one still holding the thumbnail's own name, means the thumbnail. Different
  // text wins over the thumbnail and is looked up.
  if (t && (name.empty() || name == t->getPath().getWideName())) {
    path = t->getPath();
  } else if (name.empty()) {
    return;
  } else {
    path = findScene(name);
    if (path.isEmpty()) {
      TMessage::error("E_SceneNotFound_%1", TMessage::ArgList(name));
      return;
    }
  }
  // The popup closes and pending messages are handled before the load starts. The path is a local
  // copy, so closing can't change it.
  close();
  TWidget::processAllPendingMessages();
  IoManager::instance()->loadScene(path);
}

TFilePath FileBrowserPopup::findScene(const std::wstring &name) const {
  if (!Thumbnail::isValidTypedName(name)) return TFilePath();
  // The type is added when missing, so "shot1" and "shot1.kov" find the same scene.
  std::wstring file = TFilePath(name).getType() == "kov" ? name : name + L".kov";
  // The thumbnails come first because a history day may list scenes from several folders. The
  // comparison is exact, case included, and among equal names the first one wins.
  for (int i = 0; i < m_browser->getThumbnailCount(); ++i) {
    TFilePath path = m_browser->getThumbnail(i)->getPath();
    if (path.withoutParentDir().getWideString() == file) return path;
  }
  if (!m_browser->isShowingFolder()) return TFilePath();
  // Finds a scene that is on disk but not among the thumbnails, such as one written since they
  // were read. A folder with such a name is refused.
  TFilePath path = m_browser->getFolder() + file;
  TFileStatus status(path);
  return status.doesExist() && !status.isDirectory() ? path : TFilePath();
}

void FileBrowserPopup::configureNotify(const TDimension &size) {
  Layout l = computeLayout(size);
  m_tree->setGeometry(l.tree);
  m_treeVScrollbar->setGeometry(l.treeVScrollbar);
  m_treeHScrollbar->setGeometry(l.treeHScrollbar);
  m_browser->setGeometry(l.browser);
  m_browserScrollbar->setGeometry(l.browserScrollbar);
  m_nameField->setGeometry(l.nameField);
  m_okButton->setGeometry(l.okButton);
  m_cancelButton->setGeometry(l.cancelButton);
  invalidate();
}

void FileBrowserPopup::repaint() {
  TRect clip;
  getClipRect(clip);
  // The background is cleared within the clip rectangle before draw() puts the lines and the label
  // on it.
  clear(clip);
  draw();
}

void FileBrowserPopup::draw() {
  // Read from the sons' geometry, so the lines keep to the edges that computeLayout() gave them.
  TRect tv = m_treeVScrollbar->getGeometry(), th = m_treeHScrollbar->getGeometry();
  TRect b = m_browser->getGeometry();
  setColor(QkConsts::VembaBgColor);
  fillRect(tv.x0, th.y0, tv.x1, th.y1);
  setColor(QkConsts::Gray150);
  drawLine(TPoint(tv.x1 + 1, 0), TPoint(tv.x1 + 1, getLy() - 1));
  drawLine(TPoint(b.x0, b.y0 - 1), TPoint(getLx() - 1, b.y0 - 1));
  drawLine(TPoint(b.x0, b.y1 + 1), TPoint(getLx() - 1, b.y1 + 1));
  drawLine(TPoint(b.x0 - 1, b.y0 - 1), TPoint(b.x0 - 1, b.y1 + 1));
  setColor(TWidget::Black);
  // The label stands in the strip below the browser, to the left of the name field, which starts
  // at 264.
  drawText(TPoint(b.x0 + 10, 18), TStringTable::translate("W_Filename"));
}

// ---------------------------------------------------------------- commands

namespace {

void openPopup(bool saveMode) {
  FileBrowserPopup *popup = FileBrowserPopup::instance();
  // Both commands share the one instance, so a popup already open is closed before it reopens in
  // the mode asked for.
  if (popup->isOpen()) popup->close();
  popup->open(TPoint(120, 120), saveMode);
}

class OpenCommand final : public TGuiCommandExecutor {
public:
  OpenCommand() : TGuiCommandExecutor("MI_LoadScene") {}
  void execute() override { openPopup(false); }
};

class SaveAsCommand final : public TGuiCommandExecutor {
public:
  SaveAsCommand() : TGuiCommandExecutor("MI_SaveSceneAs") {}
  void execute() override { openPopup(true); }
};

// These globals exist for the whole run of the program, so the menu commands have their executors
// from the start.
OpenCommand g_openCommand;
SaveAsCommand g_saveAsCommand;

}  // namespace
