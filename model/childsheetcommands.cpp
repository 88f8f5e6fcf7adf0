#include "childsheetcommands.h"

#include <algorithm>
#include <vector>

#include "levelset.h"
#include "tapplication.h"
#include "tguicommand.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "tselection.h"
#include "tundo.h"
#include "txshchildcolumn.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "txshlevel.h"

void refreshCurrentSheet(int column) {
  TApplication *app = TApplication::instance();
  app->setCurrentColumn(column + 1);
  app->setCurrentColumn(column);
  app->updateCurrentImage();
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
  TSelection::makeCurrent(nullptr);
}

namespace {

TSceneModel &scene() { return TApplication::instance()->getScene(); }

class OpenChildUndo final : public TUndo {
public:
  // columnCount: the sheet's column count before the child was opened.
  OpenChildUndo(bool columnMade, int column, int columnCount)
      : m_columnMade(columnMade), m_column(column), m_columnCount(columnCount) {}
  int getSize() const override { return int(sizeof(*this)); }
  void undo() const override {
    scene().closeChild();
    if (m_columnMade) {
      TXsheet *sheet = scene().getXsheet();
      // The column is kept for the redo, with what was made in its sheet
      // since: the records after this one redo into it.
      m_made = TXshColumnP(sheet->getColumn(m_column));
      sheet->removeColumn(m_column);
      // Opening past the last column filled the gap with empty columns.
      sheet->trimEmptyColumns(m_columnCount);
      // Levels that only the child used leave the cast with it; the cast
      // keeps the others, used or not, as the opening left them.
      std::vector<TXshLevel *> used, stillUsed;
      if (TXshChildColumn *child = m_made ? m_made->getChildColumn() : nullptr)
        child->getXsheet()->getUsedLevels(used);
      scene().getParentXsheet()->getUsedLevels(stillUsed);
      LevelSet *levels = scene().getLevelSet();
      m_levels.clear();
      for (TXshLevel *level : used)
        if (levels->getLevelByName(level->getName()) == level &&
            std::find(stillUsed.begin(), stillUsed.end(), level) == stillUsed.end()) {
          m_levels.push_back(TXshLevelP(level));
          levels->removeLevel(level);
        }
      scene().updateFrameCounts();
    }
    refreshCurrentSheet(m_column);
  }
  void redo() const override {
    if (m_made) {
      // A level whose name another took meanwhile (one kept for a redo)
      // comes back under a name of its own until its name is free.
      for (const TXshLevelP &level : m_levels) scene().getLevelSet()->insertYieldingName(level.getPointer());
      scene().getXsheet()->insertChildColumn(m_column, m_made->getChildColumn());
      m_made = TXshColumnP();
      m_levels.clear();
    }
    scene().openChild(m_column);
    refreshCurrentSheet(0);
  }

private:
  bool m_columnMade;
  int m_column, m_columnCount;
  mutable TXshColumnP m_made;  // the column removed by the undo
  mutable std::vector<TXshLevelP> m_levels;  // the levels that left the cast with it
};

class CloseChildUndo final : public TUndo {
public:
  explicit CloseChildUndo(const std::vector<int> &columns) : m_columns(columns) {}
  int getSize() const override { return int(sizeof(*this)); }
  void undo() const override {
    for (auto it = m_columns.rbegin(); it != m_columns.rend(); ++it) scene().openChild(*it);
    refreshCurrentSheet(0);
  }
  void redo() const override {
    for (size_t i = 0; i < m_columns.size(); ++i) scene().closeChild();
    refreshCurrentSheet(m_columns.back());
  }

private:
  std::vector<int> m_columns;
};

class OpenChildCommand final : public TGuiCommandExecutor {
public:
  OpenChildCommand() : TGuiCommandExecutor("MI_OpenChild") {}
  void execute() override { openChildSheet(TApplication::instance()->getCurrentColumn()); }
};

class CloseChildCommand final : public TGuiCommandExecutor {
public:
  CloseChildCommand() : TGuiCommandExecutor("MI_CloseChild") {}
  void execute() override {
    if (scene().getChildDepth() == 0) return;
    int column = scene().closeChild();
    TUndoManager::manager()->add(new CloseChildUndo({column}));
    refreshCurrentSheet(column);
  }
};

OpenChildCommand openChildCommand;
CloseChildCommand closeChildCommand;

}  // namespace

void openChildSheet(int column) {
  // The camera pegbar makes the current column -1: there is no column.
  if (column < 0) return;
  TXshColumn *existing = scene().getXsheet()->getColumn(column);
  bool made = !(existing && existing->getChildColumn());
  int columnCount = scene().getXsheet()->getColumnCount();
  column = scene().openChild(column);
  TUndoManager::manager()->add(new OpenChildUndo(made, column, columnCount));
  refreshCurrentSheet(0);
  // Opening a sheet is looking at it; making its column changes the scene.
  if (made) TObserverRegistry::instance()->setSceneModified(true);
}
