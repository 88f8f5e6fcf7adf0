#pragma once
// Thumbnails: one browsable item of a thumbnail viewer (a level or a sound
// column of the open scene, the open scene itself, or a file), with its
// small icon, its frames, playing, renaming and dragging out.
//
// Icons are made on the GUI thread (vector drawings go through the shared
// offscreen context), but a file thumbnail can hand a job to a worker
// thread first (makePrefetchJob) that reads and decodes what makeIcon
// needs, so that makeIcon itself only renders.
//
// FileIconCache keeps the icons of files by path, icon size, file time and
// file size, so a folder shown again renders nothing.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tfilepath.h"
#include "tgeometry.h"
#include "traster.h"
#include "tsmartpointer.h"

class TImage;
class TSoundOutputDevice;
class TSoundTrack;
class TVectorPalette;
class TXshLevel;
class TXshSoundColumn;

class Thumbnail {
public:
  struct Frame {
    TFrameId m_fid;
    TRaster32P m_raster;  // empty until rendered
    explicit Frame(const TFrameId &fid) : m_fid(fid) {}
  };

  // The icon starts as the placeholder: grey 100 with an inner (80, 90,
  // 100) rectangle 20 pixels in from every edge.
  explicit Thumbnail(const TDimension &iconSize);
  virtual ~Thumbnail();
  Thumbnail(const Thumbnail &) = delete;
  Thumbnail &operator=(const Thumbnail &) = delete;

  virtual bool isPlaying() const { return m_playing; }
  // setFrame(current + 1).
  virtual bool nextFrame();
  // Builds the frame list and the icon; sets the icon-made flag.
  virtual void makeIcon() = 0;
  virtual void renderFrame(int index) = 0;
  virtual void setPlaying(bool on) = 0;
  // The name offered for renaming.
  virtual std::wstring getName() const { return std::wstring(); }
  virtual TFilePath getPath() const { return TFilePath("__none__"); }
  // 0 a drawing level, 1 a scene, 2 a sound, 3 a screen saver.
  virtual int getKind() const = 0;
  // Failures are thrown (TException, or RenameCancelled when the user
  // declined a question).
  virtual void rename(const std::wstring &newName);
  virtual bool startDragDrop() { return false; }
  // A job reading and decoding, on a worker thread, what makeIcon will
  // need; empty when there is nothing to read ahead. The job holds no
  // pointer to the thumbnail: it may outlive it.
  virtual std::function<void()> makePrefetchJob() { return {}; }
  // True while a job made by makePrefetchJob has not finished.
  virtual bool isPrefetchPending() const { return false; }
  // makePrefetchJob, once per thumbnail; empty on later calls.
  std::function<void()> takePrefetchJob();
  bool wasPrefetchAsked() const { return m_prefetchAsked; }

  // The user declined a rename's question: nothing changed, no error.
  struct RenameCancelled {};

  void addFrame(const TFrameId &fid);
  // Shows frame index (rendering it first when needed; a throwing render
  // gives a red frame). False outside the frame list.
  bool setFrame(int index);
  // The placement of a drawing of the box's size in the icon.
  TAffine getFitAffine(const TDimension &box) const;

  const TRaster32P &getIcon() const { return m_icon; }
  TDimension getIconSize() const { return m_iconSize; }
  bool isIconMade() const { return m_iconMade; }
  int getCurrentIndex() const { return m_current; }
  int getFrameCount() const { return int(m_frames.size()); }
  const Frame *getFrame(int index) const { return m_frames[size_t(index)]; }
  // Marks the icon made with a copy of the given one (a cached icon).
  void takeCachedIcon(const TRaster32P &icon);

  // When not empty, a file thumbnail is dragged as this text followed by its
  // path instead of as a file list.
  std::wstring dragPrefix;

