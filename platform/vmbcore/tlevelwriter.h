#pragma once
// Writing a level to disk.
//
// Image formats write one file per frame: a path "walk..png" or "walk.png"
// gets "walk.0001.png", "walk.0002.png" ... (a plain path holding a level of
// exactly one frame gets the plain file instead, when saved with save()).
// Their frames are written aside as they come, then synced together and
// renamed in by close() (or when the last handle lets go): until then the
// frame files hold what they held, and after a failed frame they keep it.
// Container formats ("nol", and those other parts register) write one file,
// completed by close() or when the last handle lets go.
//
// Failures throw TImageException with the path.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "timagewriter.h"
#include "tlevel.h"

class TPropertyGroup;
class TWriterInfo;  // twriterinfo.h: the settings of movie writers
class TSoundTrack;
class TSaveBatch;

class TLevelWriter : public TSmartObject {
public:
  TLevelWriter(const TFilePath &path, TWriterInfo *info = nullptr);
  ~TLevelWriter() override;

  const TFilePath &getPath() const { return m_path; }
  TWriterInfo *getWriterInfo() const { return m_info; }

  // The writer's own options (owned by the writer; null when the format has
  // none). Frame writers made later use their values.
  TPropertyGroup *getProperties() const { return m_properties; }

  void setFrameRate(double fps) { m_frameRate = fps; }
  double getFrameRate() const { return m_frameRate; }

  // A writer of the frame `fid`; null when the format cannot take it.
  // Frame writers of image formats may save from several threads at once;
  // those of container formats take their frames in order on one thread.
  virtual TImageWriterP getFrameWriter(const TFrameId &fid);
  TImageWriterP getFrameWriter(int number) { return getFrameWriter(TFrameId(number)); }
  // Writes every frame of the level that has an image, in frame order, then
  // closes the writer. Frame files of the same level that the level no
  // longer holds are removed, so reading the level back gives these frames.
  virtual void save(const TLevelP &level);
  // Formats without sound throw TImageException.
  virtual void saveSoundTrack(TSoundTrack *track);
  // Completes the file (renames the frames in); throws on failure. Later
  // calls do nothing.
  virtual void close();

  // The types a level writer exists for (lower case, sorted).
  static void getSupportedFormats(std::vector<std::string> &types);

  using Maker = TLevelWriter *(*)(const TFilePath &path, TWriterInfo *info);
  static void define(const std::string &type, Maker maker);

protected:
  TFilePath m_path;
  TWriterInfo *m_info;
  TPropertyGroup *m_properties;
  double m_frameRate = 24;

private:
  friend class TFrameFileWriter;
  void addFrameFile(const TImageWriter &writer, const TImageP &image);
  std::mutex m_framesMutex;  // frame writers of image formats may save from several threads
  std::unique_ptr<TSaveBatch> m_frames;  // written aside, not yet renamed in
  std::wstring m_failure;                // why a frame failed, kept for close()
  TFilePath m_failedPath;
  bool m_failureReported = false;
};

class TLevelWriterP : public TSmartPointerT<TLevelWriter> {
public:
  TLevelWriterP() = default;
  TLevelWriterP(TLevelWriter *writer) : TSmartPointerT<TLevelWriter>(writer) {}
  // Null when no writer handles the path's type.
  explicit TLevelWriterP(const TFilePath &path, TWriterInfo *info = nullptr);
};
