/*
 * Binds the tools' cursor ids to cursor files in a folder, with cursor 1 standing in for whatever
 * cannot be loaded.
 */
#include "toolcursors.h"

#include "tcursor.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tmessage.h"
#include "tsystem.h"

// The size is fixed: an entry removed without lowering it leaves an empty one at the end, which
// the loops below would still visit.
const CursorTableEntry CursorTable[25] = {
    {6, "pen.cur"},           {10, "fill.cur"},      {7, "bender.cur"},    {8, "cutter.cur"},
    {11, "move.cur"},         {9, "eraser.cur"},     {12, "flip_h.cur"},   {13, "flip_v.cur"},
    {14, "iron.cur"},         {15, "level_select.cur"}, {16, "magnet.cur"}, {17, "pan.cur"},
    {18, "picker.cur"},       {19, "pinch.cur"},     {20, "pump.cur"},     {21, "rot.cur"},
    {22, "rotate.cur"},       {23, "scale.cur"},     {24, "scale_h.cur"},  {25, "scale_v.cur"},
    {26, "stroke_select.cur"}, {27, "tape.cur"},     {28, "type_in.cur"},  {29, "type_out.cur"},
    {30, "zoom.cur"},
};

void defineToolCursor(unsigned id, const TFilePath &file) {
  try {
    TCursorFactory::defineCursor(id, file);
  } catch (const TException &e) {
    TMessage::error("E_LoadingCursors_%1", TMessage::ArgList(e.getMessage()));
    // Keeps the id defined after a failed load, so one bad file costs only its own cursor.
    TCursorFactory::defineCursorAs(id, 1);
  }
}

void loadToolCursors(const TFilePath &folder) {
  if (!TFileStatus(folder).isDirectory()) {
    // A missing folder is reported once, instead of once for each of the 25 files.
    for (const CursorTableEntry &entry : CursorTable) TCursorFactory::defineCursorAs(entry.id, 1);
    TMessage::error("E_FileNotFound_%1", TMessage::ArgList(folder));
    return;
  }
  for (const CursorTableEntry &entry : CursorTable) defineToolCursor(entry.id, folder + entry.fileName);
}

void loadToolCursors() { loadToolCursors(TSystem::getBinDir() + "cursors"); }
