#pragma once
// Builders of small scenes and a text dump that compares two scenes element
// by element (sheets, levels with their frames, palette, properties, sound
// samples, pegbars).
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "levelset.h"
#include "sceneproperties.h"
#include "tcolorstyle.h"
#include "texception.h"
#include "timagewriter.h"
#include "tlevel.h"
#include "tpegbar.h"
#include "tpegbartree.h"
#include "tpegbarimp.h"
#include "trasterimage.h"
#include "tscenemodel.h"
#include "tsoundtrack.h"
#include "tsoundtrackwriter.h"
#include "tstroke.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "txshcell.h"
#include "txshchildcolumn.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "txshlevelcolumn.h"
#include "txshsoundcolumn.h"

namespace scenetest {

// A vector drawing of `strokes` strokes in style `style`.
inline TImageP makeDrawing(int strokes, int style = 22) {
  TVectorImage *image = new TVectorImage();
  for (int i = 0; i < strokes; ++i) {
    TStroke *stroke = new TStroke(std::vector<TThickPoint>{
        {double(i), 0, 1}, {double(i) + 5, 10, 2}, {double(i) + 10, double(i), 1}});
    stroke->setStyle(style);
    image->addStroke(stroke, false);
  }
  return TImageP(image);
}

// A vector level of `frames` drawings (frame n has n strokes).
inline TLevelP makeVectorLevel(int frames) {
  TLevelP level(new TLevel());
  for (int i = 1; i <= frames; ++i) level->setFrame(TFrameId(i), makeDrawing(i));
  return level;
}

// An opaque png picture with a gradient, written to `path`.
inline void writePicture(const TFilePath &path, int lx, int ly) {
  TRaster32P ras(lx, ly);
  for (int y = 0; y < ly; ++y)
    for (int x = 0; x < lx; ++x) ras->pixels(y)[x] = TPixelRGBM32(x * 7 % 256, y * 5 % 256, 90, 255);
  TImageWriter::save(path, TRasterP(ras));
}

// A wav file of the program's format with a ramp of samples.
inline TSoundTrackP writeSound(const TFilePath &path, int samples) {
  TSoundTrackP track = TSoundTrack::create(TXshSoundColumn::getSoundFormat(), samples);
  for (int i = 0; i < samples; ++i) track->setSample(i, 0, (i * 37) % 20000 - 10000);
  TSoundTrackWriter::save(path, track);
  return track;
}

inline void dumpSheet(std::ostream &out, TXsheet *sheet, int depth);

inline void dumpImage(std::ostream &out, const TImageP &image) {
  if (TVectorImageP vi = image) {
    out << " vector " << vi->getStrokeCount();
    for (int i = 0; i < vi->getStrokeCount(); ++i) {
      TStroke *s = vi->getStroke(i);
      out << " s" << s->getStyle() << ":";
      for (int k = 0; k < s->getControlPointCount(); ++k) {
        TThickPoint p = s->getControlPoint(k);
        out << p.x << "," << p.y << "," << p.thick << ";";
      }
    }
  } else if (TRasterImageP ri = image) {
    TRaster32P ras(ri->getRaster());
    double dx = 0, dy = 0;
    ri->getDpi(dx, dy);
    out << " raster " << ras->getLx() << "x" << ras->getLy() << " dpi " << dx << "," << dy;
    unsigned long long hash = 1469598103934665603ull;
    for (int y = 0; y < ras->getLy(); ++y)
      for (int x = 0; x < ras->getLx(); ++x) {
        const TPixelRGBM32 &p = ras->pixels(y)[x];
        for (unsigned v : {unsigned(p.r), unsigned(p.g), unsigned(p.b), unsigned(p.m)})
          hash = (hash ^ v) * 1099511628211ull;
      }
    out << " #" << hash;
  } else {
    out << " none";
  }
}

inline void dumpLevel(std::ostream &out, TXshLevel *level) {
  out << "level " << toUtf8String(level->getName()) << (level->isRaster() ? " raster" : " vector");
  if (TLevelP l = level->getLevel())
    for (const auto &entry : *l) {
      out << "\n  frame " << entry.first.expand();
      dumpImage(out, entry.second);
    }
  out << "\n";
}

inline void dumpSheet(std::ostream &out, TXsheet *sheet, int depth) {
  std::string indent(size_t(depth) * 2, ' ');
  out << indent << "sheet frames " << sheet->getFrameCount() << " columns "
      << sheet->getColumnCount() << "\n";
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    TXshColumn *column = sheet->getColumn(c);
    out << indent << "column " << c;
    if (!column) {
      out << " missing\n";
      continue;
    }
    out << " status " << column->getStatus();
    if (TXshLevelColumn *lc = column->getLevelColumn()) {
      out << " cells";
      for (int r = 0; r <= lc->getMaxFrame(); ++r) {
        const TXshCell &cell = lc->getCell(r);
        out << " " << (cell.getLevel() ? toUtf8String(cell.getLevel()->getName()) : "-") << ":"
            << cell.getFrameId().expand();
      }
      out << "\n";
    } else if (TXshSoundColumn *sc = column->getSoundColumn()) {
      out << " sound " << toUtf8String(sc->getName()) << " row " << sc->getFirstRow() << " volume "
          << sc->getVolume();
      TSoundTrackP track = sc->getSoundTrack();
      out << " samples " << (track ? track->getSampleCount() : 0);
      unsigned long long sum = 0;  // wraps
      for (int i = 0; track && i < track->getSampleCount(); ++i)
        sum = sum * 31 + (unsigned long long)(long long)track->getSample(i, 0);
      out << " #" << sum << "\n";
    } else if (TXshChildColumn *cc = column->getChildColumn()) {
      out << " child offset " << cc->getOffset() << "\n";
      dumpSheet(out, cc->getXsheet(), depth + 1);
    } else {
      out << " other\n";
    }
  }
  sheet->getPegbarTree()->forEach([&](TPegbarImp *pegbar) {
    std::map<int, PegbarKeyframe> keys;
    pegbar->getKeyframes(keys);
    out << indent << "pegbar " << pegbar->getId().getName() << " parent "
        << pegbar->getParent().getName() << " keys";
    for (const auto &k : keys) {
      out << " " << k.first << "[";
      for (double v : k.second.m_values) out << v << ",";
      out << k.second.m_easeIn << "," << k.second.m_easeOut << "]";
    }
    out << "\n";
  });
}

