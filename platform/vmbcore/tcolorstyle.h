#pragma once
// Colour styles: how strokes and region fills are painted. Every kind has a
// numeric tag (its stored name) and is made from the tag by
// TColorStyle::create. A style exposes its data as colour parameters,
// number parameters and one text parameter, which is all a stored style
// keeps.
#include <memory>
#include <string>
#include <vector>

#include "texception.h"
#include "tfilepath.h"
#include "tpixel.h"
#include "traster.h"

class TColorStyle {
public:
  // The frame being shown, for styles whose look changes with time; the
  // current state sets it as the current row moves.
  static int m_currentFrame;

  virtual ~TColorStyle() = default;
  virtual TColorStyle *clone() const = 0;

  // The stored name of the kind.
  virtual int getTagId() const = 0;
  // A readable name of the kind.
  virtual std::wstring getDescription() const = 0;

  // Whether the style paints strokes, fills, or both.
  virtual bool isStrokeStyle() const { return true; }
  virtual bool isRegionStyle() const { return true; }

  // Whether the style has a colour of its own that setMainColor changes
  // (kinds with colour parameters do; textures and patterns do not).
  virtual bool hasMainColor() const { return getColorParamCount() > 0; }
  // The colour that stands for the style (chips, simple drawing).
  virtual TPixelRGBM32 getMainColor() const;
  virtual void setMainColor(const TPixelRGBM32 &color);
  virtual TPixelRGBM32 getAverageColor() const { return getMainColor(); }

  virtual int getColorParamCount() const { return 0; }
  virtual TPixelRGBM32 getColorParamValue(int) const { return TPixelRGBM32(); }
  virtual void setColorParamValue(int, const TPixelRGBM32 &) {}
  virtual int getParamCount() const { return 0; }
  virtual std::wstring getParamName(int) const { return L""; }
  std::wstring getParamNames(int index) const { return getParamName(index); }
  // The range a number parameter takes (min and max left as given when the
  // kind has no range of its own).
  virtual void getParamRange(int index, double &min, double &max) const;
  virtual double getParamValue(int) const { return 0; }
  virtual void setParamValue(int, double) {}
  virtual std::wstring getStringParam() const { return L""; }
  virtual void setStringParam(const std::wstring &) {}
  // The string parameter as a stored file gives it (palettes in scenes and
  // .pli files): the same, but kinds naming files read only trusted places.
  virtual void setStoredStringParam(const std::wstring &text) { setStringParam(text); }

  // A chip of the given size (premultiplied, y up).
  virtual TRasterPT<TPixelRGBM32> getIcon(const TDimension &size) const;
  // Called after the style's data changed so that its chip follows. Chips
  // are made afresh on every getIcon: nothing is kept to drop.
  virtual void invalidateIcon() {}

  // A new style of the kind `tagId` with its default data; throws
  // TException for a tag that names no kind.
  static TColorStyle *create(int tagId);
  // Whether `create` knows the tag.
  static bool isKnownTag(int tagId);
  // Every tag `create` knows, the plain colour, texture and pattern kinds
  // first, then the special styles in library order.
  static void getAllTags(std::vector<int> &tags);

  friend bool operator==(const TColorStyle &a, const TColorStyle &b);
};

// A plain colour.
class TSolidColorStyle : public TColorStyle {
public:
  static constexpr int tag = 3;
  explicit TSolidColorStyle(const TPixelRGBM32 &color = TPixelRGBM32::Black) : m_color(color) {}
  TColorStyle *clone() const override { return new TSolidColorStyle(*this); }
  int getTagId() const override { return tag; }
  std::wstring getDescription() const override { return L"Color"; }
  TPixelRGBM32 getMainColor() const override { return m_color; }
  void setMainColor(const TPixelRGBM32 &color) override { m_color = color; }
  int getColorParamCount() const override { return 1; }
  TPixelRGBM32 getColorParamValue(int) const override { return m_color; }
  void setColorParamValue(int, const TPixelRGBM32 &c) override { m_color = c; }

private:
  TPixelRGBM32 m_color;
};

