/*
 * Keeps the cache supplied with the vocabularies of a fixed list of files. poll() rereads the
 * files whose stamp changed and, if one was read, hands the cache the whole set; start() has the
 * watcher repeat this. m_pollMutex lets polls overlap without mixing their results.
 */
#include "kxb/KXBVocabularyFeed.h"

#include <cstring>

#include "kxb/ErrorMessage.h"
#include "kxb/Log2.h"

namespace KXB {

KXBVocabularyFeed::KXBVocabularyFeed(std::vector<std::string> paths, KXBVocCacheLocal& cache) : m_cache(cache) {
  for (std::string& path : paths) m_files.push_back(File{std::move(path), {}, false, nullptr});
}

KXBVocabularyFeed::~KXBVocabularyFeed() { stop(); }

// Returns 1 when a file was read, 0 when none was, and -1 with the first failure as error text,
// even if other files were read and passed on.
int KXBVocabularyFeed::poll() {
  std::lock_guard<std::mutex> lock(m_pollMutex);
  bool read = false;
  std::string firstFailure;
  for (File& file : m_files) {
    int statError = 0;
    const KXBFileStamp now = KXBFileStamp::of(file.path, &statError);
    if (file.polled && now == file.seen) continue;
    file.polled = true;
    // Remembered before reading: a change during the read shows as a new stamp next time, and a
    // file that fails to parse is not retried until it changes.
    file.seen = now;
    std::string why;
    if (!now.known) {
      why = file.path + ": " + std::strerror(statError);
    } else if (auto vocabulary = KXBVocCacheLocal::readFile(file.path); !vocabulary) {
      why = getErrorMessage();  // names the file
    } else {
      file.vocabulary = std::move(vocabulary);
      read = true;
      KXB_LOG2("kxbagent").put(4, "[%s] node vocabulary %s read", __func__, file.path.c_str());
      continue;
    }
    KXB_LOG2("kxbagent").put(3, "[%s] node vocabulary %s is not read: %s", __func__, file.path.c_str(), why.c_str());
    if (firstFailure.empty()) firstFailure = why;
  }
  if (read) {
    // Built from all files in path order, so unchanged ones stay in the set, and a file that now
    // fails keeps its last good vocabulary.
    std::vector<std::shared_ptr<const KXBVocMap>> list;
    for (const File& file : m_files)
      if (file.vocabulary) list.push_back(file.vocabulary);
    m_cache.setFileVocabularies(std::move(list));
  }
  if (!firstFailure.empty()) {
    setErrorMessageText(firstFailure);
    return -1;
  }
  return read ? 1 : 0;
}

void KXBVocabularyFeed::start(std::chrono::milliseconds interval) {
  m_watcher.start(interval, [this] { poll(); });
}

void KXBVocabularyFeed::stop() { m_watcher.stop(); }

}  // namespace KXB
