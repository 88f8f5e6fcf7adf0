#pragma once
// A scrolling, lazily expanded tree. TTreeViewItemParent owns an ordered
// list of TTreeViewItem children; TTreeViewItem is one node; TTreeView is
// the widget, whose own children are the root items. The view flattens the
// open part of the tree into rows, draws them with dotted connectors and
// plus/minus buttons, selects and toggles on click, and renames the
// selected node in place. Positions y up.
#include <string>
#include <vector>

#include "ttextfield.h"
#include "twidget.h"

class TScrollbar;
class TTreeView;
class TTreeViewItem;

class TTreeViewItemParent {
public:
  TTreeViewItemParent() = default;
  // Deletes every child, then onItemChange.
  virtual ~TTreeViewItemParent();
  virtual void onItemChange() {}

  int getItemCount() const { return int(m_children.size()); }
  // Null outside 0..count-1.
  TTreeViewItem *getItem(int index) const;
  // The first child named exactly so (a narrow name is UTF-8), or null.
  TTreeViewItem *getItem(const std::string &name) const;
  TTreeViewItem *getItem(const std::wstring &name) const;
  bool hasChild(TTreeViewItem *item) const;
  // Appends the item (an item already here stays in its place).
  void addItem(TTreeViewItem *item);
  // Detaches the item (not deleted).
  void removeItem(TTreeViewItem *item);
  // Deletes every child, then onItemChange.
  void clearItems();

protected:
  void deleteChildren();

private:
  friend class TTreeViewItem;
  std::vector<TTreeViewItem *> m_children;
  TTreeViewItemParent(const TTreeViewItemParent &) = delete;
  TTreeViewItemParent &operator=(const TTreeViewItemParent &) = delete;
};

class TTreeViewItem : public TTreeViewItemParent {
public:
  enum Flags { Leaf = 1, Selected = 4, Open = 8 };

  // With a parent: appended to it.
  explicit TTreeViewItem(TTreeViewItemParent *parent);
  // Deletes the sons and leaves the parent's list.
  ~TTreeViewItem() override;

  virtual void onOpen() {}
  virtual void onClose() {}
  virtual TTreeViewItem *getSon(const std::wstring &) { return nullptr; }
  virtual TTreeViewItem *getSon(const std::string &) { return nullptr; }
  // An outlined cyan box shrunk by 4 inside the icon box.
  virtual void drawIcon(TTreeView *view, const TPoint &p);
  // The name right of the icon, on a yellow band when selected.
  virtual void drawName(TTreeView *view, const TPoint &p);
  virtual void draw(TTreeView *view, const TPoint &p);
  virtual int getWidth(TTreeView *view);
  virtual std::wstring getName() const { return L"noname"; }
  virtual TDimension getIconSize() const { return TDimension(30, 20); }
  virtual std::wstring getTooltipString() { return std::wstring(); }
  virtual std::string getContextHelpReference() { return std::string(); }
  virtual bool isRenameEnabled() const { return false; }
  virtual void rename(const std::wstring &) {}

  TTreeViewItemParent *getParent() const { return m_parent; }
  // Moves the item to the end of the new parent's list (null: detached).
  void setParent(TTreeViewItemParent *parent);
  // Detaches the item from its parent without telling the parent, so that
  // neither deletes the other.
  void clearParent();
  bool isLeaf() const { return m_flags & Leaf; }
  void setIsLeaf(bool on) { setFlag(Leaf, on); }
  bool isOpen() const { return m_flags & Open; }
  bool isSelected() const { return m_flags & Selected; }
  void select(bool on) { setFlag(Selected, on); }
  // onOpen, then the open bit.
  void open();
  // onClose, then the bit cleared.
  void close();
  // Only when open: close and open again.
  void refresh();
  // Open and without children.
  bool isEmpty() const { return isOpen() && getItemCount() == 0; }

private:
  void setFlag(int flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
  unsigned char m_flags = 0;
  TTreeViewItemParent *m_parent = nullptr;
};

class TTreeView : public TWidget, public TTreeViewItemParent {
public:
  struct Row {
    enum { LastChild = 1, Root = 2, FirstChild = 4 };
    int x = 0;       // indentation
    int y = 0;       // bottom edge, from the content top (negative)
    int height = 0;
    TTreeViewItem *item = nullptr;
    int flags = 0;
  };

  TTreeView(TWidget *parent, const std::string &name);
  ~TTreeView() override;

  std::string getContextHelpReference(const TPoint &pos) override;
  std::wstring getTooltipString(const TPoint &pos) override;
  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &) override {}
  void leftButtonUp(const TMouseEvent &) override {}
  void configureNotify(const TDimension &size) override;
  // A 7 x 7 box with a minus (open) or a plus.
  virtual void drawButton(const TPoint &center, bool open);
  virtual void onSelect(TTreeViewItem *) {}
  virtual void onExpand(TTreeViewItem *) {}
  virtual void onCollapse(TTreeViewItem *) {}
  // The rows go stale.
  void onItemChange() override { m_rowsValid = false; }

  // Either may be null; the bars are not owned.
  void setScrollbars(TScrollbar *horizontal, TScrollbar *vertical);
  void scrollToX(int x);
  void scrollToY(int y);
  TTreeViewItem *getSelectedItem();
  void select(TTreeViewItem *item);
  void selectItem(int index);
  void selectParent();
  void selectSon(const std::string &name);
  void refreshCurrentItem();
  void renameCurrentItem(const std::wstring &name);
  // Commits a rename in progress.
  void closeRenameField();

  const std::vector<Row> &getRows();
  int getSelectedIndex() const { return m_selected; }
  TTextField *getRenameField() const;
  void getPlacement(int index, TRect &rect);
  int getIndexFromY(int y);

protected:
  void addItemAndSons(TTreeViewItem *item, int x);
  void updateVisibleItems();
  void updateScrollbars();

private:
  void ensureRows() {
    if (!m_rowsValid) updateVisibleItems();
  }
  bool barsAreSons() const;
  void deselectCurrent();
  void invalidateRow(int index);
  void toggle(TTreeViewItem *item);

  int m_leftMargin = 20, m_topMargin = 10, m_indent = 10;
  std::vector<Row> m_rows;
  bool m_rowsValid = true;
  int m_totalHeight = 0;
  int m_offsetY = 0, m_offsetX = 0;
  int m_selected = -1;
  TScrollbar *m_vsb = nullptr, *m_hsb = nullptr;
  class RenameTextField *m_renameField;
};
