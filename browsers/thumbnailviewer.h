#pragma once
// ThumbnailViewer: a vertically scrolling grid of thumbnails in fixed cells
// (icon, name, play button). It keeps one current item as its selection,
// plays it on its timer, makes missing icons one per 200 ms tick in list
// order (the files of the next items read ahead on worker threads), lets
// the user rename an item in place and drag it out. The directory browser,
// the current-scene and cast views and the export pane's lists derive from
// it. GUI thread only.
#include <functional>
#include <string>
#include <vector>

#include "tguicolor.h"
#include "tscrollview.h"
#include "tselection.h"
#include "ttextfield.h"

class Thumbnail;
class ThumbnailViewer;
class TXshColumn;
class TXshLevel;

class ThumbnailSelection final : public TSelection {
public:
  explicit ThumbnailSelection(ThumbnailViewer *viewer) : m_viewer(viewer) {}
  TSelection *clone() const override;
  void selectNone() override { m_index = -1; }
  bool assign(TSelection *other) override;
  TDataP copy() override { return TDataP(); }
  TDataP cut() override { return TDataP(); }
  TDataP deleteContent() override { return TDataP(); }
  TDataP paste(const TDataP &) override { return TDataP(); }
  void restoreContent(const TDataP &, bool) override {}

  int getIndex() const { return m_index; }
  void setIndex(int index) { m_index = index; }
  ThumbnailViewer *getViewer() const { return m_viewer; }
  // The viewer's thumbnail at the index, or null.
  Thumbnail *getThumbnail() const;

private:
  ThumbnailViewer *m_viewer;
  int m_index = -1;
};

// A test on a thumbnail.
class ThumbnailPredicate {
public:
  virtual ~ThumbnailPredicate() = default;
  virtual bool operator()(Thumbnail *t) const = 0;
};

// A LevelThumbnail of that level.
class MatchLevel final : public ThumbnailPredicate {
public:
  explicit MatchLevel(TXshLevel *level) : m_level(level) {}
  bool operator()(Thumbnail *t) const override;

private:
  TXshLevel *m_level;
};

// A SoundtrackThumbnail of that column.
class MatchSoundtrack final : public ThumbnailPredicate {
public:
  explicit MatchSoundtrack(TXshColumn *column) : m_column(column) {}
  bool operator()(Thumbnail *t) const override;

private:
  TXshColumn *m_column;
};

class ThumbnailViewer : public TScrollView, public TSelectionOwner {
public:
  // The in-place name editor: Enter or losing the focus commits.
  class NameField final : public TTextField {
  public:
    NameField(ThumbnailViewer *viewer);
    // Remembers the item, shows its name, all of it selected.
    void setThumbnail(Thumbnail *thumbnail);
    Thumbnail *getThumbnail() const { return m_thumbnail; }
    void keyDown(int key, unsigned long shift, const TPoint &pos) override;
    void onFocusChange(bool on) override;
    // Renames the item: on success the field closes; a refused name shows
    // "E_CanNotRename_%1_%2" and the field stays open. True when closed.
    bool commit();
    // Hides the field without renaming.
    void close();

  private:
    ThumbnailViewer *m_viewer;
    Thumbnail *m_thumbnail = nullptr;
    bool m_committing = false;
  };

  // Layout of a cell (rectangles relative to the cell's bottom-left
  // corner, both ends included).
  struct Layout {
    int cellWidth = 84, cellHeight = 90;
    int hGap = 10, vGap = 10;
    int leftMargin = 10, topMargin = 10;
    TRect playBox = TRect(75, 24, 84, 33);
    TRect iconRect = TRect(3, 24, 80, 83);
    TRect nameRect = TRect(4, 2, 78, 17);
  };

  static const TGuiColor SelectionColor;

  // Subclasses pass "thumbnailViewer".
  ThumbnailViewer(TWidget *parent, const std::string &name, SelectionCommandList *commands = nullptr);
  ~ThumbnailViewer() override;

