#include "tlevelwriter.h"
#include "texception.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <typeinfo>

#include "timageexception.h"
#include "tffmpegmovie.h"
#include "tiio.h"
#include "tlevelreader.h"
#include "tnolfile.h"
#include "tproperty.h"
#include "tsafefile.h"

namespace {

std::mutex &makersMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, TLevelWriter::Maker> &makers() {
  static std::map<std::string, TLevelWriter::Maker> m = {
      {"nol", [](const TFilePath &path, TWriterInfo *info) -> TLevelWriter * {
         return TNolFile::makeWriter(path, info);
       }}};
  return m;
}

}  // namespace

TLevelWriter::TLevelWriter(const TFilePath &path, TWriterInfo *info)
    : m_path(path), m_info(info), m_properties(Tiio::makeWriterProperties(path.getType())) {}

TLevelWriter::~TLevelWriter() {
  // A writer released without close() cannot report: frames that fail to go
  // in leave the files as they were.
  try {
    if (m_failure.empty() && m_frames) m_frames->commit();
  } catch (const TException &) {
  }
  delete m_properties;
}

// A frame file of an image format: written aside into its level writer's run.
class TFrameFileWriter final : public TImageWriter {
public:
  TFrameFileWriter(TLevelWriter *owner, const TFilePath &path) : TImageWriter(path), m_owner(owner) {}
  void save(const TImageP &image) override { m_owner->addFrameFile(*this, image); }

private:
  TSmartPointerT<TLevelWriter> m_owner;
};

TImageWriterP TLevelWriter::getFrameWriter(const TFrameId &fid) {
  if (fid.isNoFrame() || fid.isEmptyFrame() || fid.getNumber() < 0) return TImageWriterP();
  TImageWriterP writer(new TFrameFileWriter(this, m_path.withFrame(fid)));
  writer->setProperties(m_properties);
  return writer;
}

void TLevelWriter::addFrameFile(const TImageWriter &writer, const TImageP &image) {
  {
    // After a failed frame the others tell its failure: whichever reaches
    // the caller first names the reason.
    std::lock_guard<std::mutex> lock(m_framesMutex);
    if (!m_failure.empty()) throw TImageException(m_failedPath, m_failure);
  }
  // Frame writers of one level may save from several threads: the encoding,
  // writing and syncing run outside the lock.
  std::vector<unsigned char> bytes;
  try {
    writer.encode(image, bytes);
    std::unique_ptr<TSaveFile> file = TSaveBatch::writeSynced(writer.getPath(), bytes.data(), bytes.size());
    std::lock_guard<std::mutex> lock(m_framesMutex);
    if (!m_failure.empty()) throw TImageException(m_failedPath, m_failure);
    if (!m_frames) m_frames = std::make_unique<TSaveBatch>();
    m_frames->add(std::move(file));
  } catch (const TException &e) {
    // None of the run goes in: the level keeps its earlier frames whole.
    std::lock_guard<std::mutex> lock(m_framesMutex);
    m_frames.reset();
    if (m_failure.empty()) {
      auto *imageError = dynamic_cast<const TImageException *>(&e);
      m_failedPath = imageError ? imageError->getPath() : writer.getPath();
      m_failure = imageError ? imageError->getText() : e.getMessage();
    }
    throw TImageException(m_failedPath, m_failure);
  }
}

void TLevelWriter::close() {
  if (!m_failure.empty()) {
    // Reported once; the failure stays, so that nothing of the run goes in.
    if (m_failureReported) return;
    m_failureReported = true;
    throw TImageException(m_failedPath, m_failure);
  }
  if (!m_frames) return;
  std::unique_ptr<TSaveBatch> frames = std::move(m_frames);
  try {
    frames->commit();
  } catch (const TImageException &) {
    throw;
  } catch (const TException &e) {
    throw TImageException(m_path, e.getMessage());
  }
}

namespace {

// Removes the frame files of the level `path` names that `keep` does not
// hold, and its plain file unless `keepPlain`; what cannot be removed stays.
void removeStaleFiles(const TFilePath &path, const TLevel *keep, bool keepPlain) {
  TFilePath sequence = path.withFrame(TFrameId(TFrameId::EMPTY_FRAME));
  try {
    TLevelReaderP reader(new TLevelReader(sequence));
    TLevelP old = reader->loadInfo();
    for (const TFrameId &fid : old->getFrameIds())
      if (!keep->frame(fid)) std::remove(sequence.withFrame(fid).getString().c_str());
  } catch (const TException &) {
    // no frame files
  }
  if (!keepPlain) std::remove(path.withFrame(TFrameId(TFrameId::NO_FRAME)).getString().c_str());
}

}  // namespace

void TLevelWriter::save(const TLevelP &level) {
  if (!level) return;
  int withImages = 0;
  for (const auto &entry : *level)
    if (entry.second) ++withImages;
  bool plain = withImages == 1 && m_path.getFrame().isNoFrame();
  if (plain) {
    // One picture under a plain name stays a plain file.
    for (const auto &entry : *level) {
      if (!entry.second) continue;
      TImageWriterP writer(new TImageWriter(m_path));
      writer->setProperties(m_properties);
      writer->save(entry.second);
    }
  } else {
    // Every frame is written aside first, then the run is synced and renamed
    // in by close(): a failure leaves the frames of an earlier save as they
    // were.
    try {
      for (const auto &entry : *level) {
        if (!entry.second) continue;
        TImageWriterP writer = getFrameWriter(entry.first);
        if (!writer) throw TImageException(m_path, "Can't write frame");
        writer->save(entry.second);
      }
    } catch (const TException &e) {
      m_frames.reset();
      if (m_failure.empty()) m_failure = e.getMessage(), m_failedPath = m_path;
      throw;
    }
  }
  close();
  // The frame files now hold exactly this level: drop frames left by an
  // earlier save, and the plain file the caller named (it would hide them).
  if (!plain) removeStaleFiles(m_path, level.getPointer(), !m_path.getFrame().isNoFrame());
}

void TLevelWriter::saveSoundTrack(TSoundTrack *) {
  throw TImageException(m_path, "This format keeps no sound");
}

void TLevelWriter::getSupportedFormats(std::vector<std::string> &types) {
  TFfmpegMovie::load();
  types = Tiio::getWritableTypes();
  std::lock_guard<std::mutex> lock(makersMutex());
  for (const auto &entry : makers()) types.push_back(entry.first);
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());
}

void TLevelWriter::define(const std::string &type, Maker maker) {
  std::lock_guard<std::mutex> lock(makersMutex());
  makers()[toLowerAscii(type)] = maker;
}

TLevelWriterP::TLevelWriterP(const TFilePath &path, TWriterInfo *info) {
  std::string type = toLowerAscii(path.getType());
  if (!TFfmpegMovie::codecs(type).empty()) TFfmpegMovie::load();
  TLevelWriter::Maker maker = nullptr;
  {
    std::lock_guard<std::mutex> lock(makersMutex());
    auto it = makers().find(type);
    if (it != makers().end()) maker = it->second;
  }
  if (maker) {
    *this = TLevelWriterP(maker(path, info));
  } else if (Tiio::getWriter(type)) {
    *this = TLevelWriterP(new TLevelWriter(path, info));
  }
}