  // The pictures used for icons.
  static void paintPlaceholder(const TRaster32P &ras);
  // Black with a red diagonal band ten pixels wide.
  static void paintBroken(const TRaster32P &ras);
  // White, with the bitmap root/layouts/<name> centred on it; throws when
  // the bitmap cannot be read.
  static void paintBitmapIcon(const TRaster32P &ras, const std::string &name);
  // Whether a typed name may become a file, level or column name: not
  // empty, not "." or "..", no '/' and no control character.
  static bool isValidTypedName(const std::wstring &name);

protected:
  void clearFrames();
  // Runs a drag of the text to its end.
  static bool dragText(const std::wstring &text);
  // Renders a vector image fitted in the icon into the frame's raster.
  void renderVectorFrame(int index, const TSmartPointerT<TImage> &image,
                         TVectorPalette *palette);

  std::vector<Frame *> m_frames;
  int m_current = 0;
  bool m_iconMade = false;
  bool m_playing = false;
  TDimension m_iconSize;
  TRaster32P m_icon;
  bool m_prefetchAsked = false;
};

// A level of the open scene. Holds one reference to the level.
class LevelThumbnail final : public Thumbnail {
public:
  LevelThumbnail(const TDimension &iconSize, TXshLevel *level);
  ~LevelThumbnail() override;
  void makeIcon() override;
  void renderFrame(int index) override;
  void setPlaying(bool on) override { m_playing = on; }
  std::wstring getName() const override;
  TFilePath getPath() const override;
  int getKind() const override { return 0; }
  // A name used by another level throws "E_LevelNameAlreadyUsed".
  void rename(const std::wstring &newName) override;
  bool startDragDrop() override;
  TXshLevel *getLevel() const;

private:
  TSmartPointerT<TXshLevel> m_level;
};

// The open scene.
class CurrentSceneThumbnail final : public Thumbnail {
public:
  explicit CurrentSceneThumbnail(const TDimension &iconSize) : Thumbnail(iconSize) {}
  void makeIcon() override;
  void renderFrame(int index) override;
  void setPlaying(bool on) override { m_playing = on; }
  std::wstring getName() const override;
  TFilePath getPath() const override;
  int getKind() const override { return 1; }
  // Changes the scene path's name; no file is touched.
  void rename(const std::wstring &newName) override;
  bool startDragDrop() override;
};

// A sound column of the open scene. Holds one reference to the column.
class SoundtrackThumbnail final : public Thumbnail {
public:
  SoundtrackThumbnail(const TDimension &iconSize, TXshSoundColumn *column);
  ~SoundtrackThumbnail() override;
  bool isPlaying() const override;
  bool nextFrame() override { return isPlaying(); }
  // A missing or unreadable bitmap leaves the placeholder.
  void makeIcon() override;
  void renderFrame(int) override {}
  void setPlaying(bool on) override;
  std::wstring getName() const override;
  TFilePath getPath() const override;
  int getKind() const override { return 2; }
  void rename(const std::wstring &newName) override;
  bool startDragDrop() override;
  TXshSoundColumn *getColumn() const { return m_column; }

private:
  TXshSoundColumn *m_column;
};

// A file in a folder.
class FileThumbnail : public Thumbnail {
public:
  FileThumbnail(const TDimension &iconSize, const TFilePath &path)
      : Thumbnail(iconSize), m_path(path) {}
  std::wstring getName() const override { return m_path.getWideName(); }
  TFilePath getPath() const override { return m_path; }
  // Moves every file of the level; in a folder named "output" an existing
  // target is replaced once the user agrees ("Q_Overwrite_%1").
  void rename(const std::wstring &newName) override;
  bool startDragDrop() override;
  bool isPrefetchPending() const override;

  // What a prefetch job leaves for makeIcon; guarded by its mutex.
  struct Prefetched;

protected:
  // The prefetched data when its job has finished (then it is taken),
  // else null.
  std::shared_ptr<Prefetched> takePrefetched();
  // Stores a new slot for a job and returns it.
  std::shared_ptr<Prefetched> newPrefetchSlot();

  TFilePath m_path;

private:
  std::shared_ptr<Prefetched> m_prefetch;
};

class PliThumbnail final : public FileThumbnail {
public:
  PliThumbnail(const TDimension &iconSize, const TFilePath &path);
  ~PliThumbnail() override;
  void makeIcon() override;
  void renderFrame(int index) override;
  void setPlaying(bool on) override;
  int getKind() const override { return 0; }
  std::function<void()> makePrefetchJob() override;
  bool isBadFile() const { return m_badFile; }

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
  bool m_badFile = false;
};

