/*
 * Shows thumbnails in a scrolling grid filled from the top down, and handles selecting, playing,
 * renaming and dragging them. The loaders take a folder's files or the open scene's levels and
 * sound columns, and keep thumbnails that still match, so their icons survive. Painting notes
 * missing icons among the visible cells and starts the timer, whose ticks make them one at a time
 * while files are read ahead. Playback shares that timer and goes first, so icons wait until it
 * ends. The viewer owns the thumbnails; the selection holds an index and the name field a bare
 * pointer, so removals stop playback and close the field first.
 */
#include "thumbnailviewer.h"

#include <algorithm>

#include "iconprefetcher.h"
#include "levelset.h"
#include "qkconsts.h"
#include "tapplication.h"
#include "texception.h"
#include "thumbnail.h"
#include "tkeyboard.h"
#include "tmessage.h"
#include "tscenemodel.h"
#include "tsafefile.h"
#include "tsystem.h"
#include "txshsoundcolumn.h"

const TGuiColor ThumbnailViewer::SelectionColor(29812, 45489, 65535);

namespace {
// Files read ahead of the icon being made.
const int kPrefetchAhead = 4;
}  // namespace

// ThumbnailSelection ---------------------------------------------------------

TSelection *ThumbnailSelection::clone() const {
  // The copy carries the viewer and an index, not a thumbnail pointer, so it is looked up afresh
  // whenever it is used.
  auto *s = new ThumbnailSelection(m_viewer);
  s->m_index = m_index;
  return s;
}

// Copies the index but not the viewer. A null selection or one of another class is refused and
// leaves this one unchanged.
bool ThumbnailSelection::assign(TSelection *other) {
  auto *s = dynamic_cast<ThumbnailSelection *>(other);
  if (!s) return false;
  m_index = s->m_index;
  return true;
}

// The range is tested on each call, so an index left over from a longer list, or -1 for no
// selection, gives null.
Thumbnail *ThumbnailSelection::getThumbnail() const {
  if (!m_viewer || m_index < 0 || m_index >= m_viewer->getThumbnailCount()) return nullptr;
  return m_viewer->getThumbnail(m_index);
}

// NameField -----------------------------------------------------------------

ThumbnailViewer::NameField::NameField(ThumbnailViewer *viewer)
    : TTextField(viewer, "textfield"), m_viewer(viewer) {}

// Takes a bare pointer without ownership: close() must run before the thumbnail is deleted. The
// whole name is selected, so typing replaces it.
void ThumbnailViewer::NameField::setThumbnail(Thumbnail *thumbnail) {
  m_thumbnail = thumbnail;
  setText(thumbnail ? thumbnail->getName() : std::wstring());
  selectAll();
}

// Enter (13) commits and Escape (27) closes without renaming; other keys are ordinary editing.
void ThumbnailViewer::NameField::keyDown(int key, unsigned long shift, const TPoint &pos) {
  if (key == 13)
    commit();
  else if (key == 27)
    close();
  else
    TTextField::keyDown(key, shift, pos);
}

// Losing the focus counts as accepting the name. A field being closed has already dropped its
// thumbnail, so it does not commit here.
void ThumbnailViewer::NameField::onFocusChange(bool on) {
  TTextField::onFocusChange(on);
  if (!on && !isHidden() && m_thumbnail) commit();
}

// The pointer is cleared before the keys are given back: the focus change this can cause would
// otherwise reach commit() and rename after an Escape.
void ThumbnailViewer::NameField::close() {
  m_thumbnail = nullptr;
  enableIme(this, false);
  giveKeysBack();
  hide();
}