// A sheet's columns by kind, with the name of the level of each level
// column's first used cell and each child sheet's own columns, and the
// frame counts.
inline std::string layoutOf(TXsheet *sheet) {
  std::string out = "[" + std::to_string(sheet->getFrameCount()) + " frames:";
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    TXshColumn *column = sheet->getColumn(c);
    out += " ";
    int r0 = 0, r1 = -1;
    if (!column || column->isEmpty()) {
      out += "-";
    } else if (TXshChildColumn *child = column->getChildColumn()) {
      out += "child" + layoutOf(child->getXsheet());
    } else if (column->getLevelColumn() && column->getRange(r0, r1)) {
      out += toUtf8String(sheet->getCell(r0, c).getLevel()->getName());
    } else if (column->getSoundColumn()) {
      out += "sound";
    } else {
      out += "other";
    }
  }
  return out + "]";
}

// Everything a scene holds, as text.
inline std::string describe(TSceneModel &scene) {
  std::ostringstream out;
  out.precision(17);
  SceneProperties *p = scene.getProperties();
  int r0 = 0, r1 = 0;
  p->getPlayRange(r0, r1);
  out << "camera " << p->getCameraSize().lx << "x" << p->getCameraSize().ly << " fps "
      << p->getFps() << " range " << r0 << ".." << r1 << (p->getPlayRangeFlag() ? " on" : " off")
      << " guides";
  for (double d : p->getHGuides()) out << " h" << d;
  for (double d : p->getVGuides()) out << " v" << d;
  out << "\npalette " << scene.getPalette()->getStyleCount();
  for (int i = 0; i < scene.getPalette()->getStyleCount(); ++i) {
    TPixelRGBM32 c = scene.getPalette()->getStyle(i)->getMainColor();
    out << " " << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.m);
  }
  out << "\n";
  for (int i = 0; i < scene.getLevelSet()->getLevelCount(); ++i)
    dumpLevel(out, scene.getLevelSet()->getLevel(i));
  dumpSheet(out, scene.getParentXsheet(), 0);
  return out.str();
}

// The rows a sheet's columns fill, those of its child sheets counted again
// from their columns.
inline int recountedFrames(TXsheet *sheet) {
  int rows = 0;
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    TXshColumn *column = sheet->getColumn(c);
    if (!column || column->isEmpty()) continue;
    if (TXshChildColumn *child = column->getChildColumn())
      rows = std::max(rows, child->getOffset() + recountedFrames(child->getXsheet()));
    else
      rows = std::max(rows, column->getMaxFrame() + 1);
  }
  return rows;
}

// "" when every sheet's frame count is the rows its columns fill, else the
// first sheet's that is not ("sheet 0 counts 5 frames, its columns fill 4"),
// the root being sheet 0.
inline std::string staleFrameCount(TSceneModel &scene) {
  const std::vector<TXsheet *> sheets = sheetsOf(&scene);
  for (size_t i = 0; i < sheets.size(); ++i)
    if (sheets[i]->getFrameCount() != recountedFrames(sheets[i]))
      return "sheet " + std::to_string(i) + " counts " + std::to_string(sheets[i]->getFrameCount()) +
             " frames, its columns fill " + std::to_string(recountedFrames(sheets[i]));
  return "";
}

// "" when the root is as the layout rebuild makes it (a rebuild of it
// changes nothing) and every frame count is a recount, else what a later
// rebuild would change. The rebuild is made on the scene itself.
inline std::string leftForARebuild(TSceneModel &scene) {
  if (std::string stale = staleFrameCount(scene); !stale.empty()) return stale;
  const std::string before = describe(scene);
  scene.updateRootLayout();
  const std::string after = describe(scene);
  if (after == before) return "";
  size_t at = 0;
  while (at < before.size() && before[at] == after[at]) ++at;
  const size_t from = before.rfind('\n', at) == std::string::npos ? 0 : before.rfind('\n', at) + 1;
  return "a rebuild of the root changes \"" + before.substr(from, before.find('\n', at) - from) + "\" into \"" +
         after.substr(from, after.find('\n', at) - from) + "\"";
}

}  // namespace scenetest
