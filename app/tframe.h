#pragma once
// TFrame: the base of every pane of a room. A one-pixel black border, a
// title bar 16 pixels high along the top edge (or a striped grip band on
// the right), engraved marks at the corners, an optional row of widgets in
// the title bar and one content widget filling the rest. Coordinates are
// the toolkit's: y up, origin at the bottom-left pixel.
//
// Pane classes register a static TFrameDeclaration<T> under their pane id;
// the layout reader asks TFrame::create for each id it reads.
#include <map>
#include <string>
#include <vector>

#include "twidget.h"

class TFrame : public TWidget {
public:
  enum Flags { TitleText = 0x02, BottomMarks = 0x08, SideGrip = 0x10, NoTitleBar = 0x20 };

  class Declaration {
  public:
    // Enters the declaration under the id; a later one with the same id
    // replaces it in the registry.
    explicit Declaration(const std::string &paneId);
    virtual ~Declaration();
    virtual TFrame *create(TWidget *parent, int flags) = 0;
    const std::string &getId() const { return m_id; }
    // Pane id to declaration, made on first use; owns nothing.
    static std::map<std::string, Declaration *> &getTable();

  private:
    std::string m_id;
  };

  struct TitleButton {
    int gap;
    TWidget *widget;
  };

  // Named after the pane id, titled with its translation, 1 x 1 at the
  // bottom-left corner of its current geometry until the layout sizes it.
  TFrame(TWidget *parent, const std::string &paneId, int flags);
  ~TFrame() override;

  // "" gives a plain frame titled with the translation of " "; an id no
  // class declared gives null.
  static TFrame *create(TWidget *parent, const std::string &paneId, int flags);

  void repaint() override;
  void draw() override;
  void leftButtonDown(const TMouseEvent &) override {}
  void leftButtonDrag(const TMouseEvent &) override {}
  void leftButtonUp(const TMouseEvent &) override {}
  void configureNotify(const TDimension &size) override;

  // The room became current (after it was shown) / another room replaced it.
  virtual void activate() {}
  virtual void deactivate() {}
  virtual void setContentGeometry(const TRect &rect);
  // The widget that takes the room's keys while the room itself has them
  // (no widget of the room was clicked), or null.
  virtual TWidget *getKeyTarget() const { return nullptr; }

  void addTitleButton(int gap, TWidget *widget) { m_titleButtons.push_back({gap, widget}); }
  void setContent(TWidget *widget) { m_content = widget; }
  TWidget *getContent() const { return m_content; }
  void setTitle(const std::wstring &title);
  const std::wstring &getTitle() const { return m_title; }
  int getFlags() const { return m_flags; }
  // (1, 1) to (lx - 2, ly - 17), or to (lx - 2, ly - 5) without title bar.
  TRect getClientRect() const;

private:
  int m_flags;
  std::vector<TitleButton> m_titleButtons;
  TWidget *m_content = nullptr;
  std::wstring m_title;
};

template <class T>
class TFrameDeclaration final : public TFrame::Declaration {
public:
  explicit TFrameDeclaration(const std::string &paneId) : Declaration(paneId) {}
  TFrame *create(TWidget *parent, int flags) override { return new T(parent, getId(), flags); }
};

// Drawing aids for panes that paint their own frame.
void drawFrameBorder(TWidget *w);
void drawFrameTitle(TFrame *frame);
// A corner mark pointing into the widget from the corner pixel (x, y);
// dx and dy are +1 or -1.
void drawFrameGrip(TWidget *w, int x, int y, int dx, int dy);