// Returns true when the rename went through or there was nothing to rename. After a failure or a
// declined question it returns false and the field stays open with the typed text.
bool ThumbnailViewer::NameField::commit() {
  if (m_committing) return false;
  if (!m_thumbnail) {
    close();
    return true;
  }
  // Blocks a second commit if the focus moves while the rename, its question or the error message
  // is running.
  m_committing = true;
  // Both names are copied first, because the error message needs them and the rename may lead to
  // this field being closed.
  std::wstring oldName = m_thumbnail->getName(), typed = getText();
  bool done = false;
  try {
    // Thrown rather than returned, so a bad name takes the same path as a failed rename: the
    // message, then the focus back in the field.
    if (!Thumbnail::isValidTypedName(typed)) throw TException(L"E_InvalidName");
    m_thumbnail->rename(typed);
    done = true;
    // A viewer remade by the rename's notice has closed this field.
    if (m_thumbnail) m_viewer->onRenamed(m_thumbnail);
  } catch (const Thumbnail::RenameCancelled &) {
  } catch (...) {
    TMessage::error("E_CanNotRename_%1_%2", TMessage::ArgList(oldName, typed));
    // Open for another try: the keys come here again.
    if (!isHidden()) setFocusOwner(this);
  }
  m_committing = false;
  if (done) {
    close();
    m_viewer->invalidate();
  }
  return done;
}

// Predicates ----------------------------------------------------------------

bool MatchLevel::operator()(Thumbnail *t) const {
  // Thumbnails of other kinds fail the cast and simply do not match, so a mixed list can be
  // searched.
  auto *lt = dynamic_cast<LevelThumbnail *>(t);
  return lt && lt->getLevel() == m_level;
}

bool MatchSoundtrack::operator()(Thumbnail *t) const {
  auto *st = dynamic_cast<SoundtrackThumbnail *>(t);
  // The column is converted to its base class so that both sides of the comparison have the same
  // pointer type.
  return st && static_cast<TXshColumn *>(st->getColumn()) == m_column;
}

// ThumbnailViewer -----------------------------------------------------------

ThumbnailViewer::ThumbnailViewer(TWidget *parent, const std::string &name,
                                 SelectionCommandList *commands)
    : TScrollView(parent, name), m_selection(this) {
  m_selection.init(this, commands);
  setBackgroundColor(TWidget::White);
  m_nameField = new NameField(this);
  m_nameField->hide();
}

ThumbnailViewer::~ThumbnailViewer() {
  // The current selection is global, and m_selection dies with this viewer, so it must not stay
  // registered.
  if (TSelection::getCurrent() == &m_selection) TSelection::makeCurrent(nullptr);
  stopTimerNow();
  for (Thumbnail *t : m_thumbnails) delete t;
  m_thumbnails.clear();
}

// Geometry

int ThumbnailViewer::getColumnCount() const {
  // n cells need n - 1 gaps, so one gap is added to the width before dividing. With a width of
  // 340, margins of 10, gaps of 10 and cells of 100 this is 330 / 110 = 3. The minimum of 1 keeps
  // a narrow window from causing a division by zero in the callers.
  const Layout &l = m_layout;
  return std::max(1, (l.hGap + getLx() - 2 * l.leftMargin) / (l.hGap + l.cellWidth));
}

// Gives the lower left corner in content coordinates, where y grows upwards. With 3 columns,
// height 400, cells of 100 by 100, and gaps and margins of 10, index 4 is column 1, row 1: x = 110
// + 10 = 120, y = 400 - 110 - 10 - 100 = 180.
TPoint ThumbnailViewer::getCellOrigin(int index) const {
  const Layout &l = m_layout;
  int n = getColumnCount(), c = index % n, r = index / n;
  return TPoint(c * (l.cellWidth + l.hGap) + l.leftMargin,
                getLy() - r * (l.cellHeight + l.vGap) - l.topMargin - l.cellHeight);
}

TRect ThumbnailViewer::getCellRect(int index) const {
  TPoint o = getCellOrigin(index);
  // The right and top edges are inclusive, hence the - 1.
  return TRect(o.x, o.y, o.x + m_layout.cellWidth - 1, o.y + m_layout.cellHeight - 1);
}

// Returns the index of the cell under a content point, the item count for the free slot after the
// last item, or -1. Callers must therefore test against the count before using the result as an
// index.
int ThumbnailViewer::findCell(const TPoint &p) const {
  const Layout &l = m_layout;
  int column = (p.x - l.leftMargin) / (l.cellWidth + l.hGap);
  int row = (getLy() - l.topMargin - 1 - p.y) / (l.cellHeight + l.vGap);
  int n = getColumnCount(), index = column + n * row;
  int count = getThumbnailCount();
  // The divisions also give an index for points in a gap or margin, so the cell rectangle has the
  // last word.
  if (0 <= index && index < count && getCellRect(index).contains(p)) return index;
  return index == count ? count : -1;
}

