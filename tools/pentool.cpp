/*
 * Turns a drag into one stroke on a vector drawing, a colour-mapped raster or a motion path. The
 * press resets the state and chooses mode, colour and style; drags collect points with a thickness
 * from the pressure; the release trims them, fits a stroke and stores it according to the image
 * type. m_points feeds both the ribbon shown during the drag and the final stroke, so it must hold
 * a point before the ribbon is drawn. The PenMath functions do the numeric and raster work without
 * touching the tool's state. Presets are loaded when the options are first asked for.
 */
#include "pentool.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "tapplication.h"
#include "tcolorstyle.h"
#include "tenv.h"
#include "texception.h"
#include "tgl.h"
#include "tistream.h"
#include "tmouseevent.h"
#include "tofflinegl.h"
#include "editfills.h"
#include "toolutils.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "tvectorrenderdata.h"
#include "tvembaimage.h"

// --- PenMath

double PenMath::thickness(int pressure, double minThickness, double maxThickness) {
  if (maxThickness < 0.0001) return 0;
  double p = pressure / 255.0;
  // The cube keeps light pressure thin: with a range of 0 to 5, pressure 128 gives about 0.63,
  // where a linear rule would give 2.5.
  return minThickness + p * p * p * (maxThickness - minThickness);
}

void PenMath::trim(std::vector<TThickPoint> &points) {
  if (points.size() < 10) return;
  // A jump is a thickness change above 0.6 of the distance between two neighbours: for points 5
  // apart, a change of more than 3.
  auto jump = [&](int i, int j) {
    const TThickPoint &a = points[i], &b = points[j];
    return std::abs(a.thick - b.thick) > 0.6 * std::hypot(a.x - b.x, a.y - b.y);
  };
  // Searches backwards through the first five pairs, so the jump farthest into the stroke decides.
  // With a jump between points 2 and 3, points 0 to 2 go and point 3 becomes the first.
  for (int i = 4; i >= 0; --i)
    if (jump(i, i + 1)) {
      points.erase(points.begin(), points.begin() + i + 1);
      break;
    }
  int n = int(points.size());
  // Here the earliest jump among the last pairs cuts off everything after it. As j starts at 1 or
  // higher, at least one point survives; n is read again because the first cut may have shortened
  // the list.
  for (int j = std::max(n - 5, 1); j <= n - 1; ++j)
    if (jump(j - 1, j)) {
      points.erase(points.begin() + j, points.end());
      break;
    }
}

double PenMath::fitError(double pixelSize, bool splineMode, double accuracy) {
  // Higher accuracy means a smaller error: 20 pixels at accuracy 1, about 2.7 at 20 and 0.6 at
  // 100. Spline mode ignores the option.
  return splineMode ? pixelSize * 20 : pixelSize * 30 / (1 + accuracy * 0.5);
}

TRect PenMath::rasterRect(const TRectD &box, int lx, int ly, double rx, double ry) {
  if (box.isEmpty() || lx <= 0 || ly <= 0) return TRect();
  // The world origin lies at the raster's centre, and rounding goes outwards so partly touched
  // pixels are included. For lx = 100 and rx = 200, x from -10 to 10 becomes 30 to 70.
  TRect r(int(std::floor(box.x0 * rx / 100 + lx * 0.5)), int(std::floor(box.y0 * ry / 100 + ly * 0.5)),
          int(std::ceil(box.x1 * rx / 100 + lx * 0.5)), int(std::ceil(box.y1 * ry / 100 + ly * 0.5)));
  // Corners are inclusive, hence lx - 1 and ly - 1 for the last pixel.
  return r * TRect(0, 0, lx - 1, ly - 1);
}

void PenMath::applyCoverage(const TRasterCM16P &raster, const TRect &rect, const TRaster32P &coverage) {
  if (!raster || !coverage || rect.isEmpty()) return;
  for (int j = 0; j < rect.getLy() && j < coverage->getLy(); ++j) {
    TPixelCM16 *row = raster->pixels(rect.y0 + j) + rect.x0;
    const TPixelRGBM32 *cov = coverage->pixels(j);
    for (int i = 0; i < rect.getLx() && i < coverage->getLx(); ++i) {
      // Mattes below 16 divide to 0 and leave the pixel alone; 255 lowers the tone to maxTone -
      // 15.
      int tone = TPixelCM16::maxTone - cov[i].m / 16;
      if (tone >= TPixelCM16::maxTone) continue;  // not covered
      TPixelCM16 &pix = row[i];
      // Taking the minimum keeps a pixel that was already darker, so a faint edge can't lighten
      // earlier ink.
      pix.setTone(std::min(pix.getTone(), tone));
      pix.setInk(0);
    }
  }
}

