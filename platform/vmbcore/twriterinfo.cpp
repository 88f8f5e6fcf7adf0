/*
 * Keeps one process-wide table from writer type to settings object, and the storage of the
 * settings themselves. The mutex covers the table alone, not the settings of an info already
 * handed out.
 */
#include "twriterinfo.h"
#include "texception.h"

#include <mutex>

#include "tffmpegmovie.h"

namespace {

std::mutex &registryMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, TWriterInfo *> &registry() {
  static std::map<std::string, TWriterInfo *> r;
  return r;
}

}  // namespace

TWriterInfo *TWriterInfo::getWriterInfo(const std::string &type) {
  // Comes before the lock, because define takes the same non-recursive mutex and a define reached
  // from this load would block for good.
  if (!TFfmpegMovie::codecs(toLowerAscii(type)).empty()) TFfmpegMovie::load();
  std::lock_guard<std::mutex> lock(registryMutex());
  auto it = registry().find(toLowerAscii(type));
  return it == registry().end() ? nullptr : it->second;
}

void TWriterInfo::define(const std::string &type, TWriterInfo *info) {
  std::lock_guard<std::mutex> lock(registryMutex());
  registry()[toLowerAscii(type)] = info;
}

void TWriterInfo::addProperty(const std::string &name, const Choices &choices) {
  // Adding a name again keeps its place in the order but replaces its choices and resets its
  // value.
  if (!m_properties.count(name)) m_names.push_back(name);
  Property &p = m_properties[name];
  p.choices = choices;
  p.value = choices.empty() ? 0 : choices.front().second;
}

std::string TWriterInfo::getPropertyName(int index) const {
  return index >= 0 && index < int(m_names.size()) ? m_names[size_t(index)] : std::string();
}

boost::any TWriterInfo::getProperty(const std::string &name) const {
  auto it = m_properties.find(name);
  return it == m_properties.end() ? boost::any() : boost::any(it->second.choices);
}

void TWriterInfo::setPropertyValue(const std::string &name, const boost::any &value) {
  auto it = m_properties.find(name);
  // The pointer form of any_cast gives null for another type instead of throwing; the int is not
  // checked against the choices.
  const int *v = boost::any_cast<int>(&value);
  if (it != m_properties.end() && v) it->second.value = *v;
}

int TWriterInfo::getPropertyValue(const std::string &name, int def) const {
  auto it = m_properties.find(name);
  return it == m_properties.end() ? def : it->second.value;
}