void ThumbnailViewer::updateContentSize() {
  // Counts one slot more than there are items, which leaves room for the free slot at the end.
  // With 3 columns, 5 items give 8 / 3 = 2 rows and 6 items give 9 / 3 = 3.
  int n = getColumnCount(), rows = (getThumbnailCount() + n) / n;
  const Layout &l = m_layout;
  // The last row has no gap below it, so one vGap is taken off again.
  setContentSize(TDimension(getLx(), rows * (l.cellHeight + l.vGap) + 2 * l.topMargin - l.vGap));
}

// Shortens the name in front of its extension and marks the cut with a tilde. With room for 8
// characters of equal width, "drawing.pli" becomes "drawin~.pli", then loses characters before the
// tilde until "dra~.pli" fits. The extension is never cut, so the result can still be wider than
// the room.
std::wstring ThumbnailViewer::shortenLabel(const std::wstring &name, int room,
                                           const std::function<int(const std::wstring &)> &width) {
  std::wstring text = name;
  if (width(text) <= room) return text;
  size_t g = text.rfind(L'.');
  // A double dot, as in "a..pli", belongs to the extension as a whole, so the cut is made before
  // the first of the two.
  if (g != std::wstring::npos && g > 0 && text[g - 1] == L'.') --g;
  if (g == std::wstring::npos) g = text.size();
  // Nothing stands before the extension, so there is no character to turn into a tilde.
  if (g == 0) return text;
  text[g - 1] = L'~';
  size_t tilde = g - 1;
  while (width(text) > room && tilde > 0) {
    text.erase(tilde - 1, 1);
    --tilde;
  }
  return text;
}

// The list

Thumbnail *ThumbnailViewer::getCurrentThumbnail() const { return m_selection.getThumbnail(); }

// Takes ownership. An index outside the list, such as -1, appends.
void ThumbnailViewer::insertThumbnail(Thumbnail *thumbnail, int index) {
  if (index >= 0 && index < getThumbnailCount())
    m_thumbnails.insert(m_thumbnails.begin() + index, thumbnail);
  else
    m_thumbnails.push_back(thumbnail);
}

void ThumbnailViewer::removeThumbnail(int index) {
  if (index < 0 || index >= getThumbnailCount()) return;
  // Must come before the delete: stopping rewinds the current thumbnail, which may be the one
  // being removed, and the name field may point to it.
  stopPlaying();
  m_nameField->close();
  delete m_thumbnails[size_t(index)];
  m_thumbnails.erase(m_thumbnails.begin() + index);
  m_selection.selectNone();
  // Clearing the missing flag loses nothing, since the next repaint sets it again if a visible
  // icon is still to be made.
  m_playing = m_iconsMissing = false;
  stopTimerNow();
}

// Takes the thumbnail out of the list without deleting it, so the caller becomes its owner. The
// selection is dropped whichever thumbnail was current, because the indices may have shifted.
Thumbnail *ThumbnailViewer::detachThumbnail(Thumbnail *thumbnail) {
  if (thumbnail && thumbnail == getCurrentThumbnail()) stopPlaying();
  if (m_nameField->getThumbnail() == thumbnail) m_nameField->close();
  std::erase(m_thumbnails, thumbnail);
  m_selection.selectNone();
  invalidate();
  return thumbnail;
}

void ThumbnailViewer::clearThumbnails() {
  stopPlaying();
  m_nameField->close();
  for (Thumbnail *t : m_thumbnails) delete t;
  m_thumbnails.clear();
  m_selection.selectNone();
  m_playing = m_iconsMissing = false;
  stopTimerNow();
}

// Current item and playing

void ThumbnailViewer::setCurrent(int index) {
  stopTimerNow();
  m_playing = false;
  // Has to run before the index changes, as the old thumbnail is found through it. An index of -1
  // leaves nothing current.
  if (Thumbnail *old = getCurrentThumbnail()) old->setPlaying(false);
  m_selection.setIndex(index);
  TSelection::makeCurrent(&m_selection);
  onCurrentChanged(index);
  // The timer stopped above may have been the one making icons, so it is started again for them.
  if (m_iconsMissing) restartTimer(200);
}

