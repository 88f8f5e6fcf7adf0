#pragma once
// TViewer: the level viewer, the OpenGL work area of the level view pane.
// It draws the scene at the current row (or, in level editing, the edited
// level frame) with the camera frame, grid and guides, hosts the current
// tool (mouse, keys and focus in world coordinates, feedback, picking),
// zooms and pans its own view (TViewModel), takes dropped files and opens
// its context menu. The GL area's own pan and zoom stay centred at level 0:
// the viewer overrides the middle button, the wheel and the keys.
// GUI thread only.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tdragdrop.h"
#include "tfilepath.h"
#include "tglarea.h"
#include "ttool.h"
#include "viewmodel.h"

class TIconToggle;
class TViewerFrameCopy;
class TViewerPaintCache;
struct TStagePictureInputs;

// The bounding box of a rectangle's four corners mapped by a.
TRectD mappedBounds(const TAffine &a, const TRectD &rect);

class TViewer final : public TGLArea, public TTool::Viewer, public TDragDropListener {
public:
  TViewer(TWidget *parent, const std::string &name = "levelViewer");
  ~TViewer() override;

  // --- view (see TViewModel)
  TAffine getViewAffine() const;
  // The placement of the object the current tool works on, and its depth.
  TAffine getObjectPlacement(double &z, bool forInput) const;
  const TViewModel &getViewModel() const { return m_view; }
  int getViewMode() const { return m_view.getMode(); }
  const TViewState &getViewState() const { return m_view.getState(); }
  void setViewMode(int mode);
  // Fits the current view to the window; repaints the viewer and rulers.
  void resetView();
  // Every saved view fresh, the current one fitted.
  void resetAllViews();

  // --- toggles and pane parts
  void setGridVisible(bool on);
  bool isGridVisible() const { return m_gridVisible; }
  void setSketchesVisible(bool on);
  void setSketchToggle(TIconToggle *toggle) { m_sketchToggle = toggle; }
  void setRulers(TWidget *xRuler, TWidget *yRuler);
  TWidget *getXRuler() const { return m_xRuler; }
  TWidget *getYRuler() const { return m_yRuler; }
  void invalidateRulers();

  // --- tool host
  bool isPointerInside() const { return m_pointerInside; }
  bool isToolActive() const { return m_toolActive; }
  // The current tool is told it works in this viewer.
  void bindCurrentTool();
  // The current tool's cursor, or 4 when it may not act here.
  void updateCursor();
  // The current tool changed: it is bound here, told it entered when the
  // pointer is inside, and its cursor shows.
  void onToolChanged();

  // --- TTool::Viewer
  bool areSketchesVisible() const override { return m_sketchesVisible; }
  void enableIme(bool on) override;
  bool isCameraView() const override { return m_view.isCameraView(); }
  double windowDeltaToZ(const TPointD &delta) const override;
  TPointD winToWorld(const TPoint &p) const override;
  TPoint worldToWin(const TPointD &p) const override;
  void beginFrontDraw() override;
  void endFrontDraw() override;
  void makeCurrent() override { TGLArea::makeCurrent(); }
  void updateViewAffine() override;
  void zoom(const TPoint &center, double factor) override;
  void pan(const TPoint &delta) override;
  void rotate(double degrees) override;
  void tilt(double aboutVertical, double aboutHorizontal) override;
  bool is3DView() const override { return m_view.is3DView(); }
  TPoint getViewCenter() const override { return m_view.getViewCenter(); }
  void invalidate(TTool *tool, const TRectD &rect) override;
  // Repaints the window pixels (y up) a rectangle covers, rounded.
  void invalidateWindowRect(const TRectD &rect);
  int pick(const TPoint &p) override;
  TIconToggle *getSketchToggle() override { return m_sketchToggle; }

