#pragma once
// The commands "MI_OpenChild" (edit the child sheet of the current column,
// making the column a child column first when it is not one) and
// "MI_CloseChild" (back to the parent sheet), both undoable. They are bound
// while static objects are built.

// Refreshes the editing state after the current sheet changed: the current
// column, the current image, a TGlobalChange(false) and no current
// selection.
void refreshCurrentSheet(int column);
