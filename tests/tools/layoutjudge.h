#pragma once
// The judge of the layout a step, an undo or a redo leaves, over every
// sheet whichever is open: each sheet's frame count is the one a recount
// makes, and a rebuild of the root's layout changes no cell, key or
// drawing: nothing is left for a later command to do. Both are taken on a
// copy of the scene, which shares nothing they change: the scene being
// edited stays as it is.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "levelset.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "tpegbar.h"
#include "tpegbarimp.h"
#include "tpegbartree.h"
#include "tscenemodel.h"
#include "tsoundtrack.h"
#include "txshchildcolumn.h"
#include "txshlevelcolumn.h"
#include "txshsoundcolumn.h"
#include "undostate.h"

namespace undotest {

// A scene copied: its levels are copies holding the same drawings (a
// rebuild adds frames to the main level and renames levels it takes into
// the cast), its sheets hold copies of the columns whose cells show those
// levels, child sheets copied too (the counts walk them), with the root's
// pegbars and keys, the slots and the frame rate.
class SceneCopy {
public:
  explicit SceneCopy(TSceneModel &scene) {
    m_copy.getProperties()->setFps(scene.getProperties()->getFps());
    LevelSet *cast = scene.getLevelSet();
    for (int i = 0; i < cast->getLevelCount(); ++i) m_copy.getLevelSet()->insertLevel(levelOf(cast->getLevel(i)));
    TXsheet *root = scene.getParentXsheet(), *copy = m_copy.getParentXsheet();
    m_sheets.push_back({root, copy, "root"});
    copyColumns(root, copy, "root");
    TPegbarTree *tree = copy->getPegbarTree();
    tree->clear();
    root->getPegbarTree()->forEach([&](TPegbarImp *pegbar) {
      TPegbarParams *params = pegbar->getParams();
      tree->getPegbarAlone(pegbar->getId())->setParams(params);
      deletePegbarParams(params);
    });
    root->getPegbarTree()->forEach(
        [&](TPegbarImp *pegbar) { tree->getPegbarAlone(pegbar->getId())->setParent(pegbar->getParent()); });
    // The slots, and every sheet's count as the model counts it.
    TSoundTrack *soundtrack = scene.getSoundtrack();
    if (soundtrack && !m_sounds.count(soundtrack)) {
      TXshSoundColumn alone;
      alone.setFrameRate(scene.getProperties()->getFps());
      alone.setSoundTrack(0, TSoundTrackP(soundtrack), 1);
      soundOf(alone);
    }
    TSceneModel::Slots slots = scene.getSlots();
    slots.background = levelOf(slots.background.getPointer());
    slots.main = levelOf(slots.main.getPointer());
    slots.soundtrack = soundtrack ? m_sounds[soundtrack] : TSoundTrackP();
    m_copy.putBackLayout(slots, {});
  }

  TSceneModel &scene() { return m_copy; }
  // The copies of levels of the scene.
  std::set<TXshLevel *> copiesOf(const std::set<TXshLevel *> &levels) {
    std::set<TXshLevel *> copies;
    for (TXshLevel *level : levels) copies.insert(levelOf(level));
    return copies;
  }
  // Each sheet of the scene with its copy and its name, the root first.
  struct Sheet {
    TXsheet *sheet, *copy;
    std::string name;
  };
  const std::vector<Sheet> &sheets() const { return m_sheets; }

private:
  TXshLevel *levelOf(TXshLevel *level) {
    if (!level) return nullptr;
    TXshLevelP &copy = m_levels[level];
    if (!copy) {
      TLevelP frames(new TLevel());
      if (TLevelP source = level->getLevel()) {
        frames->setPalette(source->getPalette());
        for (const auto &[fid, image] : *source) frames->setFrame(fid, image);
      }
      copy = TXshLevelP(new TXshLevel(level->getName(), level->getLevel() ? frames : TLevelP()));
      copy->setRaster(level->isRaster());
      copy->setPath(level->getPath());
    }
    return copy.getPointer();
  }