bool PenMath::paintStroke(TVembaImage *image, const TStroke *stroke, TVectorPalette *palette) {
  TRasterCM16P raster = image->getRaster();
  if (!raster || !stroke) return false;
  double rx, ry;
  image->getDpi(rx, ry);
  // A resolution that is missing or not positive counts as 100, which makes one world unit one
  // pixel.
  if (rx <= 0) rx = 100;
  if (ry <= 0) ry = 100;
  int lx = raster->getLx(), ly = raster->getLy();
  TRect rect = rasterRect(stroke->getBBox(0, 1), lx, ly, rx, ry);
  if (rect.isEmpty()) return false;
  TOfflineGL gl(TDimension(rect.getLx(), rect.getLy()));
  gl.makeCurrent();
  gl.initMatrix();
  gl.clear(0, 0, 0, 0);
  // The same scale and centring as in rasterRect, shifted so that raster pixel (rect.x0, rect.y0)
  // falls on offscreen pixel (0, 0). The two must change together, or the coverage lands beside
  // its place.
  TAffine aff(rx / 100, 0, lx * 0.5 - rect.x0, 0, ry / 100, ly * 0.5 - rect.y0);
  TVectorRenderData rd(nullptr, palette, aff, TRect(0, 0, rect.getLx() - 1, rect.getLy() - 1), false, false,
                       true);
  gl.makeCurrent();
  tglDraw(rd, stroke);
  TRaster32P coverage = gl.getRaster();
  applyCoverage(raster, rect, coverage);
  image->updateRas32(rect);
  return true;
}

// --- PenTool

namespace {
PenTool g_penTool;
}  // namespace

PenTool::PenTool()
    : TTool("T_Pen"),
      m_minThickness("W_ToolOptions_BrushThickness_min", 0, 30, 0),
      m_maxThickness("W_ToolOptions_BrushThickness_max", 0, 30, 5),
      m_accuracy("W_ToolOptions_Accuracy", 1, 100, 20),
      m_preset("preset") {
  m_properties.bind(m_minThickness);
  m_properties.bind(m_maxThickness);
  m_properties.bind(m_accuracy);
  m_properties.bind(m_preset);
  bind(-1);
}

PenTool::~PenTool() = default;

double PenTool::pointThickness(int pressure) const {
  // A motion path has no width, so pressure is ignored.
  if (m_splineMode) return 0;
  return PenMath::thickness(pressure, m_minThickness.getValue(), m_maxThickness.getValue());
}

void PenTool::onActivate() { TApplication::instance()->leavePegbarMode(); }

void PenTool::onEnter() {
  TApplication *app = TApplication::instance();
  m_styleIndex = app->getCurrentStyleIndex();
  TColorStyle *style = app->getCurrentStyle();
  m_strokeStyle = style && style->isStrokeStyle();
  if (style) {
    m_color = style->getAverageColor();
    m_color.m = 255;
  }
}

void PenTool::resetStroke() {
  m_points.clear();
  m_feedbackRect = TRectD();
}

void PenTool::leftButtonDown(const TPointD &pos, const TMouseEvent &e) {
  TApplication *app = TApplication::instance();
  // Points left by an earlier release that found no image go now, also
  // when this press is ignored.
  resetStroke();
  m_splineMode = app->isSplineMode();
  // A path needs no column; otherwise a press without a current column is ignored until the next
  // one.
  m_active = app->getCurrentColumn() >= 0 || m_splineMode;
  if (!m_active) return;
  if (m_splineMode) {
    m_color = TPixelRGBM32::Red;
    // Lets the drag collect points whatever the current style is, since leftButtonDrag refuses
    // without this flag.
    m_strokeStyle = true;
  } else {
    m_color = TPixelRGBM32::Black;
    m_styleIndex = app->getCurrentStyleIndex();
    TColorStyle *style = app->getCurrentStyle();
    m_strokeStyle = style && style->isStrokeStyle();
    if (style) {
      m_color = style->getAverageColor();
      m_color.m = 255;
    }
  }
  double t = pointThickness(e.m_pressure);
  m_points.push_back(TThickPoint(pos.x, pos.y, t));
  m_feedbackRect = TRectD(pos.x - t - 3, pos.y - t - 3, pos.x + t + 3, pos.y + t + 3);
  frontDraw(true);
}