void ThumbnailViewer::startPlaying() {
  Thumbnail *t = getCurrentThumbnail();
  if (m_playing || !t) return;
  m_playing = true;
  t->setPlaying(true);
  // A timer already running for icons is left alone: its next tick sees m_playing and advances the
  // frame instead.
  if (!m_timerRunning) restartTimer(200);
}

void ThumbnailViewer::stopPlaying() {
  if (!m_playing) return;
  m_playing = false;
  if (Thumbnail *t = getCurrentThumbnail()) {
    // Rewinds to the first frame, so a stopped item does not stay on the frame it had reached.
    t->setFrame(0);
    t->setPlaying(false);
  }
  stopTimerNow();
  if (m_iconsMissing) restartTimer(200);
}

void ThumbnailViewer::restartTimer(int ms) {
  m_timerRunning = true;
  startTimer(ms);
}

void ThumbnailViewer::stopTimerNow() {
  // The flag tells whether a tick is due; repaint() and startPlaying() rely on it to avoid
  // restarting a timer already under way.
  if (m_timerRunning) stopTimer();
  m_timerRunning = false;
}

// Icons

void ThumbnailViewer::makeIconSafely(Thumbnail *t) {
  // Counts attempts, so an icon that ends up broken is included.
  ++m_iconsMade;
  try {
    t->makeIcon();
  } catch (...) {
    // The icon must not take the timer down: the thumbnail shows as broken.
    t->takeCachedIcon(TRaster32P());
    Thumbnail::paintBroken(t->getIcon());
  }
}

bool ThumbnailViewer::makeNextIcon() {
  // Picks the first unmade icon in list order, whether or not it is visible. One icon at most is
  // made per call, so the window stays responsive between ticks.
  int count = getThumbnailCount(), first = -1;
  for (int i = 0; i < count && first < 0; ++i)
    if (!m_thumbnails[size_t(i)]->isIconMade()) first = i;
  if (first < 0) return false;
  Thumbnail *t = m_thumbnails[size_t(first)];
  // While its file is still being read, nothing is made on this tick; the result stays true and
  // the next tick tries again.
  if (!t->isPrefetchPending()) {
    makeIconSafely(t);
    TRect cell = getCellRect(first);
    // Cell rectangles are in content coordinates and invalidation is in window coordinates, so the
    // scroll offset is added.
    invalidate(TRect(cell.x0 + m_contentOffset.x, cell.y0 + m_contentOffset.y,
                     cell.x1 + m_contentOffset.x, cell.y1 + m_contentOffset.y));
  }
  // Read the next files ahead, so that their ticks only render.
  bool missing = false;
  // Starts at the same item again: if it was just made it is skipped, otherwise it takes one of
  // the read-ahead places. If item 2 was made and the later ones are not, items 3 to 6 are asked
  // for. Asking again costs nothing, since a thumbnail hands out its job once.
  for (int i = first, asked = 0; i < count && asked < kPrefetchAhead; ++i) {
    Thumbnail *u = m_thumbnails[size_t(i)];
    if (u->isIconMade()) continue;
    missing = true;
    ++asked;
    IconPrefetcher::instance()->submit(u->takePrefetchJob());
  }
  return missing;
}

void ThumbnailViewer::onTimer(int) {
  // Each tick ends the timer and the branches below restart it as needed, every 100 ms for frames
  // and 200 ms for icons.
  stopTimerNow();
  if (m_playing && getCurrentThumbnail()) {
    Thumbnail *t = getCurrentThumbnail();
    bool next = false;
    try {
      // A frame that throws leaves next false, so playback ends as it does after the last frame.
      next = t->nextFrame();
    } catch (...) {
    }
    if (next) {
      restartTimer(100);
    } else {
      t->setFrame(0);
      t->setPlaying(false);
      m_playing = false;
      if (m_iconsMissing) restartTimer(200);
    }
    invalidate();
    return;
  }
  if (m_iconsMissing) {
    m_iconsMissing = makeNextIcon();
    if (m_iconsMissing) restartTimer(200);
  }
}

// Loaders

