#pragma once
// TWidget: the base of every window, pane, popup and control.
//
// Coordinates have y pointing up: a widget's geometry is a rectangle in its
// parent's coordinates (origin at the parent's bottom-left corner, both ends
// included). Drawing primitives take the widget's own coordinates, shifted by
// its content offset, and draw only while the widget repaints.
//
// A widget owns its sons (deleting a widget deletes them) and its TWidgetImp,
// which exists while the widget has a native window.
#include <string>
#include <vector>

#include "tguicolor.h"
#include "tgeometry.h"
#include "tmouseevent.h"

template <class T>
class TRasterPT;
class TWidgetImp;
class TDragDropListener;

class TWidget {
public:
  enum Alignment { Left = 0, Center = 1, Right = 2 };

  static const TGuiColor White;
  static const TGuiColor Black;

  // With a parent, the widget becomes its last son and takes its background.
  explicit TWidget(TWidget *parent = nullptr, const std::string &name = "unnamed");

  // --- virtual operations (the order is part of the interface)
  // Creates the native window, then the sons' windows.
  virtual void create();
  virtual void setDecoration();
  // Destroys the sons' windows, then the own one.
  virtual void destroyImp();
  virtual ~TWidget();
  virtual TPoint getHotSpot();
  // Stores the geometry and moves the native window (not for an empty one).
  virtual void setGeometry(const TRect &rect);
  // Stores the parent; does not add the widget to its sons.
  virtual void setParent(TWidget *parent);
  virtual void addSon(TWidget *son);
  // Removes every occurrence of `son`, then onChildrenChanged.
  virtual void removeSon(TWidget *son);
  virtual std::string getContextHelpReference(const TPoint &pos);
  virtual std::wstring getTooltipString(const TPoint &pos);
  // Creates the window when missing, else shows it unless hidden.
  virtual void map();
  virtual void unmap();
  virtual void doModal();
  virtual void undock();
  virtual void dock(TWidget *widget);
  // The deepest mapped son holding the point (own coordinates), the widget
  // itself, or null when the point is outside.
  virtual TWidget *findSubWidget(const TPoint &pos);
  // clear, then draw.
  virtual void repaint();
  virtual void paste();
  virtual void startDragAndDrop(const std::string &data);
  // Makes this widget the selection owner.
  virtual void getSelection();
  virtual void onFocusChange(bool on);
  virtual bool getFocus();
  // Gives the focus to the next widget taking part in focus circulation.
  virtual void circulateFocus();
  virtual void copyRegion(const TPoint &dst, const TPoint &src, const TDimension &size);
  virtual void draw();
  // Marks a rectangle (widget coordinates) for repaint.
  virtual void invalidate(const TRect &rect);
  // Marks the whole widget for repaint.
  virtual void invalidate();

  // Drawing primitives (valid while repainting; y up, content offset applied).
  virtual void clear(const TRect &rect);
  virtual void clear();
  virtual void drawText(const TRect &rect, const std::wstring &text, Alignment alignment = Center);
  virtual void drawText(const TRect &rect, const std::string &text, Alignment alignment = Center);
  // Text with its baseline starting at the point.
  virtual void drawText(const TPoint &pos, const std::wstring &text);
  virtual void drawText(const TPoint &pos, const std::string &text);
  virtual void drawMultiLineText(const TRect &rect, const std::wstring &text);
  virtual void drawMultiLineText(const TRect &rect, const std::string &text);
  // Fixed results: (30, 30) for wide text, (0, 0) for 8-bit text.
  virtual TDimension getTextSize(const std::wstring &text, const std::string &fontName, int size);
  virtual TDimension getTextSize(const std::string &text, const std::string &fontName, int size);
  // Width and height of the text in the widget's font.
  virtual TDimension getTextSize(const std::wstring &text);
  virtual TDimension getTextSize(const std::string &text);
  // A line from p to q, both ends drawn.
  virtual void drawLine(const TPoint &p, const TPoint &q);
  virtual void drawVLine(const TPoint &p, int length);
  virtual void drawHLine(const TPoint &p, int length);
  // A dotted line from p to q, q not drawn.
  virtual void drawDottedLine(const TPoint &p, const TPoint &q);
  virtual void drawRect(int x0, int y0, int x1, int y1);
  virtual void drawRect(const TRect &rect);
  virtual void fillRect(int x0, int y0, int x1, int y1);
  virtual void fillRect(const TRect &rect);
  virtual void draw3DRect(const TRect &rect, bool raised = true, int width = 1);
  virtual void fill3DRect(const TRect &rect, bool raised = true, int width = 1);
  virtual void fillPolygon(const TGuiColor &fillColor, const TGuiColor &outlineColor,
                           const TPoint *points, int count);
  virtual void drawImage(const TRasterPT<TPixelRGBM32> &raster, const TPoint &pos);
  // The foreground (and text) colour, shaded when shade is not 0.
  virtual void setColor(const TGuiColor &color, int shade = 0);
  virtual void setBackgroundColor(const TGuiColor &color);
  // Copies a raster with its bottom-left pixel at pos, clipped to the widget.
  virtual void rectwrite(const TRasterPT<TPixelRGBM32> &raster, const TPoint &pos);
  virtual void setFontSize(int size);
  // Takes effect only once the widget has its window.
  virtual void setFont(const std::string &name, int size, int escapement = 0);

