/*
 * Keeps parsed vocabularies in memory for the process: one for the host, one per node and a list
 * set as a whole. Texts are parsed before the mutex is taken, so a text that fails to parse leaves
 * the stored map as it was. Readers get a shared pointer and can go on using a map after it has
 * been replaced or removed. One mutex guards all three stores.
 */
#include "kxb/KXBVocCacheLocal.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "kxb/ErrorMessage.h"

namespace KXB {

KXBVocCacheLocal* vocCacheLocal() {
  static KXBVocCacheLocal cache;
  return &cache;
}

KXBVocCacheLocal::VocSP KXBVocCacheLocal::getVocabulary() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return host_;
}

KXBVocCacheLocal::VocSP KXBVocCacheLocal::readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    setErrorMessage("cannot read vocabulary %s: %s", path.c_str(), std::strerror(errno));
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  VocSP vocabulary = KXBVocMap::fromText(text.str());
  if (!vocabulary) {
    // The reason is copied out first, because the next call puts a new last-error text in its
    // place.
    const std::string why = getErrorMessage();
    setErrorMessage("%s: %s", path.c_str(), why.c_str());
  }
  return vocabulary;
}

int KXBVocCacheLocal::loadFile(const std::string& path) {
  VocSP vocabulary = readFile(path);
  if (!vocabulary) return -1;
  setVocabulary(std::move(vocabulary));
  return 0;
}

int KXBVocCacheLocal::setVocabularyText(const std::string& text) {
  VocSP vocabulary = KXBVocMap::fromText(text);
  if (!vocabulary) return -1;
  setVocabulary(std::move(vocabulary));
  return 0;
}

void KXBVocCacheLocal::setVocabulary(VocSP vocabulary) {
  std::lock_guard<std::mutex> lock(mutex_);
  host_.swap(vocabulary);  // the old map goes with the parameter, after the lock is released
}

int KXBVocCacheLocal::setNodeVocabulary(const KXBEID& node, const std::string& text) {
  VocSP vocabulary = KXBVocMap::fromText(text);
  if (!vocabulary) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : nodes_) {
    if (entry.first == node) {
      // The old map moves into the local, which is declared before the lock and so destroyed after
      // the unlock.
      entry.second.swap(vocabulary);
      return 0;
    }
  }
  nodes_.emplace_back(node, std::move(vocabulary));
  return 0;
}

KXBVocCacheLocal::VocSP KXBVocCacheLocal::getNodeVocabulary(const KXBEID& node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& entry : nodes_)
    if (entry.first == node) return entry.second;
  return nullptr;
}

void KXBVocCacheLocal::removeNodeVocabulary(const KXBEID& node) {
  // Declared before the lock so that it is destroyed after it: this may be the map's last
  // reference, and freeing it need not hold up other callers.
  VocSP removed;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = nodes_.begin(); it != nodes_.end(); ++it) {
    if (it->first == node) {
      removed.swap(it->second);
      nodes_.erase(it);
      return;
    }
  }
}

void KXBVocCacheLocal::setFileVocabularies(std::vector<VocSP> vocabularies) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_.swap(vocabularies);  // the old maps go with the parameter, after the lock is released
}

// Copies the pointers under the lock, so the caller walks a snapshot. File vocabularies come first
// under a default KXBEID, then the nodes' with their own: two files and one node give three
// entries.
KXBVocCacheLocal::NodeVocabularies KXBVocCacheLocal::getList() const {
  std::lock_guard<std::mutex> lock(mutex_);
  NodeVocabularies list;
  list.reserve(files_.size() + nodes_.size());
  for (const VocSP& file : files_) list.emplace_back(KXBEID(), file);
  list.insert(list.end(), nodes_.begin(), nodes_.end());
  return list;
}

}  // namespace KXB
