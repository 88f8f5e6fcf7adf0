#pragma once
// The text tool, "T_Text": a click in the viewer opens a dotted text box,
// typed characters become outline glyphs in the current font, and a click
// outside, a right click, Escape or another tool writes them into the
// current vector image as strokes with filled regions, one undo step.
#include <memory>
#include <string>
#include <vector>

#include "tgeometry.h"
#include "toolutils.h"
#include "tproperty.h"
#include "ttool.h"
#include "tvectorimage.h"

class TFont;
class TStroke;

// The strokes a commit added (copies keeping their ids), the fills of every
// region of the drawing before and after it, and the cells and frames
// changed and made for the drawing it went into, which undo gives back and
// takes away with the strokes.
class UndoTextTool final : public TUndo {
public:
  // Built after the merge, at the current edit position.
  UndoTextTool(std::vector<std::unique_ptr<TStroke>> strokes, ToolUtils::RegionStyles before,
               ToolUtils::RegionStyles after, std::vector<ToolUtils::CreatedFrame> created = {});
  ~UndoTextTool() override;
  int getSize() const override;
  void undo() const override;
  void redo() const override;

private:
  EditPosition m_position;
  std::vector<std::unique_ptr<TStroke>> m_strokes;
  ToolUtils::RegionStyles m_before, m_after;
  std::vector<ToolUtils::CreatedFrame> m_created;
};

class TextTool final : public TTool {
public:
  // One pending character: its glyph in world units with the origin at
  // (0, 0) (null for a line break), its advance and its place.
  struct TypedChar {
    TVectorImageP m_glyph;
    double m_advance = -1.0;
    TPointD m_position;
    int m_code = 13;
    int m_style = 0;
    bool isBreak() const { return m_code == 13; }
  };

  TextTool();
  ~TextTool() override;

  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void onFocusChange(bool gained) override;
  void rightButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void mouseMove(const TPointD &pos, const TMouseEvent &e) override;
  bool keyDown(int code, unsigned modifiers, const TPoint &pos) override;
  void onActivate() override;
  void onDeactivate() override;
  void draw() override;
  TPropertyGroup *getProperties(int) override { return &m_options; }
  bool onPropertyChanged(std::string name) override;
  int getTargetType() const override { return 0; }
  int getCursorId() const override { return m_cursorId; }

  // Writes the pending text into the current image; false when nothing
  // was written (the text then stays pending).
  bool commit();

  const std::vector<TypedChar> &getChars() const { return m_chars; }
  int getCaret() const { return m_caret; }
  const TRectD &getTextBox() const { return m_textBox; }
  const TPointD &getCaretPoint() const { return m_caretPoint; }
  double getSize() const { return m_size; }
  bool isEditing() const { return m_editing; }
  bool areFontsAvailable() const { return m_fontsAvailable; }
  // Places the caret at a world point as a click in the box does.
  void placeCaret(const TPointD &p);
  // For tests: lay out as a font with vertical glyphs would (the text frame
  // turned by -90 degrees).
  void setVerticalGlyphsForTests(bool on) { m_verticalGlyphsForTests = on; }

private:
  TFont *font() const;
  bool hasVerticalGlyphs() const;
  bool isColumnMode() const { return m_vertical && !hasVerticalGlyphs(); }
  bool isRotatedMode() const { return m_vertical && hasVerticalGlyphs(); }
  // Text frame <-> view in rotated mode (identity otherwise).
  TAffine frameToView() const;
  TAffine viewToFrame() const;

  void initialise();
  void setFontName(const std::wstring &name);
  void setTypeface(const std::wstring &typeface);
  void setTextSize(double size);
  void setVertical(bool vertical);
  void updateMetrics();
  void relayout();

  void buildGlyph(TypedChar &c, int next) const;
  int nextCode(int index) const;
  void rekernBefore(int index);
  void typeChar(int code);
  void insertBreak();
  void deleteAtCaret();
  void moveCaret(int caret);
  void layout(int from);
  void updateCaretPoint();
  void updateTextBox();
  void updateCursor(const TPointD &p);
  void startText(const TPointD &p);
  void endEditing();
  void clearText();
  void repaint();

  TEnumProperty m_fontName, m_typeface;
  TBoolProperty m_verticalOption;
  TEnumProperty m_sizeOption;
  TPropertyGroup m_options;

  std::wstring m_family, m_currentTypeface;
  double m_size = 70.0;
  bool m_fontsAvailable = false, m_editing = false, m_initialised = false, m_hasFocus = false;
  int m_cursorId = 4;
  double m_pixelSize = 1.0;
  std::vector<TypedChar> m_chars;
  int m_caret = 0;
  TRectD m_textBox;
  TAffine m_glyphScale;
  TPointD m_caretPoint, m_origin;
  double m_descenderOffset = 0.0;
  bool m_vertical = false;
  bool m_verticalGlyphsForTests = false;
};