class RasterThumbnail : public FileThumbnail {
public:
  RasterThumbnail(const TDimension &iconSize, const TFilePath &path);
  ~RasterThumbnail() override;
  void makeIcon() override;
  void renderFrame(int index) override;
  void setPlaying(bool on) override;
  int getKind() const override { return 0; }
  std::function<void()> makePrefetchJob() override;
  // The fitted icon of a raster over the checker band, as renderFrame makes
  // it (thread-safe).
  static TRaster32P fitRaster(const TRaster32P &source, const TDimension &iconSize);

protected:
  // The reader kind: 0 for images and raster levels, 1 for Flash movies.
  virtual int getReaderKind() const { return 0; }

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};

class FlashThumbnail final : public RasterThumbnail {
public:
  using RasterThumbnail::RasterThumbnail;

protected:
  int getReaderKind() const override { return 1; }
};

// A scene file: its icon is NAME_files/icon.bmp beside it.
class KovThumbnail final : public FileThumbnail {
public:
  KovThumbnail(const TDimension &iconSize, const TFilePath &path);
  ~KovThumbnail() override;
  void makeIcon() override;
  void renderFrame(int index) override;
  void setPlaying(bool on) override;
  int getKind() const override { return 1; }
  // Renames NAME.kov and NAME_files together: both targets are checked
  // first, and the first rename is undone when the second fails.
  void rename(const std::wstring &newName) override;
  std::function<void()> makePrefetchJob() override;
  void loadScene();

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};

class AudioFileThumbnail final : public FileThumbnail {
public:
  AudioFileThumbnail(const TDimension &iconSize, const TFilePath &path);
  ~AudioFileThumbnail() override;
  bool isPlaying() const override;
  bool nextFrame() override { return isPlaying(); }
  void makeIcon() override;
  void renderFrame(int) override {}
  void setPlaying(bool on) override;
  int getKind() const override { return 2; }
  bool loadSound();
  const std::wstring &getErrorText() const { return m_errorText; }

  // The device every sound file plays on, made on first use ("default"
  // unless set; tests use "null").
  static TSoundOutputDevice *getOutputDevice();
  static void setOutputDeviceName(const std::string &name);

private:
  bool m_loaded = false;
  TSmartPointerT<TSoundTrack> m_track;
  std::wstring m_errorText;
};

class ScreenSaverThumbnail final : public FileThumbnail {
public:
  using FileThumbnail::FileThumbnail;
  bool isPlaying() const override { return false; }
  bool nextFrame() override { return false; }
  void makeIcon() override;
  void renderFrame(int) override {}
  void setPlaying(bool) override {}
  int getKind() const override { return 3; }
};

// The thumbnail of that file's kind (the caller owns it), or null. A cached
// icon makes it start with its icon made.
Thumbnail *createThumbnail(const TDimension &iconSize, const TFilePath &path);

// Icons of files, by path, icon size, file time and file size; at most 51.
class FileIconCache {
public:
  static constexpr int MaxEntries = 51;
  static FileIconCache *instance();

  // The icon, or an empty raster when absent or made from a file that has
  // changed since.
  TRaster32P lookup(const TFilePath &path, const TDimension &size);
  // Stores a copy; the least recently used entry goes when full.
  void store(const TFilePath &path, const TDimension &size, const TRaster32P &icon);
  // Forgets every icon of the path.
  void remove(const TFilePath &path);
  void clear();
  int getEntryCount() const { return int(m_entries.size()); }

private:
  struct Key {
    TFilePath path;
    int lx, ly;
    friend bool operator<(const Key &a, const Key &b) {
      if (a.path != b.path) return a.path < b.path;
      if (a.lx != b.lx) return a.lx < b.lx;
      return a.ly < b.ly;
    }
  };
  struct Entry {
    TRaster32P icon;
    int stamp;
    long long time, fileSize;
  };
  std::map<Key, Entry> m_entries;
  int m_counter = 0;
};
