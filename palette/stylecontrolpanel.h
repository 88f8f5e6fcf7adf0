#pragma once
// TStyleControlPanel: the pane "P_StyleControl". The toolkit's style editor
// on the current style of the scene palette. The editor writes each change
// straight into the palette; MyStyleControl makes one undo step of each
// finished edit, re-renders the icons and tells the viewers at most every
// 100 milliseconds while a value keeps changing. No title bar. GUI thread
// only.
#include <memory>

#include "tframe.h"
#include "tobserverregistry.h"
#include "tstylecontrol.h"
#include "tundo.h"

class TColorStyle;

class MyStyleControl final : public TStyleControl {
public:
  explicit MyStyleControl(TWidget *parent);
  ~MyStyleControl() override;

  // Every change starts the 100 ms timer (unless it runs); a finished one
  // (changing false) adds an undo step back to the last saved style,
  // re-renders the icons and column heads and marks the scene modified.
  void onChangeStyleParam(bool changing) override;
  // Sends TPaletteChange and marks the scene modified.
  void onTimer(int ms) override;

  // Shows the style of that id of the palette and saves a copy of it as
  // the style the next finished edit is undone to.
  void showStyle(TVectorPalette *palette, int styleId);
  const TColorStyle *getLastSavedStyle() const { return m_lastSaved.get(); }
  bool isTimerRunning() const { return m_timerRunning; }

private:
  std::unique_ptr<TColorStyle> m_lastSaved;
  bool m_timerRunning = false;
};

class TStyleControlPanel final : public TFrame,
                                 public TChangeObserver,
                                 public TChangeObserverT<TGlobalChange>,
                                 public TChangeObserverT<TColorStyleChange> {
public:
  TStyleControlPanel(TWidget *parent, const std::string &paneId, int flags);
  ~TStyleControlPanel() override;

  // Attaches (once) and shows the current style.
  void activate() override;
  void deactivate() override;

  void onChange(const TGlobalChange &change) override;
  void onChange(const TColorStyleChange &change) override;

  MyStyleControl *getStyleControl() const { return m_control; }
  bool isAttached() const { return m_attached; }

private:
  MyStyleControl *m_control;
  bool m_attached = false;
};

// One finished edit of a style: the style before and after it.
class UndoPaletteChange final : public TUndo {
public:
  // Takes both styles.
  UndoPaletteChange(int styleId, TColorStyle *before, TColorStyle *after);
  ~UndoPaletteChange() override;
  int getSize() const override { return 24; }
  void undo() const override;
  void redo() const override;

private:
  void put(const TColorStyle *style) const;

  int m_styleId;
  std::unique_ptr<TColorStyle> m_before, m_after;
};
