#pragma once
// The scene open in the program: the root exposure sheet with the stack of
// child sheets opened for editing, the scene palette, the properties, the
// levels, and the three slots of the fixed column layout the program works
// on (column 0 a background raster level, column 1 the main vector level,
// column 2 a soundtrack), which it rebuilds after every change of a slot.
// GUI thread only.
//
// The scene file ("kov") is a tagged text file with a data folder beside it
// named after it ("walk.kov" -> "walk_files") holding "icon.bmp" and the
// files of the levels and sound columns.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tfilepath.h"
#include "tgeometry.h"
#include "timage.h"
#include "tpixel.h"
#include "tsoundtrack.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "txshlevel.h"

class LevelSet;
class SceneProperties;
class TOfflineGL;
class TOStream;
class TSoundTrack;
class TVectorPalette;
class TXsheet;
class TXshColumn;
class TXshLevel;
class TXshSoundColumn;

class TSceneModel {
public:
  // An empty root sheet, default properties, an empty level set and the
  // default palette.
  TSceneModel();
  ~TSceneModel();
  TSceneModel(const TSceneModel &) = delete;
  TSceneModel &operator=(const TSceneModel &) = delete;

  // Back to a new empty scene (the listener stays).
  void clear();

  // Scene file. save writes the root sheet to `path` and its data folder;
  // everything is written under temporary names beside them first, so a
  // failed save (TException) leaves the previous scene file and data folder
  // as they were, and a killed one is completed by the next load or save.
  // Two saves of one scene at once: the second fails.
  void save(const TFilePath &path);
  // Reads a scene file into this scene (import: into the current sheet,
  // keeping the palette and properties, renaming levels to unique names).
  // Throws TException: "<path>: Can't open file", "Bad file format",
  // "expected end tag", "unexpected property tag: X", "X : unexpected tag",
  // "X : missing end tag", a level's "File not found", or "Loading error.".
  void loadData(const TFilePath &path, bool import);
  // Replaces the whole scene by the file's; on failure (TException) the
  // scene stays as it was.
  void load(const TFilePath &path);
  // Reads the file into a child column inserted at `column` of the current
  // sheet. On failure the child is closed again, a column made for it is
  // removed, and the exception passes on. The row is not used.
  void insertScene(int row, int column, const TFilePath &path);

  // Sheets.
  TXsheet *getXsheet() const;        // the current sheet
  TXsheet *getParentXsheet() const;  // the root sheet
  int getFrameCount() const;
  int getChildDepth() const;
  bool isOpenXsheet(TXsheet *sheet) const;
  // Makes the child sheet of the column (inserting a child column there
  // when it is missing or of another kind) the current sheet; returns the
  // column of the child. At the root a child column made for one of the
  // three fixed columns goes after the sheet's last column, and one made
  // past the end goes no further than column 3 or the end, so the fixed
  // layout holds and a load finds the columns where they were. Throws
  // TException for a negative column.
  int openChild(int column);
  // Back to the parent sheet; the column of the closed child, -1 when none
  // was open.
  int closeChild();

  TVectorPalette *getPalette() const;
  SceneProperties *getProperties() const;
  LevelSet *getLevelSet() const;
  TFilePath getPath() const;

  TXshLevel *getLevelByName(const std::wstring &name) const;
  // The last column of the current sheet that is present and not empty; -1.
  int getLastUsedColumn() const;
  bool isLevelUsed(TXshLevel *level) const;
  // The main colour of style 21 (style 4 when the palette is shorter);
  // opaque black without palette.
  TPixelRGBM32 getBackgroundColor() const;