void PenTool::leftButtonDrag(const TPointD &pos, const TMouseEvent &e) {
  if (!m_active || !m_strokeStyle || m_points.empty()) return;
  double t = pointThickness(e.m_pressure);
  TThickPoint &q = m_points.back();
  double dx = pos.x - q.x, dy = pos.y - q.y;
  // Compares squares: a point is added once the pointer is 2 pixels from the last one.
  if (dx * dx + dy * dy >= 4 * m_pixelSize2) {
    double d = std::max(t, q.thick) + 3;
    m_feedbackRect += TRectD(std::min(q.x, pos.x) - d, std::min(q.y, pos.y) - d, std::max(q.x, pos.x) + d,
                             std::max(q.y, pos.y) + d);
    m_points.push_back(TThickPoint(pos.x, pos.y, t));
  } else {
    // Nearer events add no point but can widen the last one, so pressing harder on the spot still
    // counts.
    q.thick = std::max(q.thick, t);
  }
  frontDraw(false);
}

void PenTool::frontDraw(bool makeCurrent) {
  if (!m_viewer) return;
  if (makeCurrent) m_viewer->makeCurrent();
  glColor4ub(m_color.r, m_color.g, m_color.b, m_color.m);
  // The viewer puts the painted frame back under each feedback: the whole
  // ribbon goes over it every time.
  m_viewer->beginFrontDraw();
  drawWholeRibbon();
  m_viewer->endFrontDraw();
}

void PenTool::drawWholeRibbon() const {
  Ribbon ribbon;
  // Starts from a fresh Ribbon, so everything is drawn from the first point. Callers make sure
  // m_points is not empty.
  ribbon.left = ribbon.right = TPointD(m_points[0].x, m_points[0].y);
  drawRibbon(ribbon);
}

void PenTool::drawRibbon(Ribbon &ribbon) const {
  int n = int(m_points.size());
  int k = ribbon.drawn;
  if (k == 0 && n > 0) {
    const TThickPoint &p = m_points[0];
    if (p.thick >= 0.01) tglDrawDisk(TPointD(p.x, p.y), p.thick);
    k = 1;
  }
  int i = k;
  // Stops one short of the newest point, because the edge at b needs the point after it for its
  // direction.
  for (; i <= n - 2; ++i) {
    const TThickPoint &a = m_points[i - 1], &b = m_points[i], &c = m_points[i + 1];
    TPointD A(a.x, a.y), B(b.x, b.y), C(c.x, c.y);
    TPointD ab = B - A, ac = C - A;
    double ab2 = ab.x * ab.x + ab.y * ab.y, ac2 = ac.x * ac.x + ac.y * ac.y;
    if (a.thick >= 0.01 && b.thick >= 0.01 && ab2 >= 0.01 && ac2 >= 0.01) {
      // The first edge has no point before it, so it is laid across the segment from a to b.
      if (i == 1) {
        double len = std::sqrt(ab2);
        TPointD nA(-ab.y / len, ab.x / len);
        ribbon.left = A + nA * a.thick;
        ribbon.right = A - nA * a.thick;
      }
      double len = std::sqrt(ac2);
      // The edge at b is perpendicular to the line from a to c, which smooths the corner. With c -
      // a = (4, 0) and a thickness of 2, the edges are b + (0, 2) and b - (0, 2).
      TPointD nB(-ac.y / len, ac.x / len);
      TPointD left = B + nB * b.thick, right = B - nB * b.thick;
      glBegin(GL_POLYGON);
      glVertex2d(ribbon.left.x, ribbon.left.y);
      glVertex2d(ribbon.right.x, ribbon.right.y);
      glVertex2d(right.x, right.y);
      glVertex2d(left.x, left.y);
      glEnd();
      ribbon.left = left;
      ribbon.right = right;
    } else {
      // Too thin or too close for a usable direction: both edges fall together on b, and the next
      // polygon starts from a point.
      ribbon.left = ribbon.right = B;
    }
    // Drawn for wide and thin parts alike, so a path or a stroke of zero thickness still shows as
    // a line.
    tglDrawSegment(A, B);
  }
  ribbon.drawn = i - 1;
  if (ribbon.drawn < 0) ribbon.drawn = 0;
}

void PenTool::draw() {
  // Refreshed at each paint, so the point spacing of the drag and the fitting error at the release
  // follow the zoom.
  m_pixelSize2 = tglGetPixelSize2();
  // Front-buffer pixels die at the next buffer swap (and may never show
  // under a compositor): the ribbon of a drag under way is part of the paint.
  if (!m_active || m_points.empty()) return;
  glColor4ub(m_color.r, m_color.g, m_color.b, m_color.m);
  drawWholeRibbon();
}