  void copyColumns(TXsheet *from, TXsheet *to, const std::string &name) {
    for (int c = 0; c < from->getColumnCount(); ++c) {
      TXshColumn *column = from->getColumn(c), *copy = nullptr;
      if (!column) {
        copy = new TXshLevelColumn();
      } else if (TXshLevelColumn *cells = column->getLevelColumn()) {
        auto *copied = new TXshLevelColumn();
        for (int r = 0, last = cells->getMaxFrame(); r <= last; ++r) {
          const TXshCell &cell = cells->getCell(r);
          if (!cell.isEmpty()) copied->setCell(r, TXshCell(TXshLevelP(levelOf(cell.getLevel())), cell.getFrameId()));
        }
        copy = copied;
      } else if (TXshSoundColumn *sound = column->getSoundColumn()) {
        auto *copied = new TXshSoundColumn();
        copied->setFrameRate(sound->getFrameRate());
        copied->setSoundTrack(sound->getFirstRow(), soundOf(*sound), sound->getVolume());
        copy = copied;
      } else if (TXshChildColumn *child = column->getChildColumn()) {
        // A sheet shown by two child columns is copied once.
        auto known = m_children.find(child->getXsheet());
        TXshChildColumn *copied =
            known != m_children.end() ? known->second->clone()->getChildColumn() : new TXshChildColumn();
        copied->setOffset(child->getOffset());
        if (known == m_children.end() && child->getXsheet()) {
          m_children[child->getXsheet()] = copied;
          const std::string childName = name + "." + std::to_string(c);
          m_sheets.push_back({child->getXsheet(), copied->getXsheet(), childName});
          copyColumns(child->getXsheet(), copied->getXsheet(), childName);
        }
        copy = copied;
      } else {
        copy = new TXshLevelColumn();
      }
      copy->setName(column ? column->getName() : std::wstring());
      copy->setStatus(column ? column->getStatus() : 0);
      to->insertColumn(c, copy);
    }
  }

  // The sound of a column as a silent track of one sample a row: at any
  // frame rate it covers the rows the column covers at its own, and a
  // column takes it without working out a waveform. One a track.
  TSoundTrackP soundOf(const TXshSoundColumn &sound) {
    TSoundTrackP track = sound.getSoundTrack();
    if (!track) return track;
    TSoundTrackP &copy = m_sounds[track.getPointer()];
    if (!copy) copy = TSoundTrack::create(TSoundTrackFormat(1, 16, 1, true), sound.getRowCount());
    return copy;
  }