  // Levels and layout slots.
  // A new level of the scene palette; at the root sheet it becomes the main
  // level when there is none yet.
  TXshLevel *createLevel();
  void removeLevel(TXshLevel *level);
  bool insertLevel(TXshLevel *level);
  TXshLevel *getBackgroundLevel() const;
  TXshLevel *getMainLevel() const;
  // At the root with no main level, the first level column showing a
  // vector level gives the slot that level, as updateLayout would; the
  // columns stay as they are.
  void adoptMainLevel();
  TSoundTrack *getSoundtrack() const;
  std::wstring getSoundtrackName() const;
  // A raster level goes into the background slot, any other into the main
  // slot; the cells of the level it replaces in the slot's column at the
  // root go (the user's other cells there stay); then the root's layout is
  // rebuilt, whichever sheet is open (an open child sheet stays as it is).
  // Row and column are not used.
  void setSpecialLevel(int row, int column, TXshLevel *level);
  // The level leaves the cast, its cells the root's slot column and the
  // slot; then the root's layout is rebuilt, whichever sheet is open (a
  // cell of it the user placed elsewhere keeps it in the cast).
  void removeSpecialLevel(TXshLevel *level);
  // Reads the sound file into a sound column of the current sheet; no other
  // column moves and no cell or level changes (the layout is not rebuilt,
  // only the frame counts follow). At the root it takes the soundtrack's
  // column, else column 2 when that is empty, else the next empty column
  // after it or the place after the last; in a child sheet column 2 when
  // that is empty, else the place after the last.
  // Row and column are not used. Throws TException.
  void setSoundtrack(int row, int column, const TFilePath &path);
  // Empties the root's column of the soundtrack (no column after it moves)
  // and rebuilds the root, whichever sheet is open.
  void removeSoundtrack();
  // A sheet of the scene with copies of its columns, as an undo record
  // keeps them: a level column's cells, a sound column's sound and place (a
  // later edit changes neither), a child column sharing its sheet.
  struct SheetColumns {
    TXsheetP sheet;
    std::vector<TXshColumnP> columns;
  };
  // Every sheet of the scene, the root first, open or not.
  std::vector<SheetColumns> copySheets() const;
  // The root's alone.
  SheetColumns copyRoot() const;
  // The slots, and which of the root's columns 0 and 1 hold cells the user
  // placed (a command of the sheet's cells changed them): a rebuild keeps a
  // placed column as it is, empty or not, and lays out only the others. A
  // slot given another level lays its column out again.
  struct Slots {
    TXshLevelP background, main;
    TSoundTrackP soundtrack;
    std::wstring soundtrackName;
    bool placed[2] = {false, false};
    bool operator==(const Slots &other) const;
    bool operator!=(const Slots &other) const { return !(*this == other); }
  };
  Slots getSlots() const;
  bool isPlaced(int column) const;
  void setPlaced(int column, bool placed);
  // Undoes or redoes a load: the slots and the columns of each given sheet
  // become copies of the given ones, each in its place with the place's
  // pegbar (null: an empty column), those after them go (the pegbars of
  // their places stay). The layout is not rebuilt, only the frame counts
  // follow.
  void putBackLayout(const Slots &slots, const std::vector<SheetColumns> &sheets);
  // Rebuilds columns 0 to 2 of the current sheet from the slots (filling
  // empty slots from their own columns first: the main slot from the vector
  // level of column 1 that came first into the cast, the background from a
  // raster level atop column 0; a scene read from the first cells of any
  // column). It drops no cell the user placed: column 0 or 1 is kept as it
  // is while placed (isPlaced), else rebuilt
  // while it shows nothing but its slot's level; one showing it among other
  // cells stays as it is, one not showing it goes after the last column, as
  // child columns from the fixed places do. The soundtrack takes column 2
  // when that holds no user's cells, else keeps its own place. Every other
  // column keeps its place, and the pegbars keep their animation. Ends with
  // updateCountsAndLevels; in an open child sheet, only that: the fixed
  // columns are the root's.
  void updateLayout();
  // The rebuild of updateLayout at the root, whichever sheet is open: for a
  // change to a slot level's drawings made from a child sheet.
  void updateRootLayout();
  // The level of the main or the background slot.
  bool isSlotLevel(const TXshLevel *level) const;
  // The frame counts follow the columns (the sound at the scene's frame
  // rate), the levels no sheet uses any more leave the set (not the edited
  // one, setEditedLevel) and those shown are in it (keepShownLevels); the
  // columns stay as they are.
  void updateCountsAndLevels();
  // Only the frame counts of the sheets, inner sheets first.
  void updateFrameCounts();
  // The levels the sheets show that the set let go of (cells put back by
  // an undo) come back to it.
  void keepShownLevels();
  // The level comes back to the set if it let go of it (under a name of its
  // own if another took its name).
  void keepLevel(TXshLevel *level);

