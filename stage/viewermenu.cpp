/*
 * Lists the menu's entry names from the state passed in, and makes a column current when its
 * action runs.
 */
#include "viewermenu.h"

#include "tapplication.h"

namespace ViewerMenu {

std::vector<std::string> entries(bool levelMode, int pickedColumn, int currentColumn,
                                 bool onionSkinActive) {
  std::vector<std::string> names{"Reset view"};
  // Columns count from 0 but are named from 1, so column 1 reads "Select column 2".
  if (!levelMode && pickedColumn != -1 && pickedColumn != currentColumn &&
      pickedColumn == SelectableColumn)
    names.push_back("Select column " + std::to_string(pickedColumn + 1));
  names.push_back(onionSkinActive ? "DeactivateOnionSkin" : "ActivateOnionSkin");
  return names;
}

}  // namespace ViewerMenu

void SelectColumn::execute() { TApplication::instance()->setCurrentColumn(m_column); }