  // --- widget
  using TGLArea::invalidate;
  void configureNotify(const TDimension &size) override;
  void repaint() override;
  void draw() override;
  void enter(const TMouseEvent &event) override;
  void leave(const TMouseEvent &event) override;
  void mouseMove(const TMouseEvent &event) override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;
  void leftButtonDoubleClick(const TMouseEvent &event) override;
  void rightButtonDown(const TMouseEvent &event) override;
  void rightButtonUp(const TMouseEvent &event) override;
  void middleButtonDown(const TMouseEvent &event) override;
  void middleButtonDrag(const TMouseEvent &event) override;
  void middleButtonUp(const TMouseEvent &event) override;
  void mouseWheel(const TMouseEvent &event, int delta) override;
  void onFocusChange(bool on) override;
  void keyDown(int key, unsigned long shift, const TPoint &pos) override;
  void onTimer(int ms) override;
  void destroyImp() override;
  std::string getContextHelpReference(const TPoint &) override { return "W_Viewer"; }
  std::wstring getTooltipString(const TPoint &) override { return L""; }

  // --- TGLArea
  void onZoomChange() override { invalidateRulers(); }
  void drawIncrementally() override;
  void drawForPick() override;

  // --- painting
  // The stage layer (the clear and the players) through the picture cache
  // when on (the default), else drawn directly at every paint. The 3-D
  // view always draws directly.
  void enablePaintCache(bool on);
  bool isPaintCacheEnabled() const { return m_cacheEnabled; }
  TViewerPaintCache *getPaintCache() const { return m_cache.get(); }
  // Deletes the kept pictures, the frame copy and the context with its
  // window's buffers (a hidden viewer shows none of them) and bounds the
  // pictures to the resting ones; the next paint draws them again.
  void releasePictures();
  // Every viewer's pictures and context, with what the driver kept in it
  // for the drawings drawn (a closed scene's); each makes a new context at
  // its next paint.
  static void dropAllContexts();
  // Bounds the kept pictures to the resting ones and drops the one drawn
  // ahead (playing stopped: no paint may come to do it).
  void keepRestingPictures();
  // While playing, the picture of the next missing row is drawn ahead
  // between ticks in slices (the viewer's timer) that return to the event
  // loop, so the row's paint only copies it. The renderer finishes each
  // slice on its own threads.
  static constexpr int AheadRows = 2;
  // Pictures kept at rest: the shown one and a few it may come back to.
  // Playing keeps the rows of a loop up to a bound, dropped once it stops:
  // as many pictures as fit in PlayingBytes beside the depth and stencil
  // buffer they are drawn with, PlayingPictures at most (a 4-second loop at
  // 12 frames a second), so a small viewer playing a long scene does not
  // hold the whole of PlayingBytes. The bytes hold the 48 pictures of a
  // 1000 x 700 viewer; a larger one keeps fewer, so that a program playing
  // in a window as large as the screen stays within its memory.
  static constexpr int RestingPictures = 4;
  static constexpr int PlayingPictures = 48;
  static constexpr std::size_t PlayingBytes = std::size_t(134) << 20;
  // A picture moved with the view is drawn whole once the view has rested
  // this long.
  static constexpr int SettleMs = 150;
  // The longest a slice of drawing ahead runs before it returns to the
  // event loop (it always draws at least one stage item; a slice also ends
  // before the next row is due) and the pause between slices.
  void setAheadSlices(double sliceMs, int pauseMs) {
    m_aheadSliceMs = sliceMs;
    m_aheadPauseMs = pauseMs;
  }
  // Slices drawn ahead since the start (for measurements).
  long getAheadSlices() const { return m_aheadSlices; }
  // Whether a copy of the frame under the tools' feedback is kept.
  bool keepsFrameCopy() const;
  // The rows playback shows after the current one, in order.
  std::vector<int> nextPlayRows(int count) const;
  // Told after every paint with the row shown and the milliseconds the
  // paint took, finished on the renderer and shown (for measurements).
  void setPaintListener(std::function<void(int row, double ms)> listener) {
    m_paintListener = std::move(listener);
  }

  // --- drop (TDragDropListener)
  bool onDragEnter(const Event &event) override;
  bool onDragOver(const Event &event) override;
  bool onDragDrop(const Event &event) override;
  void onDragLeave() override;
  const std::vector<TFilePath> &getPendingFiles() const { return m_pendingFiles; }