bool ThumbnailViewer::scanFolder(const TFilePath &folder) {
  // The folder is read before the list is touched, so a failed read leaves the present thumbnails
  // in place. setFolder() has already emptied the list by then.
  std::vector<TFilePath> listing;
  try {
    // A save stopped after its new version was complete waits beside the
    // folder's files: finished here, the scene it saved is listed.
    TFolderSwap::recoverAll(folder);
    listing = TSystem::readDirectory(folder, true);
  } catch (...) {
    TMessage::error("E_CanNotReadDirectory_%1", TMessage::ArgList(folder));
    updateContentSize();
    return false;
  }
  std::vector<TFilePath> candidates;
  for (const TFilePath &path : listing) {
    std::string type = path.getType();
    // Bitmaps with "_icon" in their name are not listed, and neither are entries without an
    // extension. An empty typeFilter lets every other type through.
    if (type == "bmp" && path.getWideName().find(L"_icon") != std::wstring::npos) continue;
    if (type.empty()) continue;
    if (!typeFilter.empty() && std::find(typeFilter.begin(), typeFilter.end(), type) == typeFilter.end())
      continue;
    candidates.push_back(path);
  }
  // Playback and renaming end while the old list is still in place, because both reach their
  // thumbnail through it or point into it.
  stopPlaying();
  m_nameField->close();
  // Kept as a pointer because the sort below changes the indices; it is set to null if this
  // thumbnail gets deleted.
  Thumbnail *current = getCurrentThumbnail();
  std::vector<Thumbnail *> old;
  old.swap(m_thumbnails);
  for (Thumbnail *t : old) {
    auto it = std::find(candidates.begin(), candidates.end(), t->getPath());
    if (it != candidates.end()) {
      m_thumbnails.push_back(t);
      // A path found among the old thumbnails leaves the candidates, so what remains is new and
      // gets a thumbnail below.
      candidates.erase(it);
    } else {
      if (t == current) current = nullptr;
      delete t;
    }
  }
  for (const TFilePath &path : candidates)
    if (Thumbnail *t = createThumbnail(getIconSize(), path)) m_thumbnails.push_back(t);
  std::stable_sort(m_thumbnails.begin(), m_thumbnails.end(),
                   [](Thumbnail *a, Thumbnail *b) { return a->getPath() < b->getPath(); });
  auto it = std::find(m_thumbnails.begin(), m_thumbnails.end(), current);
  // The current item is found at its new position; if it is gone, the index becomes -1.
  m_selection.setIndex(current && it != m_thumbnails.end() ? int(it - m_thumbnails.begin()) : -1);
  updateContentSize();
  return true;
}

bool ThumbnailViewer::setFolder(const TFilePath &folder) {
  clearThumbnails();
  return scanFolder(folder);
}

// Removes the first match from the list and passes it to the caller. Whatever is still in the list
// afterwards is left for the caller to delete.
Thumbnail *ThumbnailViewer::takeMatching(std::vector<Thumbnail *> &list,
                                         const ThumbnailPredicate &test) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (test(*it)) {
      Thumbnail *t = *it;
      list.erase(it);
      return t;
    }
  return nullptr;
}

void ThumbnailViewer::loadSceneCast() {
  stopPlaying();
  m_nameField->close();
  Thumbnail *current = getCurrentThumbnail();
  std::vector<Thumbnail *> old;
  // The old list is emptied into a local one, and matching thumbnails move back in scene order:
  // first the levels, then the sound columns.
  old.swap(m_thumbnails);
  TSceneModel &scene = TApplication::instance()->getScene();
  LevelSet *levels = scene.getLevelSet();
  for (int i = 0; i < levels->getLevelCount(); ++i) {
    TXshLevel *level = levels->getLevel(i);
    // Comparing addresses is enough here: the thumbnail holds a reference to its level, so that
    // address cannot have been reused for another one.
    Thumbnail *t = takeMatching(old, MatchLevel(level));
    m_thumbnails.push_back(t ? t : new LevelThumbnail(getIconSize(), level));
  }
  std::vector<TXshSoundColumn *> columns;
  collectSoundColumns(columns, &scene);
  for (TXshSoundColumn *column : columns) {
    Thumbnail *t = takeMatching(old, MatchSoundtrack(column));
    m_thumbnails.push_back(t ? t : new SoundtrackThumbnail(getIconSize(), column));
  }
  // What was not taken back stands for levels or columns no longer in the scene, and is deleted.
  for (Thumbnail *t : old) {
    if (t == current) current = nullptr;
    delete t;
  }
  auto it = std::find(m_thumbnails.begin(), m_thumbnails.end(), current);
  m_selection.setIndex(current && it != m_thumbnails.end() ? int(it - m_thumbnails.begin()) : -1);
  updateContentSize();
}

