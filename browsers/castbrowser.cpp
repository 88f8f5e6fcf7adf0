/*
 * Shows the scene's levels and sound in a thumbnail grid and lets the user remove some of them or
 * drop files in to load more. The pane listens to the observer registry from activate() to
 * deactivate(): global and cast changes load the grid again, a drawing change remakes a single
 * icon. The grid does not update itself after a removal; it sends out the notices, and the
 * listening pane then refills it.
 */
#include "castbrowser.h"

#include "iomanager.h"
#include "loadlevel.h"
#include "qkconsts.h"
#include "tapplication.h"
#include "tcommandsource.h"
#include "tcontextmenu.h"
#include "tfiletype.h"
#include "tguicommandtarget.h"
#include "thumbnail.h"
#include "tmessage.h"
#include "tscenemodel.h"
#include "tscrollbar.h"
#include "txshlevel.h"

namespace {
TFrameDeclaration<TCastBrowser> g_declaration("P_CastBrowser");
}  // namespace

// Cast ------------------------------------------------------------------------

Cast::Cast(TWidget *parent) : ThumbnailViewer(parent, "thumbnailViewer", &m_commands) {
  // The base class received the address of m_commands before that member was constructed, so
  // commands can be added only from the constructor's body on.
  m_commands.add(new TGuiCommandTarget<Cast>("MI_Clear", this, &Cast::removeCurrent));
  enableDropTarget(this);
}

Cast::~Cast() {
  // The current selection is global and would otherwise still point at this grid's selection after
  // the grid is gone.
  if (TSelection::getCurrent() == getThumbnailSelection()) TSelection::makeCurrent(nullptr);
  m_commands.disableAll();
  m_commands.deleteAll();
}

// Works on the current thumbnail, for the menu as for the command. A soundtrack or a raster level
// is removed; anything else is refused with a message before the scene is touched.
void Cast::removeCurrent() {
  Thumbnail *t = getCurrentThumbnail();
  if (!t) {
    TMessage::error("E_NothingToDelete");
    return;
  }
  TSceneModel &scene = TApplication::instance()->getScene();
  auto *lt = dynamic_cast<LevelThumbnail *>(t);
  const bool soundtrack = dynamic_cast<SoundtrackThumbnail *>(t);
  if (!soundtrack && !(lt && lt->getLevel()->isRaster())) {
    TMessage::error("E_CantDeleteThis");
    return;
  }
  // One step, kept by value as a load's: the slots are the root's,
  // whichever sheet is open.
  const LevelLayout before = LevelLayout::current();
  // In the else branch lt is not null: the test above has already returned for anything that is
  // neither a soundtrack nor a raster level.
  if (soundtrack)
    scene.removeSoundtrack();
  else
    scene.removeSpecialLevel(lt->getLevel());
  TUndoManager::manager()->add(new LoadLevelUndo(before, LevelLayout::current()));
  TApplication::instance()->updateCurrentImage();
  // This notice and the cast one make a listening TCastBrowser load the grid again, so t and lt
  // may no longer exist and must not be used from here on.
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
  TObserverRegistry::instance()->notify(TCastChange());
  TObserverRegistry::instance()->setSceneModified(true);
}

void Cast::openContextMenu(int, const TMouseEvent &event) {
  Thumbnail *t = getCurrentThumbnail();
  if (!t) return;
  // Levels that removeCurrent() would refuse get no menu, since removal is its only entry.
  if (auto *lt = dynamic_cast<LevelThumbnail *>(t); lt && !lt->getLevel()->isRaster()) return;
  TContextMenu *menu = new TContextMenu(this);
  menu->addCommand("M_RemoveLevel", new TCommandAction<Cast>(this, &Cast::removeCurrent));
  TContextMenu::open(menu, event.m_pos);
}

// Stops at the first match; a level without a thumbnail changes nothing.
void Cast::refreshLevelIcon(TXshLevel *level) {
  for (int i = 0; i < getThumbnailCount(); ++i)
    if (MatchLevel(level)(getThumbnail(i))) {
      makeIconSafely(getThumbnail(i));
      invalidate();
      return;
    }
}

