// KXBVocCacheLocal: the process's vocabularies. The host's own vocabulary is read from the
// file the host configuration names (<vocabulary> of kxbagent.xml) at start. The list of
// node vocabularies holds first the files the host configuration names
// (<node_vocabularies>, kept current by the host's KXBVocabularyFeed), then those entered
// per node from their message text by whoever learns them (and by tests); all are read
// through the same KXBVocMap.
//
// Every getter hands out a shared snapshot: replacing or removing a vocabulary never ends
// a map somebody still holds, and a holder keeps seeing the vocabulary it took.
// Thread-safe: every member may be called from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kxb/KXBGUID.h"
#include "kxb/KXBVocMap.h"

namespace KXB {

class KXBVocCacheLocal {
 public:
  using VocSP = std::shared_ptr<const KXBVocMap>;
  using NodeVocabularies = std::vector<std::pair<KXBEID, VocSP>>;

  KXBVocCacheLocal() = default;
  KXBVocCacheLocal(const KXBVocCacheLocal&) = delete;
  KXBVocCacheLocal& operator=(const KXBVocCacheLocal&) = delete;

  // The host's own vocabulary; null when none was loaded.
  VocSP getVocabulary() const;
  // A vocabulary file read and checked; null, with the last-error text naming the file,
  // when it cannot be read or is no vocabulary.
  static VocSP readFile(const std::string& path);
  // Reads the file and makes it the host's vocabulary. 0; -1 with the last-error text
  // naming the file when it cannot be read or is no vocabulary, the old one staying.
  int loadFile(const std::string& path);
  // The same from a text (or a map already read; null clears the host's vocabulary).
  int setVocabularyText(const std::string& text);
  void setVocabulary(VocSP vocabulary);

  // A node's vocabulary from its message text, replacing what the node had. 0; -1 with
  // the last-error text when the text is no vocabulary (what the node had stays).
  int setNodeVocabulary(const KXBEID& node, const std::string& text);
  // Null when the node has none.
  VocSP getNodeVocabulary(const KXBEID& node) const;
  void removeNodeVocabulary(const KXBEID& node);
  // The configured files' vocabularies, in the configuration's order, replacing the
  // previous ones.
  void setFileVocabularies(std::vector<VocSP> vocabularies);
  // The list: the files' vocabularies (with no node: an empty EID) in their order, then
  // every node's, in the order the nodes first got one.
  NodeVocabularies getList() const;

 private:
  mutable std::mutex mutex_;  // guards the members; held only to copy or swap handles
  VocSP host_;
  std::vector<VocSP> files_;
  NodeVocabularies nodes_;
};

// The process's one cache (never null).
KXBVocCacheLocal* vocCacheLocal();

}  // namespace KXB