  // --- context menu
  // The column drawn under a widget point, -1 for none.
  int pickColumn(const TPoint &p);
  // Opens the menu at the point.
  void openContextMenu(const TPoint &p);

private:
  TAffine cameraPlacement() const;
  TDimension cameraSize() const;
  // toolActive for the current tool and image.
  bool computeToolActive() const;
  bool retestToolActive();
  void viewChanged(bool rulers);
  // Paint layers.
  void drawStageLayer(const TRect &clip);
  // The inputs of the stage picture of a row (the current level frame in
  // level editing).
  TStagePictureInputs pictureInputs(int row, const TRect &clip) const;
  // The clear and the players of a 2-D picture.
  void paintPicture(const TStagePictureInputs &inputs);
  // Paints the picture's stage items from `first` on (the clear with the
  // first), until `stop` (null: never) ends it at a point where no mask is
  // open; `first` becomes the first item left. True when none is left.
  bool paintPicturePart(const TStagePictureInputs &inputs, int &first,
                        const std::function<bool()> &stop);
  void paint3DStage();
  bool hasAheadWork() const;
  // One slice of the picture drawn ahead, starting it when none is open;
  // false when no row needs one.
  bool drawAheadSlice();
  // Draws what the open picture still lacks: all of it when `budgetMs` is
  // negative. Keeps the picture once it is whole and still shows its row.
  void continueAhead(double budgetMs);
  void dropAhead();
  // Makes the missing picture of a paint from the picture shown last when
  // only a part of it changes: the part repainted when the content changed
  // there alone, the band uncovered when the view moved by whole pixels.
  void deriveFromShown(const TStagePictureInputs &inputs, std::uint64_t content,
                       std::uint64_t fingerprint);
  // The whole picture is drawn once the view has rested SettleMs.
  void settleLater();
  void releaseCache();
  // The bytes of RestingPictures pictures of the viewer's size.
  std::size_t restingBytes() const;
  void drawMotionPath(const TRect &clip);
  void draw3DAxes();
  void drawCameraBox();
  void drawGridAndGuides();
  void drawCameraFrame();
  void drawToolOverlay();
  // Multiplies the model-view by the 3-D view's pan, zoom and tilts.
  void apply3DView() const;
  TRect centredClipRect() const;

  TViewModel m_view;
  bool m_gridVisible = false, m_sketchesVisible = false;
  TIconToggle *m_sketchToggle = nullptr;
  TWidget *m_xRuler = nullptr, *m_yRuler = nullptr;
  bool m_pointerInside = false, m_toolActive = false;
  std::vector<TFilePath> m_pendingFiles;
  bool m_dropAccepted = false;
  bool m_frontDrawing = false;
  bool m_cacheEnabled = true;
  std::unique_ptr<TViewerPaintCache> m_cache;
  // The frame painted last, under the feedback drawn since.
  std::unique_ptr<TViewerFrameCopy> m_frameCopy;
  bool m_frameSaved = false;
  bool m_aheadPending = false;
  // Playing: the row shown last and when it came; the end of the last paint.
  int m_rowShown = -1;
  std::chrono::steady_clock::time_point m_rowShownAt, m_paintedAt;
  // The row of the open picture drawn ahead and the stage items (players
  // and mask steps) drawn into it.
  static constexpr double AheadMarginMs = 6;
  int m_aheadRow = -1, m_aheadItems = 0;
  double m_aheadSliceMs = 8;
  int m_aheadPauseMs = 2;
  long m_aheadSlices = 0;
  std::function<void(int, double)> m_paintListener;
  // A moved picture is shown: the whole one is due at m_settleAt.
  bool m_settling = false;
  std::chrono::steady_clock::time_point m_settleAt;
  // While painting: the part of the window asked for (y up), empty for all.
  TRect m_updateRect;
  // The stage picture shown last through the cache.
  struct ShownPicture {
    std::uint64_t fingerprint = 0, content = 0;
    TAffine view;
    TDimension size;
    TRect clip;
    bool valid = false;
  } m_shown;
  static TPoint m_lastMiddlePosition;
};
