#pragma once
// The style editor's library pages: whole styles to put in place of the
// edited one. Textures (the bitmaps of root/textures), special styles (one
// sample of every style kind of the library) and custom styles (the vector
// patterns of root/library/custom styles). Items are 26 x 26, loaded when
// a page first shows them; a click hands the style to the controller.
#include <string>
#include <vector>

#include "tfilepath.h"
#include "titembrowser.h"
#include "traster.h"
#include "tstylecontrol.h"

// root + "library" + "custom styles"; throws TException without a root folder.
TFilePath getCustomStylesFolder();
// root + "textures"; throws TException without a root folder.
TFilePath getTexturesFolder();

class TextureSubPage final : public TItemBrowser {
public:
  TextureSubPage(TWidget *parent, TStyleControl::Controller *controller);

  int getItemCount() override { return int(m_items.size()); }
  void drawItem(TWidget *target, const TRect &rect, int index, bool selected) override;
  void loadItems() override;
  void onSelect(int index) override;

  // The side a texture takes for a picture side: the largest power of two
  // not above it, at least 2 and at most 256.
  static int textureSide(int side);
  // The texture of a picture: the picture itself when its sides fit, else
  // resampled to fit. Empty for a picture with a side of 1 pixel or less,
  // or not 32-bit RGBM.
  static TRaster32P makeTexture(const TRasterP &picture);
  // Reads the file and appends its item; false when it was skipped.
  bool addTexture(const TFilePath &path);
  const TRaster32P &getTexture(int index) const { return m_items[index].texture; }
  const TRaster32P &getIcon(int index) const { return m_items[index].icon; }

private:
  struct Item {
    TRaster32P icon, texture;
  };
  TStyleControl::Controller *m_controller;
  std::vector<Item> m_items;
};

class StyleChooser final : public TItemBrowser {
public:
  StyleChooser(TWidget *parent, TStyleControl::Controller *controller);

  // The back-to-plain item first, then one item per listed style kind.
  int getItemCount() override { return int(m_items.size()) + 1; }
  void drawItem(TWidget *target, const TRect &rect, int index, bool selected) override;
  void loadItems() override;
  void onSelect(int index) override;
  std::wstring getTooltipString(int index) override;
  std::string getContextHelpReference(int index) override;
  using TItemBrowser::getContextHelpReference;
  using TItemBrowser::getTooltipString;
  void repaint() override;

  // The style kind of shown item i >= 1.
  int getTag(int index) const { return m_items[index - 1].tag; }

private:
  struct Item {
    int tag;
    TRaster32P icon;
  };
  TStyleControl::Controller *m_controller;
  std::vector<Item> m_items;
};

class PatternPage final : public TItemBrowser {
public:
  PatternPage(TWidget *parent, TStyleControl::Controller *controller);

  int getItemCount() override { return int(m_items.size()); }
  void drawItem(TWidget *target, const TRect &rect, int index, bool selected) override;
  void loadItems() override;
  void onSelect(int index) override;
  // "d" takes the item off the page (the file stays).
  void onKey(int key, int index) override;
  // Reads the folder again; only files not on the page are rendered.
  void refresh();

  // Renders the pattern file and appends its item; false when skipped.
  bool addPattern(const TFilePath &path);
  const std::string &getName(int index) const { return m_items[index].name; }
  const TRaster32P &getIcon(int index) const { return m_items[index].icon; }
  // How many patterns were rendered since the page was made.
  int getRenderCount() const { return m_renderCount; }

private:
  struct Item {
    TRaster32P icon;
    std::string name;
  };
  bool readFolder(std::vector<TFilePath> &paths, bool reportFailure);
  TStyleControl::Controller *m_controller;
  std::vector<Item> m_items;
  int m_renderCount = 0;
};