void ThumbnailViewer::reloadSceneCast() {
  // With the old list gone nothing can be matched, so every thumbnail is created anew.
  clearThumbnails();
  loadSceneCast();
}

// Paint

void ThumbnailViewer::configureNotify(const TDimension &size) {
  TScrollView::configureNotify(size);
  // A new width can change the number of columns, and with it the rows and the content height.
  updateContentSize();
  invalidate();
}

void ThumbnailViewer::repaint() {
  TRect clip;
  getClipRect(clip);
  // The clip rectangle in content coordinates.
  clip = TRect(clip.x0 - m_contentOffset.x, clip.y0 - m_contentOffset.y,
               clip.x1 - m_contentOffset.x, clip.y1 - m_contentOffset.y);
  if (clip.isEmpty()) clip = TRect(-m_contentOffset.x, -m_contentOffset.y,
                                   getLx() - 1 - m_contentOffset.x, getLy() - 1 - m_contentOffset.y);
  fillGaps(clip);
  int count = getThumbnailCount();
  bool missing = false;
  // Runs one past the last item so that the drop frame can also mark the free slot at the end.
  for (int i = 0; i <= count; ++i) {
    TRect cell = getCellRect(i);
    if (!cell.overlaps(clip)) continue;
    if (i < count) {
      drawCell(i);
      if (!m_thumbnails[size_t(i)]->isIconMade()) missing = true;
    }
    if (i == dropIndex) {
      setColor(QkConsts::Gray210);
      drawRect(cell.enlarge(1));
    }
  }
  if (missing) {
    m_iconsMissing = true;
    // If playback holds the timer, setting the flag is enough: the icons are taken up when it
    // stops.
    if (!m_timerRunning) {
      // Read the first files ahead at once: the first tick only renders.
      for (int i = 0, asked = 0; i < count && asked < kPrefetchAhead; ++i) {
        Thumbnail *t = m_thumbnails[size_t(i)];
        if (t->isIconMade()) continue;
        ++asked;
        IconPrefetcher::instance()->submit(t->takePrefetchJob());
      }
      restartTimer(200);
    }
  }
}

// Paints the background outside the cells: margins, gaps, the unused end of the last row and the
// space below. drawCell() covers the items themselves.
void ThumbnailViewer::fillGaps(const TRect &clip) {
  const Layout &l = m_layout;
  setColor(getBackgroundColor());
  auto fill = [&](const TRect &r) {
    TRect part = r * clip;
    if (!part.isEmpty()) fillRect(part);
  };
  int n = getColumnCount(), count = getThumbnailCount(), H = getLy();
  // At least one row is assumed, so an empty list still has its first row cleared.
  int rows = std::max(1, (count + n - 1) / n), pitch = l.cellHeight + l.vGap;
  int top = H - l.topMargin;  // the first row's top edge, exclusive
  fill(TRect(clip.x0, top, clip.x1, clip.y1));
  // Limits the loop to rows touching the clip. With top at 390 and a pitch of 110, a clip reaching
  // up to y = 250 starts at row (389 - 250) / 110 = 1, which spans 180 to 279. The gap under a row
  // counts as part of it.
  int first = std::max(0, (top - 1 - clip.y1) / pitch);
  int last = std::min(rows - 1, std::max(0, (top - 1 - clip.y0) / pitch));
  for (int r = first; r <= last; ++r) {
    int y0 = top - r * pitch - l.cellHeight, y1 = y0 + l.cellHeight - 1;
    fill(TRect(clip.x0, y0 - l.vGap, clip.x1, y0 - 1));  // the gap under the row
    fill(TRect(clip.x0, y0, l.leftMargin - 1, y1));
    for (int c = 0; c < n; ++c) {
      int x0 = c * (l.cellWidth + l.hGap) + l.leftMargin;
      if (r * n + c >= count) {
        fill(TRect(x0, y0, clip.x1, y1));  // the rest of the last row
        break;
      }
      // After the last column the fill runs on to the clip's right edge instead of stopping at the
      // gap.
      fill(TRect(x0 + l.cellWidth, y0, c == n - 1 ? clip.x1 : x0 + l.cellWidth + l.hGap - 1, y1));
    }
  }
  int lastBottom = top - rows * pitch + l.vGap;
  fill(TRect(clip.x0, clip.y0, clip.x1, lastBottom - 1));
}

