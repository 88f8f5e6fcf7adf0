#pragma once
// The commands "MI_OpenChild" (edit the child sheet of the current column,
// making a child column first when the column is not one; see
// TSceneModel::openChild for where it goes) and
// "MI_CloseChild" (back to the parent sheet), both undoable. They are bound
// while static objects are built.

// Refreshes the editing state after the current sheet changed: the current
// column, the current image, a TGlobalChange(false) and no current
// selection.
void refreshCurrentSheet(int column);

// What "MI_OpenChild" does, for the given column (a column header's menu
// opens the child of its own column).
void openChildSheet(int column);