  // Mouse operations (positions y up, in this widget).
  virtual void enter(const TMouseEvent &event);
  virtual void leave(const TMouseEvent &event);
  virtual void mouseMove(const TMouseEvent &event);
  virtual void leftButtonDown(const TMouseEvent &event);
  virtual void leftButtonDrag(const TMouseEvent &event);
  virtual void leftButtonUp(const TMouseEvent &event);
  virtual void rightButtonDown(const TMouseEvent &event);
  virtual void rightButtonDrag(const TMouseEvent &event);
  virtual void rightButtonUp(const TMouseEvent &event);
  virtual void middleButtonDown(const TMouseEvent &event);
  virtual void middleButtonDrag(const TMouseEvent &event);
  virtual void middleButtonUp(const TMouseEvent &event);
  virtual void leftButtonDoubleClick(const TMouseEvent &event);
  virtual void middleButtonDoubleClick(const TMouseEvent &event);
  virtual void rightButtonDoubleClick(const TMouseEvent &event);
  // delta: 120 a notch, positive away from the user.
  virtual void mouseWheel(const TMouseEvent &event, int delta);
  // A toolkit key code or a character; shift is 0 or 1; pos is the last
  // mouse position. This one takes none: a key code given to a focused
  // widget of the main window that leaves it here goes to the main shell.
  virtual void keyDown(int key, unsigned long shift, const TPoint &pos);
  // Called with the new size after every native resize.
  virtual void configureNotify(const TDimension &size);
  virtual void onPaste(const std::string &data);
  // unmap.
  virtual void close();
  // The path of a file dropped from another program.
  virtual void onDrop(const std::string &path);
  virtual std::string getToolTip();
  // ms: milliseconds since startTimer.
  virtual void onTimer(int ms);
  virtual void onChildrenChanged();
  virtual bool onNcPaint(bool active, const TDimension &size, const TRect &clientRect);
  // 2 takes part in focus circulation.
  virtual int getFocusHandling();
  virtual void maximize(TWidget *widget);
  virtual bool isMaximized(TWidget *widget);

  // --- geometry
  const TRect &getGeometry() const { return m_geometry; }
  TPoint getPosition() const { return {m_geometry.x0, m_geometry.y0}; }
  TDimension getSize() const { return {getLx(), getLy()}; }
  int getLx() const { return m_geometry.getLx(); }
  int getLy() const { return m_geometry.getLy(); }
  TRect getBounds() const { return TRect(0, 0, getLx() - 1, getLy() - 1); }
  // Stores the geometry without touching the window.
  void setPlacement(const TRect &rect) { m_geometry = rect; }
  void setGeometry(int x0, int y0, int x1, int y1) { setGeometry(TRect(x0, y0, x1, y1)); }
  void setGeometry(const TPoint &pos, const TDimension &size) { setGeometry(TRect(pos, size)); }
  void setSize(int lx, int ly);
  void setSize(const TDimension &size) { setSize(size.lx, size.ly); }
  void setPosition(int x, int y);
  void setPosition(const TPoint &pos) { setPosition(pos.x, pos.y); }
  bool contains(int x, int y) const { return m_geometry.contains(TPoint(x, y)); }
  bool contains(const TPoint &p) const { return m_geometry.contains(p); }
  const TPoint &getContentOffset() const { return m_contentOffset; }