void ThumbnailViewer::drawCell(int index) {
  const Layout &l = m_layout;
  TPoint o = getCellOrigin(index);
  TRect cell = getCellRect(index);
  if (index < 0 || index >= getThumbnailCount()) {
    setColor(getBackgroundColor());
    fillRect(cell);
    return;
  }
  Thumbnail *t = m_thumbnails[size_t(index)];
  TRect I(o.x + l.iconRect.x0, o.y + l.iconRect.y0, o.x + l.iconRect.x1, o.y + l.iconRect.y1);
  TRect N(o.x + l.nameRect.x0, o.y + l.nameRect.y0, o.x + l.nameRect.x1, o.y + l.nameRect.y1);
  TRect B(o.x + l.playBox.x0, o.y + l.playBox.y0, o.x + l.playBox.x1, o.y + l.playBox.y1);
  int L = l.cellWidth - 1, T = l.cellHeight - 1;
  bool selected = index == getCurrentIndex();
  setColor(selected ? SelectionColor : getBackgroundColor());
  // The background is painted around the icon, leaving out its rectangle, which the icon itself
  // covers further down. The name area below gets its own colour.
  fillRect(o.x, I.y0, I.x0 - 1, I.y1);
  fillRect(I.x1 + 1, I.y0, o.x + L, I.y1);
  fillRect(o.x, I.y0 - 4, o.x + L, I.y0 - 1);
  fillRect(o.x, I.y1 + 1, o.x + L, o.y + T - 4);
  setColor(selected ? QkConsts::VembaHighlightColor : getBackgroundColor());
  fillRect(o.x, o.y, o.x + L, I.y0 - 5);
  // The top strip: film perforations for a scene.
  TRect S(o.x, o.y + T - 3, o.x + L, o.y + T);
  if (t->getKind() == 1) {
    setColor(TWidget::Black);
    drawRect(S);
    setColor(TWidget::White);
    fillRect(S.enlarge(-1));
    setColor(dynamic_cast<CurrentSceneThumbnail *>(t) ? QkConsts::Blue : TWidget::Black);
    // The marks repeat every 11 pixels, each two slanted lines of 5 pixels between the frame's
    // edges. The test stops before a mark would reach the right edge.
    for (int d = S.x0 + 9; d + 1 < S.x1; d += 11) {
      drawLine(TPoint(d - 4, S.y0 + 1), TPoint(d, S.y0 + 1));
      drawLine(TPoint(d - 3, S.y0 + 2), TPoint(d + 1, S.y0 + 2));
    }
  } else {
    setColor(TWidget::White);
    fillRect(S);
  }
  // The label.
  int room = N.isEmpty() ? -4 : N.x1 - N.x0 - 3;
  std::wstring label = shortenLabel(t->getPath().getLevelNameW(), room,
                                    [this](const std::wstring &s) { return getTextSize(s).lx; });
  setColor(TWidget::Black);
  drawText(N, label, TWidget::Center);
  if (t->getIcon()) rectwrite(t->getIcon(), TPoint(I.x0, I.y0));
  // The play or pause button.
  if (selected && t->getKind() != 3) {
    if (m_playing) {
      // Splits the box, moved 2 pixels to the left, into two equal bars. For x from 10 to 20, a =
      // 8 and m = 13, so the bars span 8 to 12 and 14 to 18 with one pixel between them.
      int a = B.x0 - 2, m = (a + B.x1 - 2) / 2;
      setColor(TWidget::Black);
      drawRect(a, B.y0, m - 1, B.y1);
      drawRect(B.x0 + B.x1 - m - 3, B.y0, B.x1 - 2, B.y1);
      setColor(QkConsts::VembaHighlightColor);
      fillRect(B.x0 - 1, B.y0 + 1, m - 2, B.y1 - 1);
      fillRect(B.x0 + B.x1 - m - 2, B.y0 + 1, B.x1 - 3, B.y1 - 1);
    } else {
      int h = (B.y1 - B.y0 + 1) / 2;
      TPoint tri[3] = {TPoint(B.x0, B.y0), TPoint(B.x0 + h, B.y0 + h), TPoint(B.x0, B.y0 + 2 * h)};
      fillPolygon(QkConsts::VembaHighlightColor, TWidget::Black, tri, 3);
    }
  }
}

