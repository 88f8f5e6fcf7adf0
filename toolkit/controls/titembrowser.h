#pragma once
// TItemBrowser: an abstract scrolling grid of equally sized items with one
// selected item. A derived class says how many items there are and draws
// each one; the browser lays them out in rows (first row at the top, y up),
// frames them, hit-tests presses, keys and tooltips, and calls back.
#include <memory>
#include <string>
#include <vector>

#include "tscrollview.h"

class TItemBrowser;

// The scrolling panel of a browser: items live in content coordinates.
class ItemBrowserPanel : public TScrollView {
public:
  ItemBrowserPanel(TItemBrowser *browser, const std::string &name);
  ~ItemBrowserPanel() override;

  std::string getContextHelpReference(const TPoint &pos) override;
  std::wstring getTooltipString(const TPoint &pos) override;
  // Paints only the items that meet the update rectangle.
  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;
  // onKey with the item under the key's point (scroll offset removed).
  void keyDown(int key, unsigned long shift, const TPoint &pos) override;
  void configureNotify(const TDimension &size) override;

  // Lays the items out again (loading them first, once).
  void layout();
  // The first item containing a content point, or -1.
  int itemAt(const TPoint &contentPoint) const;

  TDimension m_itemSize{32, 32};
  std::vector<TRect> m_items, m_gaps;
  bool m_layoutValid = false, m_itemsLoaded = false;
  int m_contentBottom = 0;
  int m_selected = -1;

private:
  TItemBrowser *m_browser;
};

class TItemBrowser : public TWidget {
public:
  TItemBrowser(TWidget *parent, const std::string &name);
  ~TItemBrowser() override;

  void setBackgroundColor(const TGuiColor &color) override;
  void configureNotify(const TDimension &size) override;

  virtual int getItemCount() = 0;
  // Draws item `index` into the panel (content coordinates).
  virtual void drawItem(TWidget *target, const TRect &rect, int index, bool selected) = 0;
  // A wide item takes a row of its own.
  virtual bool isItemWide(int) { return false; }
  // Called once, before the first layout.
  virtual void loadItems() {}
  virtual void onSelect(int) {}
  // index: the item under the pointer, or -1.
  virtual void onKey(int, int) {}
  virtual std::wstring getTooltipString(int) { return std::wstring(); }
  virtual std::string getContextHelpReference(int) { return std::string(); }
  using TWidget::getContextHelpReference;
  using TWidget::getTooltipString;

  // Marks the layout invalid; no repaint.
  void setItemSize(const TDimension &size);
  TDimension getItemSize() const;
  // Used at the next configureNotify.
  void setBorder(int x, int y);
  // Sets the selected index (onSelect is not called) and repaints.
  void select(int index);
  int getSelected() const;
  // Lays out again and repaints.
  void update();
  void notifyItemCountChange() { update(); }
  ItemBrowserPanel *getPanel() const;
  TScrollbar *getScrollbar() const;

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};
