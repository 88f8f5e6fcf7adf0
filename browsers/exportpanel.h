#pragma once
// The export pane "P_ExportPanel": the clip list (scenes in playing order),
// the format menu, the export button and the result list showing the last
// file made. Ctrl+E exports asking the format's options, Ctrl+J with the
// options the popups hold.
#include <memory>
#include <string>

#include "tframe.h"
#include "traster.h"
#include "thumbnailviewer.h"
#include "tdragdrop.h"
#include "tobserverregistry.h"
#include "tselection.h"

class TIconButton;
class TKeyListener;
class TOptionMenu;
class TScrollbar;
struct ExportClip;

// The clips: the current-scene clip ("__scene__" drops) and scene-file
// clips ("__seq__\" drops and dropped kov files), moved by dragging.
class ClipList final : public ThumbnailViewer, public TDragDropListener {
public:
  explicit ClipList(TWidget *parent);
  ~ClipList() override;

  bool onDragEnter(const Event &event) override;
  bool onDragOver(const Event &event) override;
  bool onDragDrop(const Event &event) override;
  void onDragLeave() override;
  void onDragStart() override;

  // The scene was replaced: the list becomes the one current-scene clip,
  // unless a drag from the list is under way (swapCurrentScene).
  void onSceneReplaced();
  // While a clip is dragged onto the current-scene pane: the current-scene
  // clip becomes a file clip of the scene open when the drag began, and the
  // file clip of the scene open now the current-scene clip.
  void swapCurrentScene();
  void insertSceneFile(const TFilePath &path, int index);
  // An empty list gets the current-scene clip.
  void ensureCurrentScene();
  void storeScenePath();
  const TFilePath &getStoredScenePath() const { return m_scenePath; }
  // "MI_Clear": the current clip leaves the list.
  void removeCurrentClip();

  // The clips as the export run takes them.
  std::vector<ExportClip> getClips() const;

private:
  Thumbnail *makeFileClip(const TFilePath &path) const;
  Thumbnail *makeSceneClip() const;
  void dropLoneEmptyScene();
  void relayout();

  bool m_accepted = false;
  SelectionCommandList m_commands;
  TFilePath m_scenePath;
};

// The result list: the last file made, with a context menu to view it (and
// install a screen saver).
class MovieViewer final : public ThumbnailViewer {
public:
  explicit MovieViewer(TWidget *parent);
  void openContextMenu(int index, const TMouseEvent &event) override;
  void onOpenItem(int index) override;
  // Shows the result (replacing the one shown).
  void showResult(const TFilePath &path);
  void viewItem();
  void installItem();

private:
  TFilePath m_menuPath;
};

class TExportPanel final : public TFrame,
                           public TChangeObserver,
                           public TChangeObserverT<TGlobalChange>,
                           public TChangeObserverT<TSceneNameChange> {
public:
  TExportPanel(TWidget *parent, const std::string &paneId, int flags);
  ~TExportPanel() override;

  void activate() override;
  void deactivate() override;
  void configureNotify(const TDimension &size) override;
  void draw() override;

  void onChange(const TGlobalChange &change) override;
  void onChange(const TSceneNameChange &change) override;

  void exportMovie(bool ask);
  void exportAsking() { exportMovie(true); }
  void exportWithoutAsking() { exportMovie(false); }
  void onFormatChange(std::string text);

  ClipList *getClipList() const { return m_clipList; }
  MovieViewer *getResultList() const { return m_resultList; }
  // Filled with the writable formats at its first use.
  TOptionMenu *getFormatMenu();
  TIconButton *getExportButton() const { return m_exportButton; }

  // The 48 x 24 picture of the export button.
  static TRaster32P makeExportIcon();

private:
  MovieViewer *m_resultList;
  ClipList *m_clipList;
  TScrollbar *m_scrollbar;
  TOptionMenu *m_formatMenu;
  bool m_formatMenuFilled = false;
  TIconButton *m_exportButton;
  // Entered while the pane exists.
  std::unique_ptr<TKeyListener> m_exportKey, m_repeatKey;
  bool m_attached = false;
};