// Mouse

void ThumbnailViewer::leftButtonDown(const TMouseEvent &event) {
  TPoint p = event.m_pos - m_contentOffset;
  m_pressPoint = event.m_pos;
  m_dragArmed = false;
  // Closes without committing, so a name still being edited here is dropped.
  m_nameField->close();
  int i = findCell(p);
  if (i < 0 || i >= getThumbnailCount()) {
    setCurrent(-1);
    invalidate();
    return;
  }
  if (i == getCurrentIndex()) {
    TPoint o = getCellOrigin(i);
    // The layout's rectangles are relative to the cell, so the point is made relative too. The
    // button and the name react only in a cell that was already current; the first press just
    // selects it.
    TPoint q = p - o;
    if (m_layout.playBox.contains(q)) {
      if (m_playing)
        stopPlaying();
      else
        startPlaying();
      invalidate();
      return;
    }
    if (renameEnabled && m_layout.nameRect.contains(q)) {
      stopPlaying();
      TRect N = m_layout.nameRect;
      m_nameField->setGeometry(TRect(N.x0 + o.x + m_contentOffset.x, N.y0 + o.y + m_contentOffset.y,
                                     N.x1 + o.x + m_contentOffset.x, N.y1 + o.y + m_contentOffset.y));
      m_nameField->setThumbnail(getThumbnail(i));
      enableIme(m_nameField, true);
      m_nameField->show();
      // The focus comes last, once the field has its place and its text and is visible.
      setFocusOwner(m_nameField);
      invalidate();
      return;
    }
  } else {
    setCurrent(i);
  }
  // Reached for a press on an item that neither hit the button nor began a rename, so those two
  // cannot turn into a drag.
  m_dragArmed = true;
  invalidate();
}

void ThumbnailViewer::leftButtonDrag(const TMouseEvent &event) {
  if (!m_dragArmed || !getCurrentThumbnail()) return;
  TPoint d = event.m_pos - m_pressPoint;
  // A drag needs a movement of at least 10 pixels: (6, 8) gives 100 and starts it, (7, 7) gives 98
  // and does not.
  if (d.x * d.x + d.y * d.y <= 99) return;
  // Disarmed before the drag runs, so further mouse moves cannot start a second one from the same
  // press.
  m_dragArmed = false;
  isDragging = true;
  onDragStart();
  try {
    getCurrentThumbnail()->startDragDrop();
  } catch (...) {
    // a drag the system refused leaves the grid as it was
  }
  // Also reached when the drag threw, so onDragStart() is matched by onDragEnd().
  onDragEnd();
  isDragging = false;
}

void ThumbnailViewer::leftButtonUp(const TMouseEvent &) { m_dragArmed = false; }

void ThumbnailViewer::leftButtonDoubleClick(const TMouseEvent &event) {
  m_nameField->close();
  int i = findCell(event.m_pos - m_contentOffset);
  // The free slot and the gaps open nothing.
  if (i >= 0 && i < getThumbnailCount()) onOpenItem(i);
}

void ThumbnailViewer::rightButtonUp(const TMouseEvent &event) {
  m_nameField->close();
  int i = findCell(event.m_pos - m_contentOffset);
  // The free slot counts as no item, so the menu gets -1 there. The item is made current before
  // the menu opens.
  if (i >= getThumbnailCount()) i = -1;
  setCurrent(i);
  invalidate();
  openContextMenu(i, event);
}