// The answer is kept in m_accept, which onDragOver() repeats until the drag leaves or drops. One
// file of unknown type refuses the whole list.
bool Cast::onDragEnter(const Event &event) {
  m_accept = false;
  if (auto *files = dynamic_cast<const TFilePathListData *>(event.m_data)) {
    m_accept = true;
    for (const TFilePath &path : files->getFilePaths())
      if (TFileType::getInfo(path) == 0) m_accept = false;
  }
  return m_accept;
}

bool Cast::onDragDrop(const Event &event) {
  m_accept = false;
  auto *files = dynamic_cast<const TFilePathListData *>(event.m_data);
  if (!files || files->getFilePathCount() == 0) return false;
  // The source does not wait for the loads (a movie's module, its frames
  // read before any question): a refusal is said here.
  answerDropNow();
  bool loaded = false;
  // A failed load does not stop the rest, and one success is enough for true: if the second of
  // three files fails, the other two are still loaded.
  for (const TFilePath &path : files->getFilePaths())
    if (IoManager::instance()->loadLevel(path)) loaded = true;
  return loaded;
}

// TCastBrowser ----------------------------------------------------------------

TCastBrowser::TCastBrowser(TWidget *parent, const std::string &paneId, int)
    : TFrame(parent, paneId, 2) {
  setBackgroundColor(QkConsts::Gray210);
  setContextHelpReference("W_Cast_Pane");
  m_cast = new Cast(this);
  m_scrollbar = new TScrollbar(this, "scrollbar");
  // The grid scrolls in one direction only, so the first scrollbar is null.
  m_cast->setScrollbars(nullptr, m_scrollbar);
}

TCastBrowser::~TCastBrowser() {
  // A pane destroyed while active must leave the registry, or later notices would reach a dead
  // object.
  if (m_attached) TObserverRegistry::instance()->detach(this);
}

void TCastBrowser::draw() {
  int W = getLx(), H = getLy();
  setColor(TWidget::White);
  drawFrameBorder(this);
  drawFrameTitle(this);
  // The last two arguments are the directions from each corner into the frame.
  drawFrameGrip(this, 0, 0, 1, 1);
  drawFrameGrip(this, W - 1, 0, -1, 1);
  drawFrameGrip(this, 0, H - 1, 1, -1);
  drawFrameGrip(this, W - 1, H - 1, -1, -1);
}

void TCastBrowser::configureNotify(const TDimension &size) {
  TFrame::configureNotify(size);
  TRect c = getClientRect();
  // Grid and scrollbar meet without overlap: with c.x1 at 199 the grid ends at column 184 and the
  // bar takes 185 to 199.
  m_cast->setGeometry(TRect(0, c.y0 + 4, c.x1 - 15, c.y1));
  m_scrollbar->setGeometry(TRect(c.x1 - 14, c.y0 + 4, c.x1, c.y1));
}

void TCastBrowser::activate() {
  // The flag keeps a repeated activation from attaching the pane twice.
  if (!m_attached) {
    m_attached = true;
    TObserverRegistry::instance()->attach(this);
  }
  // Changes made while the pane was inactive did not reach it, so the grid is read afresh.
  m_cast->reloadSceneCast();
  m_cast->invalidate();
}

void TCastBrowser::deactivate() {
  if (m_attached) TObserverRegistry::instance()->detach(this);
  m_attached = false;
}

void TCastBrowser::onChange(const TGlobalChange &) {
  m_cast->loadSceneCast();
  m_cast->invalidate();
}

void TCastBrowser::onChange(const TCastChange &) {
  m_cast->loadSceneCast();
  m_cast->invalidate();
}

void TCastBrowser::onChange(const TDrawingChange &) {
  // There may be no current level, and refreshLevelIcon() expects a real one.
  if (TXshLevel *level = TApplication::instance()->getCurrentLevel()) m_cast->refreshLevelIcon(level);
}
