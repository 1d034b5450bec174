// KXBVocabularyFeed: keeps the host's list of node vocabularies (KXBVocCacheLocal's file
// vocabularies) as the files the host configuration names (<node_vocabularies>), in their
// order. Each file is read at start and again whenever it changes (another modification
// time, size or file); the list is handed to the cache whenever a file was read anew.
//
// A file that is missing or is not a vocabulary is logged and keeps what it last gave (at
// first: nothing), so a broken edit never takes a vocabulary out from under a running
// request; it is read again once it changes.
//
// Thread-safety: poll may run on the watcher thread and on any other at once (polls are
// serialised); start and stop belong to one owning thread.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kxb/KXBFileWatch.h"
#include "kxb/KXBVocCacheLocal.h"

namespace KXB {

class KXBVocabularyFeed {
 public:
  // REQUIRES: cache outlives the feed.
  KXBVocabularyFeed(std::vector<std::string> paths, KXBVocCacheLocal& cache);
  ~KXBVocabularyFeed();  // stops the watcher
  KXBVocabularyFeed(const KXBVocabularyFeed&) = delete;
  KXBVocabularyFeed& operator=(const KXBVocabularyFeed&) = delete;

  // Reads the files that changed since the last poll (every one the first time). Returns 1
  // when one was read and the list handed on, 0 when none changed, -1 when a changed file
  // is missing or no vocabulary (logged; the last-error text names the first such file;
  // the files that did read are handed on).
  int poll();

  // Polls on a watcher thread of its own, every interval, until stop().
  void start(std::chrono::milliseconds interval);
  void stop();

 private:
  struct File {
    std::string path;
    KXBFileStamp seen;                       // as the last poll saw it
    bool polled = false;
    std::shared_ptr<const KXBVocMap> vocabulary;  // what it last gave; null: nothing yet
  };

  KXBVocCacheLocal& m_cache;
  std::mutex m_pollMutex;    // serialises polls
  std::vector<File> m_files;  // guarded by m_pollMutex
  KXBPollingThread m_watcher;
};

}  // namespace KXB