  // --- tree
  TWidget *getParent() const { return m_parent; }
  int getSonCount() const { return int(m_sons.size()); }
  TWidget *getSon(int i) const;
  void createSons();
  const std::string &getName() const { return m_name; }

  // --- visibility
  void show();
  void hide();
  void enable();
  void disable();
  bool isHidden() const { return m_hidden; }
  bool isMapped() const { return m_mapped; }
  bool isEnabled() const { return m_enabled; }
  bool isMenuRelated() const { return m_menuRelated; }
  bool isTopLevel() const { return m_topLevel; }

  // --- help
  void setHelp(const std::wstring &shortHelp, const std::wstring &longHelp);
  // The UTF-8 texts widened, not translated.
  void setHelp(const std::string &shortHelp, const std::string &longHelp);
  const std::wstring &getShortHelp() const { return m_shortHelp; }
  const std::wstring &getLongHelp() const { return m_longHelp; }
  void setContextHelpReference(const std::string &reference) { m_contextHelpReference = reference; }

  // While repainting: the update rectangle in widget coordinates (content
  // offset not applied); otherwise the empty rectangle.
  void getClipRect(TRect &rect) const;
  void sendRepaint();
  void sendRepaint(const TRect &rect);

  // --- timer: one per widget, re-armed on every tick
  void startTimer(int ms);
  void stopTimer();

  // --- focus
  static void setFocusOwner(TWidget *widget);
  static TWidget *getFocusOwner() { return m_focusOwner; }

  // --- cursor
  void changeCursor(unsigned id);
  unsigned getCurrentCursor() const { return m_currentCursor; }

  // --- positions
  // The native window's top-left corner on the screen (y down).
  TPoint getAbsolutePosition() const;
  // The pointer relative to the window's bottom-left corner, y up.
  TPoint getMouseRelativePosition() const;
  static TDimension getScreenSize();
  // Appends (left, bottom, right, top) of every monitor's native rectangle.
  static void getScreenPlacement(std::vector<TRect> &placements);
  TPoint getScreenPosition() const { return TPoint(); }
  TPoint getMouseAbsolutePosition() const { return TPoint(); }

  TWidgetImp *getImp() const { return m_imp; }
  TDragDropListener *getDragDropListener() const { return m_dragDropListener; }
  // Drags over the widget's window ask the listener (null: none); kept
  // until the window exists when it does not yet.
  void enableDropTarget(TDragDropListener *listener);
  const TGuiColor &getBackgroundColor() const { return m_backgroundColor; }
  const TGuiColor &getForegroundColor() const { return m_foregroundColor; }
  const std::string &getFontName() const { return m_fontName; }
  int getFontSize() const { return m_fontSize; }
  int getFontEscapement() const { return m_fontEscapement; }

  static void yield() {}
  // Paints every window that waits for it (stops at a quit, which is kept).
  static void processAllPendingMessages();
  // Handles every waiting message (stops at a quit, which is kept).
  static void processAllPendingMessages2();
  static void flush();

  static TWidget *m_focusOwner;
  static TWidget *m_selectionOwner;

protected:
  TRect m_geometry;
  TPoint m_contentOffset;
  bool m_mapped = false;
  bool m_hidden = false;
  TWidget *m_parent = nullptr;
  std::string m_name;
  std::string m_contextHelpReference;
  std::wstring m_shortHelp, m_longHelp;
  unsigned m_currentCursor = 0;
  std::vector<TWidget *> m_sons;
  TWidgetImp *m_imp = nullptr;
  TGuiColor m_backgroundColor;
  TGuiColor m_foregroundColor;
  bool m_topLevel = false;
  bool m_enabled = true;
  bool m_menuRelated = false;
  TDragDropListener *m_dragDropListener = nullptr;
  std::string m_fontName;
  int m_fontSize = 0;
  int m_fontEscapement = 0;

  // Native position of a son's window with this geometry in a parent of
  // height parentLy (y down).
  static TPoint nativePosition(const TRect &geometry, int parentLy) {
    return TPoint(geometry.x0, parentLy - 1 - geometry.y1);
  }

private:
  friend class TWidgetImp;
  TWidget(const TWidget &) = delete;
  TWidget &operator=(const TWidget &) = delete;
};
