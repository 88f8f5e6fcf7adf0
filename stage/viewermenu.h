#pragma once
// The level viewer's context menu: which entries it offers, and the action
// that selects the column drawn under the pointer.
#include <string>
#include <vector>

#include "tcommandsource.h"

namespace ViewerMenu {

// The column the current-state object selects whatever it is asked: a
// "Select column" entry for any other would do nothing.
constexpr int SelectableColumn = 1;

// The entry names in order: "Reset view", "Select column <picked + 1>"
// (not in level editing, only for a picked column other than the current
// one that selecting can reach), then "DeactivateOnionSkin" when the onion
// skin is on, else "ActivateOnionSkin".
std::vector<std::string> entries(bool levelMode, int pickedColumn, int currentColumn,
                                 bool onionSkinActive);

}  // namespace ViewerMenu

// Makes a column current.
class SelectColumn final : public TGenericCommandAction {
public:
  explicit SelectColumn(int column) : m_column(column) {}
  void execute() override;
  TGenericCommandAction *clone() const override { return new SelectColumn(m_column); }
  int getColumn() const { return m_column; }

private:
  int m_column;
};
