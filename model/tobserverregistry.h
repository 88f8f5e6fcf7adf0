#pragma once
// The change notification registry: one observer list per change kind.
//
// A view derives from TChangeObserver and from one TChangeObserverT<X> per
// change kind X it follows, then calls TObserverRegistry::attach(this) once
// and detach(this) before it is destroyed. Whoever changes the scene or the
// current position builds a change record and calls notify right after the
// edit. Everything runs on the GUI thread.
//
// Sending TLevelChange, TColumnHeadChange, TKeyFrameChange, TDrawingChange,
// TXsheetChange or TPaletteChange marks the scene modified; notifyLook sends
// the first four where only the current position moved, without the mark.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "tgeometry.h"

// The whole scene must be redisplayed: true when the scene was replaced
// (new, load, reset), false for a refresh of everything.
struct TGlobalChange {
  bool m_sceneChanged;
  explicit TGlobalChange(bool sceneChanged) : m_sceneChanged(sceneChanged) {}
};
// The scene's path or name changed.
struct TSceneNameChange {};
// The picture of the stage must be redrawn; a rectangle of four zeros means
// the whole stage (world units, y up).
struct TStageChange {
  TRectD m_rect;
  TStageChange() : m_rect(0, 0, 0, 0) {}
  explicit TStageChange(const TRectD &rect) : m_rect(rect) {}
  bool isWholeStage() const {
    return m_rect.x0 == 0 && m_rect.y0 == 0 && m_rect.x1 == 0 && m_rect.y1 == 0;
  }
};
// Column headers changed; -2 means every column.
struct TColumnHeadChange {
  int m_column;
  explicit TColumnHeadChange(int column = -2) : m_column(column) {}
};
// The drawing of a level frame was edited.
struct TDrawingChange {};
// The current level, or the frames of a level, changed.
struct TLevelChange {};
// Cells of the exposure sheet changed.
struct TXsheetChange {};
// The current row changed; -1 when only the playing state changed.
struct TFrameChange {
  int m_row;
  int m_unused1 = 0, m_unused2 = 0;
  explicit TFrameChange(int row) : m_row(row) {}
};
// The current pegbar or the edit mode changed.
struct TStageObjectChange {};
// The list of pattern stroke styles changed.
struct TPatternStrokeStylesChange {};
// Pegbar keyframes changed.
struct TKeyFrameChange {};
// The current style index changed, or a style changed.
struct TColorStyleChange {
  int m_styleIndex;
  explicit TColorStyleChange(int styleIndex) : m_styleIndex(styleIndex) {}
};
// The palette changed.
struct TPaletteChange {};
// The current tool changed.
struct TToolChange {};
// The levels of the scene (its cast) changed.
struct TCastChange {};

// Polymorphic base of every observer. It neither attaches nor detaches
// itself. Each observer gets a serial number that is never reused, so the
// registry can tell a new observer from a destroyed one at the same address.
class TChangeObserver {
public:
  TChangeObserver();
  TChangeObserver(const TChangeObserver &);
  TChangeObserver &operator=(const TChangeObserver &) { return *this; }
  virtual ~TChangeObserver();

  std::uint64_t getObserverSerial() const { return m_serial; }

private:
  std::uint64_t m_serial;
};

// The interface of one change kind.
template <class X>
class TChangeObserverT {
public:
  virtual void onChange(const X &change) = 0;

protected:
  ~TChangeObserverT() = default;
};

// Base of one list.
class TObserverList {
public:
  virtual ~TObserverList() = default;
  virtual void attach(TChangeObserver *observer) = 0;
  virtual void detach(TChangeObserver *observer) = 0;
  virtual int count(const TChangeObserver *observer) const = 0;
};

// The list of kind X, in attach order. It does not own its observers.
template <class X>
class TObserverListT final : public TObserverList {
public:
  void attach(TChangeObserver *observer) override {
    if (auto *typed = dynamic_cast<TChangeObserverT<X> *>(observer))
      m_observers.push_back({observer, typed});
  }
  void detach(TChangeObserver *observer) override {
    std::erase_if(m_observers, [observer](const Entry &e) { return e.base == observer; });
  }
  int count(const TChangeObserver *observer) const override {
    return int(std::count_if(m_observers.begin(), m_observers.end(),
                             [observer](const Entry &e) { return e.base == observer; }));
  }
  // Calls every observer in attach order. A handler may attach or detach
  // observers: those detached during the walk are not called any more, those
  // attached during the walk are called from the next notification on.
  void notify(const X &change) {
    std::vector<Entry> snapshot = m_observers;
    for (const Entry &e : snapshot)
      if (contains(e)) e.typed->onChange(change);
  }
  int getObserverCount() const { return int(m_observers.size()); }