  // TWidget
  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;
  void leftButtonDoubleClick(const TMouseEvent &event) override;
  void rightButtonUp(const TMouseEvent &event) override;
  void middleButtonDown(const TMouseEvent &) override {}
  void middleButtonDrag(const TMouseEvent &) override {}
  void middleButtonUp(const TMouseEvent &) override {}
  void configureNotify(const TDimension &size) override;
  void onTimer(int ms) override;
  // TSelectionOwner
  void onSelectionChanged() override { invalidate(); }
  bool restoreSelection(TSelection *) override { return false; }

  // What subclasses fill in.
  virtual void onOpenItem(int) {}
  virtual void openContextMenu(int, const TMouseEvent &) {}
  virtual void onCurrentChanged(int) {}
  // After a thumbnail took the name typed for it.
  virtual void onRenamed(Thumbnail *) {}
  virtual void onDragStart() {}
  virtual void onDragEnd() {}

  // Geometry (content coordinates).
  const Layout &getLayout() const { return m_layout; }
  TDimension getIconSize() const { return m_layout.iconRect.getSize(); }
  int getColumnCount() const;
  TPoint getCellOrigin(int index) const;
  TRect getCellRect(int index) const;
  // The cell at p; the count for the slot after the last cell; else -1.
  int findCell(const TPoint &p) const;
  void updateContentSize();
  // The label of a cell: the name shortened with '~' to fit the room
  // (the extension kept), by the given text measure.
  static std::wstring shortenLabel(const std::wstring &name, int room,
                                   const std::function<int(const std::wstring &)> &width);

  // The list (owned thumbnails).
  int getThumbnailCount() const { return int(m_thumbnails.size()); }
  Thumbnail *getThumbnail(int index) const { return m_thumbnails[size_t(index)]; }
  Thumbnail *getCurrentThumbnail() const;
  int getCurrentIndex() const { return m_selection.getIndex(); }
  // Before index when inside the list, else appended; nothing repainted.
  void insertThumbnail(Thumbnail *thumbnail, int index = -1);
  void removeThumbnail(int index);
  // Takes the thumbnail out without deleting it: the caller owns it now.
  Thumbnail *detachThumbnail(Thumbnail *thumbnail);
  void clearThumbnails();

  void setCurrent(int index);
  void startPlaying();
  void stopPlaying();
  bool isPlaying() const { return m_playing; }
  bool isTimerRunning() const { return m_timerRunning; }
  bool areIconsMissing() const { return m_iconsMissing; }
  ThumbnailSelection *getThumbnailSelection() { return &m_selection; }
  NameField *getNameField() const { return m_nameField; }

  // Loaders. The folder ones answer false when the folder could not be
  // read (said in a box).
  bool setFolder(const TFilePath &folder);
  bool scanFolder(const TFilePath &folder);
  void loadSceneCast();
  void reloadSceneCast();
  // Takes the first thumbnail passing the test out of the list (null).
  static Thumbnail *takeMatching(std::vector<Thumbnail *> &list, const ThumbnailPredicate &test);

  // One timer tick's icon work: makes the first missing icon (when its
  // file is not being read ahead any more) and reads ahead the next ones;
  // answers whether icons are still missing. For the timer and tests.
  bool makeNextIcon();
  // Icons made by this viewer (cast refreshes included), for tests.
  int getIconsMadeCount() const { return m_iconsMade; }

  std::vector<std::string> typeFilter;
  bool renameEnabled = true;
  bool isDragging = false;
  int dropIndex = -1;

protected:
  void drawCell(int index);
  // Paints the background where no cell lies (content coordinates).
  void fillGaps(const TRect &clip);
  // Makes the icon of the thumbnail, a broken icon when that fails.
  void makeIconSafely(Thumbnail *thumbnail);
  void restartTimer(int ms);
  void stopTimerNow();

  ThumbnailSelection m_selection;
  std::vector<Thumbnail *> m_thumbnails;
  Layout m_layout;

private:
  TPoint m_pressPoint;
  bool m_dragArmed = false, m_playing = false, m_iconsMissing = false, m_timerRunning = false;
  NameField *m_nameField;
  int m_iconsMade = 0;
};