  TSceneModel m_copy;
  std::map<TXshLevel *, TXshLevelP> m_levels;
  std::map<TSoundTrack *, TSoundTrackP> m_sounds;
  std::map<TXsheet *, TXshChildColumn *> m_children;
  std::vector<Sheet> m_sheets;
};

// The scene as a rebuild may change it: the levels of the cast that some
// sheet shows, each with its frame ids and drawings (by address: a rebuild
// draws nothing, it only adds empty drawings), and every sheet's columns and
// keys. The levels no sheet shows are left out: they leave the cast at the
// next rebuild by design; so are the levels `left`, with their cells.
inline std::string layoutOf(TSceneModel &scene, const std::set<TXshLevel *> &left) {
  std::vector<TXshLevel *> used;
  scene.getParentXsheet()->getUsedLevels(used);
  const std::set<TXshLevel *> shown(used.begin(), used.end());
  std::string out = "levels";
  LevelSet *cast = scene.getLevelSet();
  for (int i = 0; i < cast->getLevelCount(); ++i) {
    TXshLevel *level = cast->getLevel(i);
    if (!shown.count(level) || left.count(level)) continue;
    out += "|" + narrow(level->getName()) + ":";
    if (TLevelP frames = level->getLevel())
      for (const auto &[fid, image] : *frames) {
        char address[32];
        std::snprintf(address, sizeof address, "%p", static_cast<void *>(image.getPointer()));
        out += " " + std::to_string(fid.getNumber()) + std::string(fid.getLetter() ? 1 : 0, fid.getLetter()) + "=" +
               address;
      }
  }
  addSheetState(out, scene.getParentXsheet(), "root", nullptr, left);
  return out;
}

// What a layout leaves for later: `count`, the first sheet whose frame
// count is not the one a recount makes; `rebuild`, what a rebuild of the
// root's layout changes. The levels of one empty drawing but those of
// `cast` are left out of the second, with their cells: an undo keeps such a
// level, the first drawing of a step it took back, for the step's redo, by
// design (see differenceFrom), and a rebuild may show it where its step
// made it. Without `rebuilt`, the counts alone.
struct LayoutLeft {
  std::string count, rebuild;
};
inline LayoutLeft layoutLeft(bool rebuilt = true, const std::set<TXshLevel *> *cast = nullptr) {
  LayoutLeft left;
  SceneCopy copy(TApplication::instance()->getScene());
  const int fps = TApplication::instance()->getScene().getProperties()->getFps();
  for (const SceneCopy::Sheet &sheet : copy.sheets()) {
    for (int c = 0; c < sheet.sheet->getColumnCount() && left.count.empty(); ++c) {
      TXshColumn *column = sheet.sheet->getColumn(c);
      TXshSoundColumn *sound = column ? column->getSoundColumn() : nullptr;
      if (sound && sound->getFrameRate() != fps)
        left.count = "sound column " + std::to_string(c + 1) + " of sheet " + sheet.name + " counts its rows at " +
                     std::to_string(sound->getFrameRate()) + " fps, the scene plays " + std::to_string(fps);
    }
    if (left.count.empty() && sheet.sheet->getFrameCount() != sheet.copy->getFrameCount())
      left.count = "the frame count of sheet " + sheet.name + " is " + std::to_string(sheet.sheet->getFrameCount()) +
                   ", a recount makes " + std::to_string(sheet.copy->getFrameCount());
  }
  if (!rebuilt) return left;
  const std::set<TXshLevel *> kept = copy.copiesOf(cast ? keptLevels(*cast) : std::set<TXshLevel *>());
  const std::string before = layoutOf(copy.scene(), kept);
  copy.scene().updateRootLayout();
  const std::string after = layoutOf(copy.scene(), kept);
  if (after != before) left.rebuild = "a rebuild of the root's layout changes it: " + firstDifference(before, after);
  return left;
}

// All a layout's judgement depends on, by address: the slots, the frame
// rate, the cast in its order with each level's frames, and every sheet's
// frame count and columns (each cell's level and frame, each sound's track,
// rows and rate, each child column's sheet) with the keys of its pegbars.
// A layout whose inputs are those of one judged before is judged alike.
inline std::string layoutInputs() {
  TSceneModel &scene = TApplication::instance()->getScene();
  std::string out;
  char text[64];
  auto add = [&](const void *address) {
    std::snprintf(text, sizeof text, " %p", address);
    out += text;
  };
  add(scene.getBackgroundLevel());
  add(scene.getMainLevel());
  add(scene.getSoundtrack());
  out += narrow(scene.getSoundtrackName()) + " " + std::to_string(scene.getProperties()->getFps()) + " placed " +
         std::to_string(scene.isPlaced(0)) + std::to_string(scene.isPlaced(1)) + "\ncast";
  LevelSet *cast = scene.getLevelSet();
  for (int i = 0; i < cast->getLevelCount(); ++i) {
    TXshLevel *level = cast->getLevel(i);
    out += "|" + narrow(level->getName());
    add(level);
    if (TLevelP frames = level->getLevel())
      for (const auto &[fid, image] : *frames) {
        out += " " + std::to_string(fid.getNumber()) + std::string(fid.getLetter() ? 1 : 0, fid.getLetter());
        add(image.getPointer());
      }
  }
  for (TXsheet *sheet : sheetsOf(&scene)) {
    out += "\nsheet";
    add(sheet);
    out += " " + std::to_string(sheet->getFrameCount()) + " keys" + keysOf(sheet, TPegbarId::CameraId);
    sheet->getPegbarTree()->forEach([&](TPegbarImp *pegbar) {
      if (pegbar->getId().isColumn()) out += "|" + keysOf(sheet, pegbar->getId());
    });
    for (int c = 0; c < sheet->getColumnCount(); ++c) {
      TXshColumn *column = sheet->getColumn(c);
      out += "\n" + std::to_string(column ? column->getStatus() : -1);
      if (!column) continue;
      if (TXshChildColumn *child = column->getChildColumn()) {
        add(child->getXsheet());
        out += " at " + std::to_string(child->getOffset());
      } else if (TXshSoundColumn *sound = column->getSoundColumn()) {
        add(sound->getSoundTrack().getPointer());
        out += " " + std::to_string(sound->getFirstRow()) + "+" + std::to_string(sound->getRowCount()) + " at " +
               std::to_string(sound->getFrameRate());
      } else if (TXshLevelColumn *cells = column->getLevelColumn()) {
        for (int r = 0, last = cells->getMaxFrame(); r <= last; ++r) {
          const TXshCell &cell = cells->getCell(r);
          add(cell.getLevel());
          out += std::to_string(cell.getFrameId().getNumber());
        }
      }
    }
  }
  return out;
}

}  // namespace undotest
