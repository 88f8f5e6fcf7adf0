// The level viewer's paint: the stage, the motion path, the camera box or
// frame, grid and guides, then the current tool's overlay.
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

#include "camerabox.h"
#include "depthplacement.h"
#include "onionskinmask.h"
#include "playback.h"
#include "sceneproperties.h"
#include "stagepainter.h"
#include "tapplication.h"
#include "tcolorstyle.h"
#include "tgl.h"
#include "tpixel.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "ttoolmanager.h"
#include "tvectorrenderdata.h"
#include "tviewer.h"
#include "txsheet.h"
#include "viewerfingerprint.h"
#include "viewerframecopy.h"
#include "viewerpaintcache.h"
#include "viewgrid.h"

namespace {

// OpenGL reads the array column by column, so the translation a13, a23 stands in elements 12 and
// 13, and z passes through unchanged.
void multMatrix(const TAffine &a) {
  const GLdouble m[16] = {a.a11, a.a21, 0, 0, a.a12, a.a22, 0, 0, 0, 0, 1, 0, a.a13, a.a23, 0, 1};
  glMultMatrixd(m);
}

// A placement that flattens the plane, or has a non-finite determinant, cannot be inverted; the
// identity stands in so that callers still get a rectangle to work with.
TAffine inverseOrIdentity(const TAffine &a) {
  const double d = a.det();
  return d == 0 || !std::isfinite(d) ? TAffine() : a.inv();
}

SceneProperties *properties() { return TApplication::instance()->getScene().getProperties(); }

// Hands the stage's items (players and mask steps), from `first` on, to
// the painter, until `stop` says so before an item where no mask is being
// recorded or applied: a picture drawn in slices this way gets the same
// pixels as one drawn at once.
class SliceVisitor final : public Stage::Visitor {
public:
  SliceVisitor(Stage::Visitor &painter, int first, const std::function<bool()> &stop)
      : m_painter(painter), m_first(first), m_stop(stop) {}
  void onImage(const Stage::Player &player) override {
    if (take()) m_painter.onImage(player);
  }
  // take() runs before the depth is raised, so a slice may end just before a mask begins. In
  // endMask and disableMask the depth drops after take(), so no slice ends between a mask's start
  // and its end. The depths are counted for skipped items too, which keeps them right when a later
  // slice starts.
  void beginMask() override {
    if (take()) m_painter.beginMask();
    ++m_recording;
  }
  void endMask() override {
    if (take()) m_painter.endMask();
    --m_recording;
  }
  void enableMask() override {
    if (take()) m_painter.enableMask();
    ++m_applied;
  }
  void disableMask() override {
    if (take()) m_painter.disableMask();
    --m_applied;
  }
  // The first item not drawn, and whether every item was.
  int next() const { return m_next; }
  bool whole() const { return !m_cut; }

private:
  // Numbers each item and says whether this slice draws it. With m_first 3, items 0 to 2 were
  // drawn by earlier slices and are skipped. Item 3 is drawn without asking m_stop, so a slice
  // with items left always gets further, however small its budget. From item 4 on m_stop may cut,
  // and m_next then holds the number of the item refused.
  bool take() {
    const int item = m_item++;
    if (m_cut || item < m_first) return false;
    if (item > m_first && m_recording == 0 && m_applied == 0 && m_stop && m_stop()) {
      m_cut = true;
      return false;
    }
    m_next = item + 1;
    return true;
  }
  Stage::Visitor &m_painter;
  int m_first, m_item = 0, m_next = 0, m_recording = 0, m_applied = 0;
  bool m_cut = false;
  // Held by reference, so the function must outlive the visitor. An empty one means the drawing is
  // not cut.
  const std::function<bool()> &m_stop;
};

double millisecondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

// While painting, the origin is the window's centre, so the clip is shifted by half the size: in
// an 800 by 600 window a clip from (0, 0) to (799, 599) becomes (-400, -300) to (399, 299).
TRect TViewer::centredClipRect() const {
  TRect clip;
  getClipRect(clip);
  if (clip.isEmpty()) clip = getBounds();
  const int hx = getLx() / 2, hy = getLy() / 2;
  return TRect(clip.x0 - hx, clip.y0 - hy, clip.x1 - hx, clip.y1 - hy);
}

// Later layers lie over earlier ones, so the order of the calls is the order on screen. In the 3-D
// view the matrix from apply3DView stays in force for all of them; in the flat view the layers
// apply the view affine themselves.
void TViewer::draw() {
  updateViewAffine();
  TRect clip;
  getClipRect(clip);
  if (clip.isEmpty()) clip = getBounds();
  const bool is3D = is3DView();
  glPushMatrix();
  if (is3D) apply3DView();
  drawStageLayer(clip);
  drawMotionPath(clip);
  if (is3D) {
    // The stage was drawn with GL_ALWAYS; from here on lines are tested against the depths it
    // left.
    glDepthFunc(GL_LEQUAL);
    draw3DAxes();
  }
  if (isCameraView()) drawCameraBox();
  glPushMatrix();
  multMatrix(is3D ? TAffine() : getViewAffine());
  drawGridAndGuides();
  drawCameraFrame();
  glPopMatrix();
  // paint3DStage turned the depth test on. It goes off here so that the tool's overlay is not
  // hidden behind the stage.
  if (is3D) glDisable(GL_DEPTH_TEST);
  drawToolOverlay();
  glPopMatrix();
}

// The clear and the players: what the picture cache keeps. Called with the
// 3-D view's matrix already applied.
void TViewer::drawStageLayer(const TRect &clip) {
  // The 3-D stage is drawn afresh at every paint: the picture inputs hold a flat view affine and
  // say nothing of the tilt.
  if (is3DView()) {
    paint3DStage();
    return;
  }
  TApplication *app = TApplication::instance();
  const TStagePictureInputs inputs = pictureInputs(app->getCurrentRow(), clip);
  if (m_cacheEnabled) {
    if (!m_cache) m_cache = std::make_unique<TViewerPaintCache>();
    const std::uint64_t content = stagePictureContent(inputs);
    const std::uint64_t fingerprint = stagePictureFingerprint(inputs, content);
    const bool playing = app->isPlaying();
    // While playing, the budget is what PlayingBytes leaves after one picture's size, at most
    // PlayingPictures pictures, and not less than the resting budget. With PlayingBytes 100 and
    // pictures of 30, 70 are left. The inner min keeps the unsigned subtraction from wrapping
    // round when one picture is larger than PlayingBytes.
    const std::size_t resting = restingBytes(), each = resting / RestingPictures;
    // The depth and stencil buffer the pictures are drawn with, of the
    // size of one, counts in PlayingBytes.
    const std::size_t loop = std::min(PlayingBytes - std::min(PlayingBytes, each), PlayingPictures * each);
    m_cache->setBudget(playing ? std::max(loop, resting) : resting);
    // The frame under the tools' feedback changes at every row.
    if (playing && m_frameCopy) m_frameCopy->release();
    // The time is taken only when the row changes, so a second paint of the same row does not
    // restart the period that drawAheadSlice measures.
    if (playing && app->getCurrentRow() != m_rowShown) {
      m_rowShown = app->getCurrentRow();
      m_rowShownAt = std::chrono::steady_clock::now();
    }
    // Runs before the cache is asked to draw, so that a picture derived here is found under the
    // new fingerprint instead of being painted whole.
    if (!playing) deriveFromShown(inputs, content, fingerprint);
    // The next rows are drawn ahead between ticks.
    if (playing && !m_aheadPending) {
      m_aheadPending = true;
      startTimer(m_aheadPauseMs);
    }
    // The row's picture begun ahead is finished; a missing one is drawn
    // straight to the window (sooner than into a picture) and kept from
    // there, so the next loop finds every row played.
    if (playing && !m_cache->contains(fingerprint, getSize())) {
      if (m_cache->hasOpenPicture() && m_cache->getOpenFingerprint() == fingerprint) {
        // A negative budget sets no limit, so the rest of the open picture is drawn in one go.
        continueAhead(-1);
      } else {
        paintPicture(inputs);
        if (m_cache->keepDrawn(fingerprint, getSize()))
          m_shown = {fingerprint, content, inputs.view, inputs.size, inputs.clip, true};
        return;
      }
    }
    if (m_cache->draw(fingerprint, getSize(), [&] { paintPicture(inputs); })) {
      m_shown = {fingerprint, content, inputs.view, inputs.size, inputs.clip, true};
      return;
    }
  }
  paintPicture(inputs);
}

// Makes the new picture out of the one last shown, redrawing only the parts that differ. Two cases
// qualify: the content changed inside a partial update under an unmoved view, or the same content
// moved by whole pixels. In other cases it leaves the cache to paint the picture whole.
void TViewer::deriveFromShown(const TStagePictureInputs &in, std::uint64_t content,
                              std::uint64_t fingerprint) {
  const TDimension size = getSize();
  const TRect window(0, 0, size.lx - 1, size.ly - 1);
  // Rectangles include both corners, so a width of 800 ends at 799. An empty update rectangle
  // stands for the whole window, and others are cut to it.
  const TRect update = m_updateRect.isEmpty() ? window : m_updateRect * window;
  const bool whole = update == window;
  // A picture made in part is drawn whole again when all of it shows,
  // unless the view moved since the last paint: then it is once the view
  // rests.
  if (whole && m_cache->contains(fingerprint, size) && !m_cache->isExact(fingerprint, size)) {
    if (m_shown.valid && m_shown.view != in.view)
      settleLater();
    else
      m_cache->remove(fingerprint, size);
  }
  // Deriving needs a source still in the cache, of the same size and clip, and is pointless when
  // the new picture is there already.
  if (!m_shown.valid || m_shown.size != size || m_shown.clip != in.clip ||
      m_cache->contains(fingerprint, size) || !m_cache->contains(m_shown.fingerprint, size))
    return;
  auto render = [&] { paintPicture(in); };
  const TAffine &a = m_shown.view, &b = in.view;
  // A changed content can be patched only where the update rectangle tells which part to redraw; a
  // whole-window update leaves nothing to reuse.
  if (content != m_shown.content) {
    // Only what the paint was asked for changed.
    if (!whole && a == b)
      m_cache->derive(m_shown.fingerprint, fingerprint, size, TPoint(), {update}, false, render);
    return;
  }
  // A different zoom or rotation changes the picture everywhere, so only the translation may
  // differ.
  if (a.a11 != b.a11 || a.a12 != b.a12 || a.a21 != b.a21 || a.a22 != b.a22) return;
  const double dx = b.a13 - a.a13, dy = b.a23 - a.a23;
  // A shift by part of a pixel would need resampling, and one as large as the window leaves no
  // pixel to reuse.
  if (dx != std::floor(dx) || dy != std::floor(dy) || std::abs(dx) >= size.lx || std::abs(dy) >= size.ly)
    return;
  // Moved by whole pixels: the uncovered bands are drawn.
  const TPoint d{int(dx), int(dy)};
  // Example for 800 by 600 moved by (10, -5): the left band is (0, 0) to (9, 599). Then x0 is 10
  // and x1 is 799, so the top band is (10, 595) to (799, 599). Trimming it to x0 and x1 keeps the
  // corner from being drawn twice.
  std::vector<TRect> bands;
  if (d.x > 0) bands.push_back(TRect(0, 0, d.x - 1, size.ly - 1));
  if (d.x < 0) bands.push_back(TRect(size.lx + d.x, 0, size.lx - 1, size.ly - 1));
  const int x0 = std::max(0, d.x), x1 = std::min(size.lx, size.lx + d.x) - 1;
  if (d.y > 0) bands.push_back(TRect(x0, 0, x1, d.y - 1));
  if (d.y < 0) bands.push_back(TRect(x0, size.ly + d.y, x1, size.ly - 1));
  // The moved picture may differ from a whole drawing by the rounding of
  // an edge here and there: once the view rests it is drawn whole.
  if (m_cache->derive(m_shown.fingerprint, fingerprint, size, d, bands, false, render)) settleLater();
}

// Each call moves the deadline on, so during a steady pan the whole redraw waits until SettleMs
// have passed since the last step. The timer then invalidates the viewer, and deriveFromShown,
// seeing the view unmoved, removes the inexact picture.
void TViewer::settleLater() {
  m_settling = true;
  m_settleAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(SettleMs);
  startTimer(5);
}

// Painting and drawing ahead both take their inputs from here, so a picture made ahead gets the
// same fingerprint as the later paint of its row, given the same clip and state.
TStagePictureInputs TViewer::pictureInputs(int row, const TRect &clip) const {
  TApplication *app = TApplication::instance();
  TStagePictureInputs in;
  in.xsheet = app->getXsheet();
  in.row = row;
  if (app->isLevelMode()) {
    in.level = app->getCurrentLevel();
    in.levelFrame = app->getCurrentLevelFrame();
    in.mask = app->getOnionSkinMask(true);
  } else {
    in.currentColumn = app->getCurrentColumn();
    in.mask = app->getOnionSkinMask(false);
  }
  // The camera is placed at the row asked for, not the current one, so a moving camera gives each
  // row drawn ahead its own view.
  const TAffine camera =
      in.xsheet ? in.xsheet->getPlacement(TPegbarId::CameraId, row) : TAffine();
  in.view = m_view.getViewAffine(camera);
  in.size = getSize();
  in.clip = clip;
  in.background = app->getScene().getBackgroundColor();
  in.showSketches = m_sketchesVisible;
  return in;
}

// Starting at item 0 with no stop function clears the target and draws every item in one call.
void TViewer::paintPicture(const TStagePictureInputs &in) {
  int first = 0;
  paintPicturePart(in, first, nullptr);
}

// `first` goes in as the item to start from and comes out as the item to go on with; the result is
// true once all items are drawn. Drawing in parts works only if the inputs stay the same between
// calls, since items are known by their number alone.
bool TViewer::paintPicturePart(const TStagePictureInputs &in, int &first,
                               const std::function<bool()> &stop) {
  // Only the first slice clears. It draws at least item 0 when the stage has one, so the next
  // slice starts above 0 and keeps what is there.
  if (first == 0) {
    const TPixelRGBM32 bg = in.background;
    glClearColor(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The painter's clip is a scissor box in window pixels.
  Stage::OpenGlPainter painter(in.view, in.clip);
  painter.showSketches(in.showSketches);
  SliceVisitor slice(painter, first, stop);
  if (in.level)
    visitLevelFrame(slice, in.level, in.levelFrame, in.mask);
  else
    visitStage(slice, in.xsheet, in.row, in.currentColumn, in.mask, false);
  first = slice.next();
  return slice.whole();
}

void TViewer::paint3DStage() {
  TApplication *app = TApplication::instance();
  const TPixelRGBM32 bg = app->getScene().getBackgroundColor();
  glClearColor(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f);
  glEnable(GL_DEPTH_TEST);
  // Players cover each other in the order they are visited, whatever their depth. The test is
  // still enabled, because OpenGL writes no depth while it is off, and the axes and frames drawn
  // later are compared with those depths.
  glDepthFunc(GL_ALWAYS);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The view is already in the OpenGL matrix here, so the painter gets the identity.
  Stage::OpenGlPainter painter{TAffine(), TRect()};
  painter.showSketches(m_sketchesVisible);
  if (app->isLevelMode()) {
    visitLevelFrame(painter, app->getCurrentLevel(), app->getCurrentLevelFrame(),
                    app->getOnionSkinMask(true));
    return;
  }
  painter.enable3D(true);
  painter.setSideAngle(m_view.getState().tiltY);
  visitStage(painter, app->getXsheet(), app->getCurrentRow(), app->getCurrentColumn(),
             app->getOnionSkinMask(false), true);
}

void TViewer::enablePaintCache(bool on) {
  if (on == m_cacheEnabled) return;
  m_cacheEnabled = on;
  if (!on && m_cache) {
    makeCurrent();
    m_cache->release();
  }
  invalidate();
}

// Lists the rows that follow the current one, going round at the end of the play range. With range
// 0 to 4, row 3 and count 3 the result is 4, 0, 1. It holds no more rows than the range has, and
// none for an empty range. From a row outside the range it starts at r0.
std::vector<int> TViewer::nextPlayRows(int count) const {
  std::vector<int> rows;
  TSceneModel &scene = TApplication::instance()->getScene();
  int r0 = 0, r1 = scene.getFrameCount() - 1;
  if (scene.getProperties()->getPlayRangeFlag()) scene.getProperties()->getPlayRange(r0, r1);
  if (r1 < r0) return rows;
  int row = TApplication::instance()->getCurrentRow();
  for (int i = 0; i < count && i <= r1 - r0; ++i) {
    row = row + 1 > r1 || row + 1 < r0 ? r0 : row + 1;
    rows.push_back(row);
  }
  return rows;
}

// A hidden viewer (its room switched away) draws nothing ahead.
bool TViewer::hasAheadWork() const {
  TApplication *app = TApplication::instance();
  if (!m_cacheEnabled || !m_cache || !app->isPlaying() || app->isLevelMode() || is3DView() ||
      !hasContext())
    return false;
  for (const TWidget *w = this; w; w = w->getParent())
    if (w->isHidden()) return false;
  return true;
}

// True tells onTimer to keep ticking, also when this tick only waited. False ends the work ahead
// until a later paint starts it again.
bool TViewer::drawAheadSlice() {
  if (!hasAheadWork()) {
    dropAhead();
    return false;
  }
  // A slice ends before the next row is due, a period after this one came
  // (playback's tick waits for whatever runs then); close to it or past
  // it, the slice waits for the row. Once no paint came for two periods
  // the rows have stopped coming: no more waiting.
  const double period = Playback::scenePeriodMs(), shown = millisecondsSince(m_rowShownAt);
  double budget = m_aheadSliceMs;
  if (millisecondsSince(m_paintedAt) < 2 * period) {
    // With a period of 40 ms, a margin of 4 and 20 ms gone since the row came, 16 ms are left, and
    // the slice takes the smaller of that and m_aheadSliceMs.
    const double left = period - AheadMarginMs - shown;
    if (left <= 0) return true;
    budget = std::min(budget, left);
  }
  makeCurrent();
  const std::vector<int> rows = nextPlayRows(AheadRows);
  // After a jump or a changed play range the row being drawn may no longer be coming up, so its
  // picture is given up for one that is.
  if (m_aheadRow >= 0 && std::find(rows.begin(), rows.end(), m_aheadRow) == rows.end()) dropAhead();
  if (!m_cache->hasOpenPicture()) {
    m_aheadRow = -1;
    for (int row : rows) {
      // The clip is the full window, so the picture serves paints of the whole window; a paint
      // with a smaller clip has another fingerprint.
      const std::uint64_t fingerprint = stagePictureFingerprint(pictureInputs(row, getBounds()));
      if (m_cache->contains(fingerprint, getSize())) continue;
      if (!m_cache->startPicture(fingerprint, getSize())) return false;
      m_aheadRow = row;
      m_aheadItems = 0;
      break;
    }
    // Every coming row is in the cache already, so there is nothing to draw ahead.
    if (m_aheadRow < 0) return false;
  }
  // Outside a paint the model-view starts at the bottom-left corner.
  glPushMatrix();
  glTranslated(getLx() / 2, getLy() / 2, 0);
  continueAhead(budget);
  glPopMatrix();
  return true;
}

// Draws the next slice of the open picture and finishes the picture once the last item is in.
// Drawing goes to the picture through drawPicturePart, while m_aheadItems carries the position
// from slice to slice.
void TViewer::continueAhead(double budgetMs) {
  if (!m_cache || !m_cache->hasOpenPicture() || m_aheadRow < 0) {
    dropAhead();
    return;
  }
  // The picture is kept only if every slice drew the row as it was begun.
  const TStagePictureInputs inputs = pictureInputs(m_aheadRow, getBounds());
  // An edit, a view move or a resize since the picture was begun changes the size or the
  // fingerprint. Going on would mix two states in one picture, so it is dropped.
  if (m_cache->getOpenSize() != getSize() ||
      stagePictureFingerprint(inputs) != m_cache->getOpenFingerprint()) {
    dropAhead();
    return;
  }
  // The frame number is shared by all colour styles, so it is set to the row being drawn and put
  // back at once, or the rest of the window would be drawn with the wrong frame.
  const int savedFrame = TColorStyle::m_currentFrame;
  TColorStyle::m_currentFrame = m_aheadRow;
  const auto start = std::chrono::steady_clock::now();
  const std::function<bool()> stop = [&] { return budgetMs >= 0 && millisecondsSince(start) >= budgetMs; };
  bool whole = false;
  m_cache->drawPicturePart([&] { whole = paintPicturePart(inputs, m_aheadItems, stop); });
  TColorStyle::m_currentFrame = savedFrame;
  ++m_aheadSlices;
  // The renderer draws the slice on its own threads meanwhile.
  glFlush();
  // The picture stays open, and the next slice goes on from m_aheadItems.
  if (!whole) return;
  m_cache->finishPicture();
  m_aheadRow = -1;
  m_aheadItems = 0;
}

// Deleting the picture needs the OpenGL context, so that step is skipped without one; the row and
// item count are reset in either case.
void TViewer::dropAhead() {
  if (m_cache && m_cache->hasOpenPicture() && hasContext()) {
    makeCurrent();
    m_cache->dropPicture();
  }
  m_aheadRow = -1;
  m_aheadItems = 0;
}

void TViewer::drawMotionPath(const TRect &clip) {
  TApplication *app = TApplication::instance();
  TStroke *spline = app->getCurrentPegbarSpline();
  // Written as not greater than 0, so that a NaN length is turned away as well.
  if (!spline || !(spline->getLength(0, 1) > 0) || m_view.isLevelView()) return;
  TXsheet *sheet = app->getXsheet();
  if (!sheet) return;
  const TPegbarId id = app->getCurrentPegbarId();
  const int row = app->getCurrentRow();
  const TAffine parent = sheet->getParentPlacement(id, row);
  TVectorPalette *palette = app->getScene().getPalette();
  glPushMatrix();
  if (is3DView()) {
    multMatrix(parent);
    glTranslated(0, 0, sheet->getZ(id, row));
    tglDraw(TVectorRenderData(nullptr, palette, TAffine(), TRect()), spline);
  } else {
    TAffine placement;
    // The flat view has no z, so the depths of the camera and the object are worked into the
    // affine; when that gives no placement the path is not drawn.
    if (computeDepthPlacement(placement, cameraPlacement(),
                              sheet->getZ(TPegbarId::CameraId, row), parent, sheet->getZ(id, row)))
      tglDraw(TVectorRenderData(nullptr, palette, getViewAffine() * placement, clip), spline);
  }
  glPopMatrix();
}

void TViewer::draw3DAxes() {
  const double x = 500, y = 500, z = 1000;
  glColor3d(0.9, 0.9, 0.86);
  glBegin(GL_LINE_STRIP);
  glVertex3d(0, 0, z);
  glVertex3d(0, 0, -10 * z);
  glEnd();
  glBegin(GL_LINE_STRIP);
  glVertex3d(-x, 0, z);
  glVertex3d(x, 0, z);
  glEnd();
  glBegin(GL_LINE_STRIP);
  glVertex3d(0, -y, z);
  glVertex3d(0, y, z);
  glEnd();
}

void TViewer::drawCameraBox() {
  const TAffine m = getViewAffine() * cameraPlacement();
  glPushMatrix();
  multMatrix(m);
  const TDimension size = cameraSize();
  const TRectD camera(-size.lx * 0.5, -size.ly * 0.5, size.lx * 0.5, size.ly * 0.5);
  const TRect clip = centredClipRect();
  // The visible area is taken back into camera coordinates, where the strips are computed. The 5
  // pixels around it carry the grey past the window's edge.
  const TRectD visible =
      mappedBounds(inverseOrIdentity(m), TRectD(clip.x0 - 5, clip.y0 - 5, clip.x1 + 5, clip.y1 + 5));
  glColor3d(0.7, 0.7, 0.7);
  for (const TRectD &strip : cameraBoxStrips(visible, camera)) tglFillRect(strip);
  glColor3d(0, 0, 0);
  tglDrawRect(camera);
  glPopMatrix();
}

void TViewer::drawGridAndGuides() {
  // The H guides are x positions, drawn as vertical lines and tied to the x ruler; the V guides
  // are y positions, drawn as horizontal lines.
  const std::vector<double> &xGuides = properties()->getHGuides();
  const std::vector<double> &yGuides = properties()->getVGuides();
  const bool xShown = m_xRuler && !xGuides.empty(), yShown = m_yRuler && !yGuides.empty();
  if (!m_gridVisible && !xShown && !yShown) return;
  const TRect clip = centredClipRect();
  const TRectD visible = mappedBounds(inverseOrIdentity(is3DView() ? TAffine() : getViewAffine()),
                                  TRectD(clip.x0, clip.y0, clip.x1, clip.y1));
  const ViewGrid::GridSpan span = ViewGrid::gridSpan(visible, m_view.getState().zoom);
  // The guides also take their ends from the span, so without one they cannot be drawn either.
  if (span.isEmpty()) return;
  const double step = span.step;
  const double x0 = span.iMin * step, x1 = span.iMax * step;
  const double y0 = span.jMin * step, y1 = span.jMax * step;
  if (m_gridVisible) {
    glColor3d(0.7, 0.7, 0.7);
    tglDrawSegment(TPointD(0, y0), TPointD(0, y1));
    tglDrawSegment(TPointD(x0, 0), TPointD(x1, 0));
    glLineStipple(1, 0xAAAA);
    glEnable(GL_LINE_STIPPLE);
    for (long long i = span.iMin; i <= span.iMax; ++i) {
      // The line through 0 was drawn solid above. Of the others every tenth, such as -10 and 20,
      // is darker (0.8 against 0.9).
      if (i == 0) continue;
      const double g = i % 10 == 0 ? 0.8 : 0.9;
      glColor3d(g, g, g);
      tglDrawSegment(TPointD(i * step, y0), TPointD(i * step, y1));
    }
    for (long long j = span.jMin; j <= span.jMax; ++j) {
      if (j == 0) continue;
      const double g = j % 10 == 0 ? 0.8 : 0.9;
      glColor3d(g, g, g);
      tglDrawSegment(TPointD(x0, j * step), TPointD(x1, j * step));
    }
    glDisable(GL_LINE_STIPPLE);
  }
  if (xShown || yShown) {
    glColor3d(0.7, 0.7, 0.7);
    glLineStipple(1, 0xAAAA);
    glEnable(GL_LINE_STIPPLE);
    if (xShown)
      for (double g : xGuides) tglDrawSegment(TPointD(g, y0), TPointD(g, y1));
    if (yShown)
      for (double g : yGuides) tglDrawSegment(TPointD(x0, g), TPointD(x1, g));
    glDisable(GL_LINE_STIPPLE);
  }
}

void TViewer::drawCameraFrame() {
  TApplication *app = TApplication::instance();
  const TDimension size = cameraSize();
  // The halves are rounded down and the far sides use the full size less the half, so odd sizes
  // keep their width: 5 pixels run from -2 to 3.
  const int hx = size.lx / 2, hy = size.ly / 2;
  const bool camera = isCameraView();
  if (camera)
    glColor3d(1, 0, 1);
  else
    glColor3d(1, 0, 0);
  // In the camera view the dashes are 14 pixels on and 2 off, otherwise 2 on and 2 off.
  glLineStipple(1, camera ? 0xFFFC : 0xCCCC);
  glEnable(GL_LINE_STIPPLE);
  glPushMatrix();
  if (!is3DView()) {
    multMatrix(cameraPlacement());
    glBegin(GL_LINE_LOOP);
    glVertex2d(-hx, -hy);
    glVertex2d(size.lx - hx, -hy);
    glVertex2d(size.lx - hx, size.ly - hy);
    glVertex2d(-hx, size.ly - hy);
    glEnd();
  } else {
    TXsheet *sheet = app->getXsheet();
    const int row = app->getCurrentRow();
    const TPegbarId id = app->getCurrentPegbarId();
    const double cz = sheet ? sheet->getZ(TPegbarId::CameraId, row) : 0;
    const double oz = sheet && !id.isNone() ? sheet->getZ(id, row) : 0;
    T3DPointT<double> far[4], near[4], object[4];
    // The far rectangle stays at depth -1000 while the near one follows the camera, 900 in front
    // of its z; the four lines below join their corners.
    app->getCameraBox(far, row, -1000);
    app->getCameraBox(near, row, cz + 900);
    app->getCameraBox(object, row, oz);
    auto loop = [](const T3DPointT<double> *box) {
      glBegin(GL_LINE_LOOP);
      for (int i = 0; i < 4; ++i) glVertex3d(box[i].x, box[i].y, box[i].z);
      glEnd();
    };
    loop(far);
    loop(near);
    glBegin(GL_LINES);
    for (int i = 0; i < 4; ++i) {
      glVertex3d(far[i].x, far[i].y, far[i].z);
      glVertex3d(near[i].x, near[i].y, near[i].z);
    }
    glEnd();
    if (!(id == TPegbarId::CameraId)) {
      glColor3d(1, 0, 1);
      loop(object);
    }
  }
  // The centre cross reaches 5% of the half size each way: 48 by 27 for a 1920 by 1080 camera.
  const double a = hx * 0.05, b = hy * 0.05;
  tglDrawSegment(TPointD(-a, -b), TPointD(a, b));
  tglDrawSegment(TPointD(-a, b), TPointD(a, -b));
  glDisable(GL_LINE_STIPPLE);
  glPopMatrix();
}

void TViewer::drawToolOverlay() {
  TTool *tool = TToolManager::instance()->getCurrentTool();
  // The current tool is shared by the viewers, and only the one it is attached to draws its
  // overlay.
  if (!tool || tool->m_viewer != this) return;
  glPushMatrix();
  double z = 0;
  const TAffine object = getObjectPlacement(z, false);
  // The tool draws in the object's own coordinates. In the 3-D view the view is already in the
  // matrix, so multiplying by the view affine as well would apply a second view.
  multMatrix((is3DView() ? TAffine() : getViewAffine()) * object);
  if (is3DView() && tool->getTargetType() != 2) {
    TApplication *app = TApplication::instance();
    const TPegbarId id = app->getCurrentPegbarId();
    TXsheet *sheet = app->getXsheet();
    if (sheet && (id.isColumn() || id == TPegbarId::CameraId))
      glTranslated(0, 0, sheet->getZ(id, app->getCurrentRow()));
  }
  tool->draw();
  glPopMatrix();
}
