/*
 * Assembles a list of scene clips, exports them as one movie and shows the result as a thumbnail.
 * ClipList holds the clips in export order, with the open scene as a special clip without a fixed
 * path, and hands them over through getClips. TExportPanel joins that list with the chosen format
 * in exportMovie, and the finished path comes back through a callback to MovieViewer. While
 * active, the panel observes scene changes and passes them to the list, which swaps clips during a
 * drag and starts afresh otherwise.
 */
#include "exportpanel.h"

#include <memory>

#include "directorybrowser.h"
#include "movieexport.h"
#include "qkconsts.h"
#include "screensaver.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "tcontextmenu.h"
#include "tdata.h"
#include "tenv.h"
#include "tguicommandtarget.h"
#include "thumbnail.h"
#include "ticonbutton.h"
#include "tmessage.h"
#include "toolpalette.h"
#include "toptionmenu.h"
#include "tscenemodel.h"
#include "tscrollbar.h"
#include "tstringtable.h"
#include "txsheet.h"

namespace {

TFrameDeclaration<TExportPanel> exportPanelDeclaration("P_ExportPanel");

// Made at first use and shared by all export panes, with W_flash as the default.
TEnv::StringVar &currentExportFormat() {
  static TEnv::StringVar format("CurrentExportFormat", "W_flash");
  return format;
}

const std::wstring kScenePrefix = L"__scene__";
const std::wstring kSequencePrefix = L"__seq__";
const std::wstring kSequenceDragPrefix = L"__seq__\\";

bool startsWith(const std::wstring &text, const std::wstring &prefix) {
  // A text shorter than the prefix simply compares unequal, so no length test is needed.
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool isSceneFile(const TFilePath &path) {
  std::string type = path.getType();
  return type == "kov" || type == "dlt";
}

TFilePath currentScenePath() {
  return TApplication::instance()->getScene().getProperties()->getScenePath();
}

// The open scene's clip is known by its class and not by its path, since the scene's path changes
// when it is renamed or replaced.
bool isCurrentSceneClip(Thumbnail *t) { return dynamic_cast<CurrentSceneThumbnail *>(t) != nullptr; }

}  // namespace

// ---------------------------------------------------------------- ClipList

ClipList::ClipList(TWidget *parent) : ThumbnailViewer(parent, "thumbnailViewer", &m_commands) {
  setBackgroundColor(TWidget::White);
  renameEnabled = false;
  enableDropTarget(this);
  m_commands.add(new TGuiCommandTarget<ClipList>("MI_Clear", this, &ClipList::removeCurrentClip));
}

// The command targets are allocated with new in the constructor and freed here.
ClipList::~ClipList() { m_commands.deleteAll(); }

Thumbnail *ClipList::makeFileClip(const TFilePath &path) const {
  Thumbnail *t = createThumbnail(getIconSize(), path);
  // A dragged clip then travels as "__seq__\" followed by its path, the form that onDragDrop takes
  // apart again.
  if (t) t->dragPrefix = kSequenceDragPrefix;
  return t;
}

Thumbnail *ClipList::makeSceneClip() const { return new CurrentSceneThumbnail(getIconSize()); }

void ClipList::relayout() {
  for (Thumbnail *t : m_thumbnails)
    if (!t->isIconMade()) makeIconSafely(t);
  updateContentSize();
  invalidate();
}

void ClipList::removeCurrentClip() {
  Thumbnail *t = getCurrentThumbnail();
  if (!t) return;
  // Detaching hands the thumbnail over to the caller, which then has to delete it. The list may
  // stay empty until ensureCurrentScene is next called.
  delete detachThumbnail(t);
  setCurrent(-1);
  relayout();
}

void ClipList::ensureCurrentScene() {
  if (getThumbnailCount() > 0) return;
  if (isDragging) {
    swapCurrentScene();
    return;
  }
  clearThumbnails();
  insertThumbnail(makeSceneClip(), -1);
  relayout();
}

// Remembers where the open scene lives, so that its clip can become a file clip once another scene
// has taken its place. It has to run before the replacement, hence the calls at the start of a
// drag and after a rename.
void ClipList::storeScenePath() { m_scenePath = currentScenePath(); }
void ClipList::onDragStart() { storeScenePath(); }

void ClipList::onSceneReplaced() {
  // A scene replaced during a drag may be the dragged clip itself, dropped on the view of the open
  // scene. The list is then kept and only the affected clips change; at other times it starts
  // again with the open scene alone.
  if (isDragging) {
    swapCurrentScene();
    return;
  }
  clearThumbnails();
  insertThumbnail(makeSceneClip(), -1);
  relayout();
}

void ClipList::swapCurrentScene() {
  // Suppose the list holds the open scene A and the file B, and B gets loaded. The first clip
  // becomes a file clip for the remembered path A, and the second becomes the open scene's clip.
  // With no remembered path the open scene's clip stays as it is.
  TFilePath now = currentScenePath();
  for (int i = 0; i < getThumbnailCount(); ++i) {
    Thumbnail *t = getThumbnail(i);
    Thumbnail *replacement = nullptr;
    if (isCurrentSceneClip(t))
      replacement = m_scenePath.isEmpty() ? nullptr : makeFileClip(m_scenePath);
    else if (t->getPath() == now)
      replacement = makeSceneClip();
    if (!replacement) continue;
    // Read before the removal, which may disturb the selection. The new clip takes the same place,
    // so the loop index stays right and the selection can be put back.
    int current = getCurrentIndex();
    removeThumbnail(i);
    insertThumbnail(replacement, i);
    if (current == i) setCurrent(i);
  }
  relayout();
}

void ClipList::dropLoneEmptyScene() {
  // A single open scene without frames is only a placeholder and gives way to the first scene file
  // that is dropped.
  if (getThumbnailCount() == 1 && isCurrentSceneClip(getThumbnail(0)) &&
      TApplication::instance()->getXsheet()->getFrameCount() == 0)
    clearThumbnails();
}

void ClipList::insertSceneFile(const TFilePath &path, int index) {
  dropLoneEmptyScene();
  if (!isSceneFile(path)) return;
  if (Thumbnail *t = makeFileClip(path)) insertThumbnail(t, index);
  relayout();
}

bool ClipList::onDragEnter(const Event &event) {
  m_accepted = false;
  if (auto *text = dynamic_cast<const TTextData *>(event.m_data)) {
    m_accepted = startsWith(text->getText(), kScenePrefix) || startsWith(text->getText(), kSequencePrefix);
  } else if (auto *files = dynamic_cast<const TFilePathListData *>(event.m_data)) {
    m_accepted = files->getFilePathCount() > 0;
    // One file of another type refuses the whole group, and an empty group is refused as well.
    for (const TFilePath &p : files->getFilePaths()) m_accepted = m_accepted && isSceneFile(p);
  }
  return m_accepted;
}

bool ClipList::onDragOver(const Event &event) {
  // The same hit test as in onDragDrop, so the marked cell is the one where the clip will land.
  // The list is repainted only when that cell changes.
  int index = findCell(event.m_pos - getScrollPosition());
  if (index != dropIndex) {
    dropIndex = index;
    invalidate();
  }
  return m_accepted;
}

void ClipList::onDragLeave() {
  dropIndex = -1;
  invalidate();
}

bool ClipList::onDragDrop(const Event &event) {
  // The mark is removed first, so that it also goes away when the drop is refused below.
  dropIndex = -1;
  invalidate();
  if (!m_accepted) return false;
  int d = findCell(event.m_pos - getScrollPosition());
  if (isDragging) {
    // A clip moved within the list: it leaves its place, the dropped text
    // brings it back at the hit cell.
    if (d == getCurrentIndex()) return false;
    // The target cell was found before this removal and is used unchanged. With A, B, C and A
    // dropped on cell 1, the list shrinks to B, C and ends as B, A, C.
    removeThumbnail(getCurrentIndex());
  }
  bool dropped = false;
  if (auto *text = dynamic_cast<const TTextData *>(event.m_data)) {
    const std::wstring &s = text->getText();
    if (startsWith(s, kScenePrefix)) {
      insertThumbnail(makeSceneClip(), d);
      dropped = true;
    } else if (startsWith(s, kSequencePrefix)) {
      // The prefix with its backslash is 8 characters long, so the path starts at position 8. For
      // a shorter text an empty path is used, because substr would throw when starting past the
      // end.
      TFilePath path(s.size() > 8 ? s.substr(8) : std::wstring());
      dropLoneEmptyScene();
      if (isSceneFile(path))
        if (Thumbnail *t = makeFileClip(path)) insertThumbnail(t, d);
      dropped = true;
    }
  } else if (auto *files = dynamic_cast<const TFilePathListData *>(event.m_data)) {
    for (const TFilePath &p : files->getFilePaths())
      if (isSceneFile(p)) {
        insertSceneFile(p, d);
        dropped = true;
      }
  }
  // The cell may lie beyond the last clip: cell 3 with two clips selects index 1. An empty list
  // gives -1, which means no selection.
  setCurrent(d < getThumbnailCount() ? d : getThumbnailCount() - 1);
  relayout();
  return dropped;
}

std::vector<ExportClip> ClipList::getClips() const {
  std::vector<ExportClip> clips;
  for (Thumbnail *t : m_thumbnails)
    clips.push_back(ExportClip{isCurrentSceneClip(t) ? TFilePath() : t->getPath()});
  return clips;
}

// ---------------------------------------------------------------- MovieViewer

MovieViewer::MovieViewer(TWidget *parent) : ThumbnailViewer(parent, "thumbnailViewer") {
  renameEnabled = false;
}

void MovieViewer::showResult(const TFilePath &path) {
  clearThumbnails();
  // An export may have written over a movie of the same name. The cached icon has to go before the
  // new thumbnail is made, or the old picture could be shown.
  FileIconCache::instance()->remove(path);
  if (Thumbnail *t = createThumbnail(getIconSize(), path)) {
    insertThumbnail(t, -1);
    makeIconSafely(t);
  }
  updateContentSize();
  invalidate();
}

void MovieViewer::openContextMenu(int index, const TMouseEvent &event) {
  if (index < 0 || index >= getThumbnailCount()) return;
  TFilePath path = getThumbnail(index)->getPath();
  std::string type = path.getType();
  if (type != "mov" && type != "avi" && type != "scr" && type != "3gp" && type != "swf") return;
  // The menu commands take no argument, so the path is kept in the pane for viewItem and
  // installItem. It stays valid even if the list shows another movie by the time an entry is
  // chosen.
  m_menuPath = path;
  auto *menu = new TContextMenu(this);
  if (type == "scr") {
    menu->add("Preview", new TCommandAction<MovieViewer>(this, &MovieViewer::viewItem));
    menu->add("Install", new TCommandAction<MovieViewer>(this, &MovieViewer::installItem));
  } else {
    menu->add("View", new TCommandAction<MovieViewer>(this, &MovieViewer::viewItem));
  }
  TContextMenu::open(menu, event.m_pos);
}

void MovieViewer::onOpenItem(int index) {
  if (index < 0 || index >= getThumbnailCount()) return;
  m_menuPath = getThumbnail(index)->getPath();
  viewItem();
}

void MovieViewer::viewItem() {
  if (!m_menuPath.isEmpty()) DirectoryBrowser::showDocument(m_menuPath);
}

void MovieViewer::installItem() {
  if (!m_menuPath.isEmpty()) installScreenSaver(m_menuPath);
}

// ---------------------------------------------------------------- TExportPanel

TRaster32P TExportPanel::makeExportIcon() {
  // Drawn once and then shared by every caller, so the returned raster must not be changed.
  static TRaster32P icon;
  if (icon) return icon;
  icon = TRaster32P(48, 24);
  const TPixelRGBM32 paper(235, 235, 235), film(40, 40, 48), hole(235, 235, 235), frame(120, 170, 210),
      arrow(200, 60, 40);
  icon->fill(paper);
  // A strip of film with two frames, and an arrow out of it.
  for (int y = 3; y <= 20; ++y)
    for (int x = 2; x <= 29; ++x) {
      TPixelRGBM32 p = film;
      // The holes fall on columns 5, 9, 13 and so on up to 29, in the three rows along each edge
      // of the strip. The frames span rows 7 to 16 and never touch them.
      bool holes = (y <= 5 || y >= 18) && (x % 4 == 1);
      bool inFrame = y >= 7 && y <= 16 && ((x >= 4 && x <= 14) || (x >= 17 && x <= 27));
      if (holes) p = hole;
      if (inFrame) p = frame;
      icon->pixels(y)[x] = p;
    }
  for (int x = 31; x <= 44; ++x)
    for (int y = 10; y <= 13; ++y) icon->pixels(y)[x] = arrow;
  // The arrow head widens from right to left: 2 pixels high at column 45, and 14 high at column
  // 39.
  for (int k = 0; k <= 6; ++k)
    for (int y = 11 - k; y <= 12 + k; ++y) icon->pixels(y)[45 - k] = arrow;
  return icon;
}

TExportPanel::TExportPanel(TWidget *parent, const std::string &paneId, int flags)
    : TFrame(parent, paneId, flags | 8) {
  setBackgroundColor(QkConsts::VembaBgColor);
  m_resultList = new MovieViewer(this);
  m_clipList = new ClipList(this);
  m_scrollbar = new TScrollbar(this, "scrollbar");
  m_clipList->setScrollbars(nullptr, m_scrollbar);
  m_formatMenu = new TOptionMenu(this, "optionMenu");
  setContextHelpReference("W_Export_Pane");
  m_formatMenu->setContextHelpReference("W_FileFormat");
  m_exportButton = new TIconButton(this, makeExportIcon(), "W_ExportIcon");
  m_exportButton->setContextHelpReference("W_ExportIcon");
  m_exportButton->addAction(new TCommandAction<TExportPanel>(this, &TExportPanel::exportAsking));
  m_exportKey = std::make_unique<TCommandKey<TExportPanel>>("Ctrl+E", this, &TExportPanel::exportAsking);
  m_repeatKey =
      std::make_unique<TCommandKey<TExportPanel>>("Ctrl+J", this, &TExportPanel::exportWithoutAsking);
}

TExportPanel::~TExportPanel() {
  // Detached before anything is deleted, so that no change can reach a pane whose clip list is
  // gone.
  if (m_attached) TObserverRegistry::instance()->detach(this);
  delete m_resultList;
  delete m_clipList;
  delete m_scrollbar;
  delete m_formatMenu;
  delete m_exportButton;
}

// The writable formats are known once the movie module is loaded, which
// costs a good part of a start-up: the menu is filled when the pane is
// first used rather than when it is made.
TOptionMenu *TExportPanel::getFormatMenu() {
  if (m_formatMenuFilled) return m_formatMenu;
  m_formatMenuFilled = true;
  for (const auto &format : movieexport::formats())
    m_formatMenu->addOption(format.first, TStringTable::translate(format.first));
  std::string chosen = currentExportFormat();
  // A stored format may not be among those offered now; W_flash is then selected.
  m_formatMenu->setText(m_formatMenu->isOption(chosen) ? chosen : std::string("W_flash"));
  // Set after the initial text, so that selecting the fallback cannot overwrite the stored choice.
  m_formatMenu->setAction(new TOptionMenuAction<TExportPanel>(this, &TExportPanel::onFormatChange));
  return m_formatMenu;
}

void TExportPanel::activate() {
  getFormatMenu();
  // The flag keeps repeated activations from attaching the pane twice, and tells deactivate and
  // the destructor whether there is anything to detach.
  if (!m_attached) {
    m_attached = true;
    TObserverRegistry::instance()->attach(this);
  }
  for (int i = 0; i < m_clipList->getThumbnailCount(); ++i) m_clipList->getThumbnail(i)->makeIcon();
  m_clipList->ensureCurrentScene();
  m_clipList->invalidate();
}

void TExportPanel::deactivate() {
  if (!m_attached) return;
  m_attached = false;
  TObserverRegistry::instance()->detach(this);
}

void TExportPanel::onChange(const TGlobalChange &change) {
  // Other global changes leave the clips alone; without this test each of them would reset the
  // list.
  if (!change.m_sceneChanged) return;
  m_clipList->onSceneReplaced();
}

void TExportPanel::onChange(const TSceneNameChange &) { m_clipList->storeScenePath(); }

void TExportPanel::onFormatChange(std::string text) { currentExportFormat() = text; }

void TExportPanel::configureNotify(const TDimension &size) {
  TFrame::configureNotify(size);
  TRect c = getClientRect();
  // The clip list starts 200 pixels below the top, and the menu and button are placed upwards from
  // there. In a client area of 300 by 500 the list covers x 0 to 285 from y 200, the menu y 178 to
  // 190 and the button y 122 to 147.
  int x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1, a = y0 + 200;
  m_resultList->setGeometry(TRect(x0 + 10, y0 + 5, x0 + 125, y0 + 112));
  m_clipList->setGeometry(TRect(x0, a, x1 - 15, y1));
  m_scrollbar->setGeometry(TRect(x1 - 14, a, x1, y1));
  getFormatMenu()->setGeometry(TRect(x0 + 4, a - 22, x1 - 4, a - 10));
  // Centres the 49 pixel wide button: a width of 300 gives x 125 to 174. When the right edge lies
  // left of the left one, the button is centred on the left edge instead.
  int e = x1 < x0 ? x0 - 25 : x0 + (x1 - x0 - 49) / 2;
  m_exportButton->setGeometry(TRect(e, a - 78, e + 49, a - 53));
  m_clipList->updateContentSize();
}

void TExportPanel::draw() {
  TRect c = getClientRect();
  setColor(TWidget::White);
  fillRect(c.x0, c.y0, c.x1, std::min(c.y1, 117));
  setColor(QkConsts::Gray150);
  drawLine(TPoint(c.x0, 118), TPoint(c.x1, 118));
  // The row just above the clip list, which begins at y0 + 200.
  int below = c.y0 + 199;
  drawLine(TPoint(c.x0, below), TPoint(c.x1, below));
  TFrame::draw();
}

void TExportPanel::exportMovie(bool ask) {
  // A key press or click during a running export is ignored, so one export cannot start inside
  // another.
  if (movieexport::isRunning()) return;
  m_clipList->ensureCurrentScene();
  // The list can still be empty here: during a drag ensureCurrentScene only swaps clips and adds
  // none.
  if (m_clipList->getThumbnailCount() == 0) {
    TMessage::error("E_EmptyClipList");
    return;
  }
  // The first clip gives the movie its name, so reordering the clips changes it.
  std::wstring name = m_clipList->getThumbnail(0)->getName();
  // The callback holds a plain pointer to this pane, which must still exist when the export
  // delivers its result.
  movieexport::exportClips(m_clipList->getClips(), name, getFormatMenu()->getText(), ask, this,
                           [this](const TFilePath &path) { m_resultList->showResult(path); });
}