  // Loading files into the layout. The row is never used; the column only
  // for a scene file.
  // By kind: a raster image or level becomes the background, a vector level
  // the main level, a sound file the soundtrack (each asking before it
  // replaces one, unless not to ask: a redo; in a child sheet the sound goes
  // in beside the soundtrack, asking first), a "kov" file a child sheet at
  // the column.
  void loadFile(int row, int column, const TFilePath &path, bool ask = true);
  // Throws TImageException "Can't read file" for a level without frames.
  void loadMainLevel(int row, int column, const TFilePath &path);
  // Returns without change for a file without reader or usable first frame.
  void loadBackgroundLevel(int row, int column, const TFilePath &path);
  void loadVectorizedLevel(int row, int column, const TFilePath &path);

  // Drawing: one row of the current sheet into an offscreen buffer, the
  // camera frame filling it from its bottom-left corner.
  void renderFrame(TOfflineGL *gl, int row);
  // Row 0 of the current sheet into that sheet's icon.
  void updateXsheetIcon();
  // The icon of every child sheet reachable from the root.
  void updateChildIcons();

  // Told after every rebuild of the layout (the current state moves to the
  // main column without a frame notification).
  void setLayoutListener(std::function<void()> listener);
  // The level edited where no cell shows it (level-frame mode), null when
  // none: the recount keeps it in the cast as it keeps the levels shown.
  void setEditedLevel(std::function<const TXshLevel *()> level);

  // Seams for the neighbours of the scene model. Each null restores the
  // default.
  // Draws a row of a sheet into the current offscreen context with a view
  // transform (stage to buffer pixels) and clip rectangle; the default
  // paints the row's stage without onion skins.
  using RowPainter = void (*)(TXsheet *sheet, int row, const TAffine &view, const TRect &clip);
  static void setRowPainter(RowPainter painter);
  // Raster to vector conversion (a vector image in the raster's pixel
  // coordinates, or none); the default gives none.
  using Vectorizer = TImageP (*)(const TImageP &image);
  static void setVectorizer(Vectorizer vectorizer);
  // The replace questions; the default asks through TMessage::question.
  using Question = int (*)(const std::string &key);
  static void setQuestion(Question question);
  // Notes for the user after a save that worked (old data that could not
  // be deleted); the default shows them through TMessage::info.
  using Notice = void (*)(const std::wstring &text);
  static void setNotice(Notice notice);

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
  std::function<void()> m_layoutListener;
  std::function<const TXshLevel *()> m_editedLevel;
  void readFile(const TFilePath &path, bool import);
  // The levels of the background and main slots ("slots"), for a load to
  // find them also where no cell shows them.
  void writeSlots(TOStream &os) const;
  // Places a sound column as setSoundtrack says and takes its soundtrack.
  void putSound(TXshColumn *sound);
};

// The root sheet and every sheet inside it, each once, outer sheets first.
std::vector<TXsheet *> sheetsOf(TSceneModel *scene);
// Every sound column of the root sheet and of the child sheets reachable
// from it, each sheet once.
void collectSoundColumns(std::vector<TXshSoundColumn *> &columns, TSceneModel *scene);
// The first of those whose id is `id`, null when none.
TXshSoundColumn *findSoundColumn(TSceneModel *scene, int id);
