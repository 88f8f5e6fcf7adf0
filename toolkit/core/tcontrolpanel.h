#pragma once
// TControlPanel: the toolkit's form layout. The panel's sons are arranged
// in a column of rows, with titled separator lines, an alignment per row
// and indents; the panel computes its minimum size from them. The layout
// only sets the sons' geometry (y up); the panel owns the layout, not the
// widgets (they are its sons as usual).
#include <string>
#include <vector>

#include "twidget.h"

// A node of the layout tree.
class LayoutItem {
public:
  virtual ~LayoutItem() = default;
  virtual TDimension getSize() = 0;
  // Places the node in its cell (y up, both ends included).
  virtual void setGeometry(const TRect &rect) = 0;
  virtual void draw(TWidget *widget);
};

// Children owned and deleted with it; horizontal gap 10, vertical gap 3.
class ContainerLayoutItem : public LayoutItem {
public:
  explicit ContainerLayoutItem(TWidget::Alignment alignment = TWidget::Left) : m_alignment(alignment) {}
  ~ContainerLayoutItem() override;
  void draw(TWidget *widget) override;
  virtual void addItem(LayoutItem *item);
  int getItemCount() const { return int(m_items.size()); }

  static constexpr int HorizontalGap = 10;
  static constexpr int VerticalGap = 3;

  // The offset of child i (from 1) of n along the container: alignment 0
  // (Left) after a gap per child, 2 (Right) the same after the free space,
  // otherwise the free space spread between the children without gaps. s is
  // the sum of the sizes of the children before it.
  static int offset(int alignment, int i, int n, int s, int free, int gap);

protected:
  std::vector<LayoutItem *> m_items;
  int m_alignment;
};

// Children stacked from the top down.
class ColumnLayoutItem : public ContainerLayoutItem {
public:
  using ContainerLayoutItem::ContainerLayoutItem;
  // The widest child; the heights summed with a gap of 3 around each.
  TDimension getSize() override;
  void setGeometry(const TRect &rect) override;
};

// Children side by side from the left.
class RowLayoutItem : public ContainerLayoutItem {
public:
  using ContainerLayoutItem::ContainerLayoutItem;
  // The widths summed with a gap of 10 around each; the tallest child.
  TDimension getSize() override;
  void setGeometry(const TRect &rect) override;
};

// A Gray150 line across its cell, after its title when it has one.
class SeparatorLayoutItem final : public LayoutItem {
public:
  explicit SeparatorLayoutItem(const std::wstring &title) : m_title(title) {}
  TDimension getSize() override { return TDimension(100, 10); }
  void setGeometry(const TRect &rect) override { m_rect = rect; }
  void draw(TWidget *widget) override;

private:
  std::wstring m_title;
  TRect m_rect;
};

// Sits on the bottom edge of its cell, shifted right by its indent, with
// its hot spot on the cell's corner; a stretched widget fills the cell.
class WidgetLayoutItem final : public LayoutItem {
public:
  WidgetLayoutItem(TWidget *widget, bool stretch, int indent)
      : m_widget(widget), m_stretch(stretch), m_indent(indent) {}
  TDimension getSize() override { return m_widget->getSize(); }
  void setGeometry(const TRect &rect) override;

private:
  TWidget *m_widget;  // not owned
  bool m_stretch;
  int m_indent;
};

class TControlPanel : public TWidget {
public:
  // The root column (alignment Left) with its open containers.
  class Layout final : public ColumnLayoutItem {
  public:
    Layout() : ColumnLayoutItem(TWidget::Left) { m_open.push_back(this); }
    ContainerLayoutItem *open() const { return m_open.back(); }
    std::vector<ContainerLayoutItem *> m_open;
    int m_indent = 0;
  };

  // The name's string-table entry, when it has one, gives the help texts.
  TControlPanel(TWidget *parent, const std::string &name);
  ~TControlPanel() override;

  void draw() override;
  // Places the layout in (5, 5) to (width - 5, height - 5), then repaints.
  void configureNotify(const TDimension &size) override;

  // Appends a widget (a son of the panel) to the open row or column.
  void add(TWidget *widget, bool stretch = false);
  // Opens a row with that alignment inside the open container; endRow
  // closes it (and does nothing when no row is open).
  void beginRow(TWidget::Alignment alignment = TWidget::Left);
  void endRow();
  // A separator titled with the translation of the name.
  void addSeparator(const std::string &name);
  // The indent of widgets added from now on.
  void setTab(int indent);
  // The layout's size plus 10 in width and 60 in height.
  TDimension getMinimumSize();

private:
  Layout *m_layout;
};