  struct Entry {
    TChangeObserver *base;
    TChangeObserverT<X> *typed;
  };
  const std::vector<Entry> &getObservers() const { return m_observers; }

private:
  bool contains(const Entry &e) const {
    for (const Entry &o : m_observers)
      if (o.base == e.base) return true;
    return false;
  }
  std::vector<Entry> m_observers;
};

// The process-wide registry; made on first use, destroyed at exit.
class TObserverRegistry {
public:
  static TObserverRegistry *instance();

  // Offers the observer to every list (no duplicate test: an observer
  // attached twice is called twice). A global observer not yet told about
  // the open scene gets TGlobalChange(true) before attach returns.
  void attach(TChangeObserver *observer);
  // Removes every occurrence from every list. Detaching an observer that
  // was never attached changes nothing.
  void detach(TChangeObserver *observer);
  // The entries of the observer over every list: how often a change of
  // each kind it follows reaches it, summed (0 once detached).
  int getAttachmentCount(const TChangeObserver *observer) const;

  void notify(const TSceneNameChange &c) { m_sceneName.notify(c); }
  void notify(const TStageChange &c) { m_stage.notify(c); }
  void notify(const TColumnHeadChange &c) { m_columnHead.notify(c); setSceneModified(true); }
  void notify(const TDrawingChange &c) { m_drawing.notify(c); setSceneModified(true); }
  void notify(const TLevelChange &c) { m_level.notify(c); setSceneModified(true); }
  void notify(const TXsheetChange &c) { m_xsheet.notify(c); setSceneModified(true); }
  void notify(const TFrameChange &c) { m_frame.notify(c); }
  void notify(const TStageObjectChange &c) { m_stageObject.notify(c); }
  void notify(const TPatternStrokeStylesChange &c) { m_patternStrokeStyles.notify(c); }
  void notify(const TKeyFrameChange &c) { m_keyFrame.notify(c); setSceneModified(true); }
  void notify(const TColorStyleChange &c) { m_colorStyle.notify(c); }
  void notify(const TPaletteChange &c) { m_palette.notify(c); setSceneModified(true); }
  void notify(const TToolChange &c) { m_tool.notify(c); }
  void notify(const TCastChange &c) { m_cast.notify(c); }
  void notify(const TGlobalChange &c) { notifyGlobal(c); }

  // The views follow where the user looks (the current cell, level, pegbar
  // or mode moved, an edit already marked is committed): the observers are
  // told, the scene's modified mark stays as it was.
  void notifyLook(const TColumnHeadChange &c) { m_columnHead.notify(c); }
  void notifyLook(const TDrawingChange &c) { m_drawing.notify(c); }
  void notifyLook(const TLevelChange &c) { m_level.notify(c); }
  void notifyLook(const TKeyFrameChange &c) { m_keyFrame.notify(c); }

  // Calls every global observer; a change of true then makes the told set
  // the global observers attached now.
  void notifyGlobal(const TGlobalChange &change);

  bool isSceneModified() const { return m_sceneModified; }
  void setSceneModified(bool modified) { m_sceneModified = modified; }

  TObserverRegistry(const TObserverRegistry &) = delete;
  TObserverRegistry &operator=(const TObserverRegistry &) = delete;

private:
  TObserverRegistry();

  std::vector<TObserverList *> m_lists;  // the order in which attach offers
  TObserverListT<TGlobalChange> m_global;
  TObserverListT<TSceneNameChange> m_sceneName;
  TObserverListT<TStageChange> m_stage;
  TObserverListT<TColumnHeadChange> m_columnHead;
  TObserverListT<TDrawingChange> m_drawing;
  TObserverListT<TLevelChange> m_level;
  TObserverListT<TXsheetChange> m_xsheet;
  TObserverListT<TFrameChange> m_frame;
  TObserverListT<TStageObjectChange> m_stageObject;
  TObserverListT<TPatternStrokeStylesChange> m_patternStrokeStyles;
  TObserverListT<TKeyFrameChange> m_keyFrame;
  TObserverListT<TColorStyleChange> m_colorStyle;
  TObserverListT<TPaletteChange> m_palette;
  TObserverListT<TToolChange> m_tool;
  TObserverListT<TCastChange> m_cast;
  bool m_sceneModified = false;
  std::set<std::uint64_t> m_told;  // serials of the global observers told
};