// A fill with a tiled picture read from a file.
class TTextureStyle : public TColorStyle {
public:
  static constexpr int tag = 4;
  enum TextureFunction { TEXTURE_FUNCTION = 0 };
  TTextureStyle(const TFilePath &path = TFilePath(), int function = TEXTURE_FUNCTION);
  // Tiled with `raster` itself (shared, premultiplied, not copied); no file
  // path. An empty raster gives the neutral grey of a missing picture.
  TTextureStyle(const TRasterPT<TPixelRGBM32> &raster, int function);
  TColorStyle *clone() const override { return new TTextureStyle(*this); }
  int getTagId() const override { return tag; }
  std::wstring getDescription() const override { return L"Texture"; }
  bool isStrokeStyle() const override { return false; }
  // Neutral grey: what strokes painted with a texture style show.
  TPixelRGBM32 getMainColor() const override { return TPixelRGBM32(128, 128, 128); }
  void setMainColor(const TPixelRGBM32 &) override {}
  // The picture's average colour (neutral grey without a picture).
  TPixelRGBM32 getAverageColor() const override { return m_average; }
  std::wstring getStringParam() const override { return m_path.getWideString(); }
  void setStringParam(const std::wstring &path) override;
  // A stored path is kept, but its picture is read only from inside one of
  // the places (a relative path is taken inside them, in order).
  void setStoredStringParam(const std::wstring &path) override;
  static void setStoredPlaces(const std::vector<TFilePath> &folders);
  int getParamCount() const override { return 1; }
  std::wstring getParamName(int) const override { return L"Function"; }
  double getParamValue(int) const override { return m_function; }
  void setParamValue(int, double v) override { m_function = v >= 0 && v < 1e6 ? int(v) : 0; }
  void getParamRange(int, double &min, double &max) const override { min = 0, max = 0; }
  const TFilePath &getPath() const { return m_path; }
  // A chip tiled with the picture (the average colour without one).
  TRasterPT<TPixelRGBM32> getIcon(const TDimension &size) const override;
  // The picture (premultiplied, read when the path is set); empty when the
  // file could not be read.
  TRasterPT<TPixelRGBM32> getTexture() const { return m_texture; }

private:
  void load();
  void load(const TFilePath &file);
  void setTexture(const TRasterPT<TPixelRGBM32> &picture);
  TFilePath m_path;
  int m_function;
  TRasterPT<TPixelRGBM32> m_texture;
  TPixelRGBM32 m_average{128, 128, 128};
};

class TVectorImage;

// A stroke painted with copies of a small vector drawing (the pattern),
// read from m_rootDir/name.pli.
class TImagePatternStrokeStyle : public TColorStyle {
public:
  static constexpr int tag = 2000;
  // The folder of the patterns; set by the program at start-up.
  static TFilePath m_rootDir;
  // Drops drawing data kept for patterns between paints (called when the
  // scene is replaced). Patterns keep none yet: nothing to drop.
  static void clearGlDisplayLists() {}
  TImagePatternStrokeStyle() = default;
  // Reads the pattern; throws TException when its file is missing or bad.
  explicit TImagePatternStrokeStyle(const std::string &name);
  TColorStyle *clone() const override { return new TImagePatternStrokeStyle(*this); }
  int getTagId() const override { return tag; }
  std::wstring getDescription() const override { return L"Pattern"; }
  bool isRegionStyle() const override { return false; }
  TPixelRGBM32 getMainColor() const override { return m_average; }
  void setMainColor(const TPixelRGBM32 &) override {}
  std::wstring getStringParam() const override { return toWideString(m_name); }
  void setStringParam(const std::wstring &name) override {
    m_name = toUtf8String(name);
    m_patterns.reset();
  }
  const std::string &getName() const { return m_name; }
  // The frames of the pattern file, read on first use; empty when the file
  // is missing or damaged.
  const std::vector<TSmartPointerT<TVectorImage>> &getPatterns() const;
  int getParamCount() const override { return 2; }
  std::wstring getParamName(int i) const override { return i == 0 ? L"Distance" : L"Rotation"; }
  double getParamValue(int i) const override { return i == 0 ? m_space : m_rotation; }
  void setParamValue(int i, double v) override { (i == 0 ? m_space : m_rotation) = v; }
  void getParamRange(int i, double &min, double &max) const override {
    if (i == 0) min = 0, max = 50;
    else min = -180, max = 180;
  }

private:
  std::string m_name;
  double m_space = 0, m_rotation = 0;
  TPixelRGBM32 m_average{0, 0, 0};
  mutable std::shared_ptr<std::vector<TSmartPointerT<TVectorImage>>> m_patterns;
};

// The special styles of the style library, one per tag: a main colour, a
// second colour and a few numbers whose meaning depends on the kind.
class TParamColorStyle : public TColorStyle {
public:
  explicit TParamColorStyle(int tagId);
  TColorStyle *clone() const override { return new TParamColorStyle(*this); }
  int getTagId() const override { return m_tag; }
  std::wstring getDescription() const override;
  bool isStrokeStyle() const override;
  bool isRegionStyle() const override;
  TPixelRGBM32 getMainColor() const override { return m_colors[0]; }
  void setMainColor(const TPixelRGBM32 &c) override { m_colors[0] = c; }
  int getColorParamCount() const override { return 2; }
  TPixelRGBM32 getColorParamValue(int i) const override { return m_colors[i & 1]; }
  void setColorParamValue(int i, const TPixelRGBM32 &c) override { m_colors[i & 1] = c; }
  int getParamCount() const override { return 2; }
  std::wstring getParamName(int i) const override { return i == 0 ? L"Size" : L"Density"; }
  double getParamValue(int i) const override { return m_params[i & 1]; }
  void setParamValue(int i, double v) override { m_params[i & 1] = v; }
  void getParamRange(int i, double &min, double &max) const override {
    min = 0, max = i == 0 ? 10 : 1;
  }

private:
  int m_tag;
  TPixelRGBM32 m_colors[2];
  double m_params[2];
};