void PenTool::leftButtonUp(const TPointD &, const TMouseEvent &) {
  // Kept aside because the flag is cleared at once: from here on a paint no longer draws the
  // ribbon, even when the release returns early.
  bool wasActive = m_active;
  m_strokeStyle = false;
  m_active = false;
  TApplication *app = TApplication::instance();
  // Must be asked before getOrCreateCurrentImage, which may make the drawing; the notification at
  // the end depends on the answer.
  bool hadImage = bool(getCurrentImage());
  TImageP image;
  ToolUtils::CreationRecorder recorder;
  // An ignored press makes no drawing.
  if (wasActive && !m_points.empty()) image = getOrCreateCurrentImage();
  if (!image) {
    if (!wasActive || m_points.empty()) {
      m_styleIndex = 0;
      resetStroke();
    }
    return;
  }
  PenMath::trim(m_points);
  double error = PenMath::fitError(std::sqrt(m_pixelSize2), m_splineMode, m_accuracy.getValue());
  std::unique_ptr<TStroke> stroke(TStroke::interpolate(m_points, error, true));
  stroke->setStyle(m_splineMode ? 3 : m_styleIndex);
  if (stroke->isSketch()) showSketches();
  m_styleIndex = 0;

  if (TVectorImageP vi = TVectorImageP(image)) {
    if (m_splineMode) {
      auto *undo = new ToolUtils::UndoPath();
      std::vector<int> all(vi->getStrokeCount());
      for (int i = 0; i < int(all.size()); ++i) all[i] = i;
      // The path is a single stroke, so all the old ones go before the new one is added.
      vi->removeStrokes(all, true, false);
      vi->addStroke(stroke.release(), false);
      ToolUtils::commitEdit();
      TUndoManager::manager()->add(undo);
      notifyStageChange();
    } else {
      // The box is read while the stroke is still owned here, before it passes to the image.
      TRectD box = stroke->getBBox(0, 1);
      // Built before the stroke goes in, so the undo step gets the fills as they were without it.
      ToolUtils::EditFills fills(vi);
      TStroke *added = stroke.release();
      vi->addStroke(added, true);
      TUndoManager::manager()->add(new ToolUtils::UndoPencil(added, std::move(fills), recorder.created()));
      ToolUtils::commitEdit();
      // Repaints the stroke and the area the ribbon covered, since the fitted stroke can be
      // narrower or shorter than the feedback; an empty rectangle is left out.
      TRectD r = box.enlarge(2);
      if (r.isEmpty())
        invalidate(m_feedbackRect);
      else if (m_feedbackRect.isEmpty())
        invalidate(r);
      else
        invalidate(r + m_feedbackRect);
    }
  } else if (image->getType() == TImage::COLORMAPPED) {
    auto *raster = static_cast<TVembaImage *>(image.getPointer());
    try {
      // The edit is committed only when the stroke met the raster; a stroke wholly outside changes
      // nothing.
      if (PenMath::paintStroke(raster, stroke.get(), app->getScene().getPalette())) ToolUtils::commitEdit();
    } catch (const TException &) {
      // No offscreen OpenGL: the stroke is dropped.
    }
    notifyStageChange();
  }
  if (!hadImage) notifyStageChange();
  resetStroke();
}

// --- options

void PenTool::resetPresets() {
  m_presets.clear();
  m_presetsLoaded = false;
  m_preset.deleteAllValues();
}

// Each early return leaves m_presetsLoaded false, so the next request for the options tries again.
// Reading into a local table keeps a half-read file out of m_presets.
void PenTool::loadPresets() {
  TFilePath path;
  try {
    path = TEnv::getRootDir() + "env" + "brush.txt";
  } catch (const TException &) {
    return;  // no root folder: as a missing file, tried again next time
  }
  TIStream is(path);
  if (!is) return;
  BrushPresetTable table;
  if (readBrushPresets(is, table) != BrushPresetsResult::Finished) return;
  for (auto &entry : table) m_presets[entry.first] = entry.second;
  m_preset.deleteAllValues();
  // Stands first in the list for values set by hand; unless a preset bears that name, choosing it
  // leaves the sliders as they are.
  m_preset.addValue(L"<custom>");
  for (auto &entry : m_presets) m_preset.addValue(toWideString(entry.first));
  m_presetsLoaded = true;
}

TPropertyGroup *PenTool::getProperties(int) {
  if (!m_presetsLoaded) loadPresets();
  return &m_properties;
}

// Returns true only when a preset was found and its three values were copied into the options.
bool PenTool::onPropertyChanged(std::string propertyName) {
  if (propertyName != "preset") return false;
  auto it = m_presets.find(toString(m_preset.getValue()));
  if (it == m_presets.end()) return false;
  m_minThickness.setValue(it->second.m_minThickness);
  m_maxThickness.setValue(it->second.m_maxThickness);
  m_accuracy.setValue(it->second.m_accuracy);
  return true;
}
