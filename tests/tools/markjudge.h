#pragma once
// The judge of the scene's modified mark in the undo tests' sequences: the
// mark is cleared before each step; after a step that changed the scene a
// save writes, the mark is set, and after a step that only looks (a click
// on a row, a cell or the camera's header, a sub-sheet opened or closed, a
// command that found nothing to do) it is not. The clicks on strip frames
// that start a strip command are judged where they are made (Edits).
//
// Exempt, saved with the column but left unmarked by design, and so left
// out of the scene compared:
// - a column's eye toggle: it hides the column while the user draws, a way
//   of looking at the scene;
// - a column's lock toggle: it keeps the user's edits off the column, an
//   aid while working.
#include <fstream>
#include <iterator>
#include <string>

#include "stepjudge.h"
#include "testpaths.h"
#include "texception.h"
#include "tobserverregistry.h"
#include "tostream.h"
#include "undostate.h"

namespace undotest {

// The pegbars of the sheet and of its child sheets as the scene file keeps
// them (parent, center, movement type, motion path, channels and keys,
// cycle), each after its id.
inline void writePegbars(TOStream &os, TXsheet *sheet) {
  sheet->getPegbarTree()->forEach([&](TPegbarImp *pegbar) {
    os.openChild("pegbar");
    TPegbarId id = pegbar->getId();
    os << id << *static_cast<TPersist *>(pegbar);
    os.closeChild();
  });
  for (int c = 0; c < sheet->getColumnCount(); ++c)
    if (TXshColumn *column = sheet->getColumn(c); column && column->getChildColumn())
      if (TXsheet *child = column->getChildColumn()->getXsheet()) writePegbars(os, child);
}

// What a save writes of the scene: the cast's drawings, the palette and
// every sheet's cells and keys (as stateOf tells them), and the pegbars'
// text in the scene file. The columns' statuses are left out.
inline std::string savedScene() {
  static const std::string folder = kovtest::makeTempDir("markjudge");
  TSceneModel &scene = TApplication::instance()->getScene();
  std::string text;
  try {
    TOStream os(TFilePath(folder + "/pegbars.txt"));
    os.openChild("pegbars");
    writePegbars(os, scene.getParentXsheet());
    os.closeChild();
    os.close();
    std::ifstream in(folder + "/pegbars.txt");
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const TException &e) {
    ADD_FAILURE() << "the pegbars were not written: " << narrow(e.getMessage());
  }
  return stateOf(scene, nullptr, {}, false) + "\n" + text;
}

// A step of the sequences that only looks, by its name. One that wrote the
// text tool's pending text edited.
inline bool isLook(const std::string &step) {
  if (step.find(pendingTextSet) != std::string::npos) return false;
  static const char *const looks[] = {". row ",         ". empty row ", ". cell ", ". open sub-sheet of column ",
                                      ". close sub-sheet", ". camera header", "(nothing)"};
  for (const char *look : looks)
    if (step.find(look) != std::string::npos) return true;
  return false;
}

class MarkJudge {
public:
  MarkJudge() : m_saved(savedScene()) {}

  // Before a step: the mark cleared, as a save leaves it.
  void before() { TObserverRegistry::instance()->setSceneModified(false); }

  // After the step named `step`: "" when the mark is as it should be.
  std::string after(const std::string &step) {
    const bool marked = TObserverRegistry::instance()->isSceneModified();
    std::string now = savedScene();
    std::string wrong;
    if (now != m_saved && !marked)
      wrong = "the step changed the scene a save writes but left it unmarked: " + firstDifference(m_saved, now);
    else if (isLook(step) && marked)
      wrong = "the step only looks but marked the scene changed";
    m_saved = std::move(now);
    return wrong;
  }

private:
  std::string m_saved;
};

}  // namespace undotest
