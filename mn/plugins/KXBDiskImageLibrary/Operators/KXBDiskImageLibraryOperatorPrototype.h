// KXBDiskImageLibraryOperatorPrototype: the "disk_image_library" operator (namespace 308,
// pooled accesser 10/20/4): fifteen commands, each one call of KXBDiskImageLibraryLocal.
//   add_file_share            2251 share, 1495 sync        -> ok, 1010 the new share's id
//   del_file_shares           1010 ids (at least one)      -> ok
//   set_file_share            2251 share, 1495 sync        -> ok
//   get_file_share            1010 id                      -> ok, 2251 the share (no password)
//   list_file_shares          nothing                      -> ok, 1010 ids
//   is_file_share_accessible  1010 id                      -> ok, 1799 1 or 0
//   sync_file_shares          1010 ids (absent: none)      -> ok
//   update_file_share_status  1010 id                      -> ok, 1192 the status (0-3)
//   set_disk_image            2259 image                   -> ok
//   get_disk_image            1010 id                      -> ok, 2259 the image
//   get_disk_image_full_path  1010 id                      -> ok, 1156 the path (Base64)
//   list_disk_images          1010 share ids (absent: all) -> ok, 1010 image ids
//   find_disk_images          1156 share URLs (Base64, at least one) -> ok, 2259 images
//   enable_disk_images        1010 ids (at least one), 1190 enable -> ok
//   identify_disk_image       1156 path, 2247 user, 1032 password (all Base64) -> ok, 2272 info
// An unreadable argument answers 400 with what could not be read, before anything else
// happens. A command that reaches the library is framed by a start and a finish report
// (the library's progress reports come between them) and answers its code through
// KXBDiskImageLibraryMErrors with the library's last-error text, from which the request's
// passwords are masked.
//
// Threads: handlers run on the pooled accesser's workers, each with its own library object
// on its stack. The shared values, the sync timeout and the share client's port, are
// written by reconfigure while handlers read them, so they are atomic.
#pragma once

#include <atomic>

#include "KXBDiskImageSettings.h"
#include "kxb/KXBOpFactory.h"
#include "kxb/KXBOperatorFunctionalPrototype.h"

namespace KXB {

class KXBMessageIterator;

class __attribute__((visibility("default"))) KXBDiskImageLibraryOperatorPrototype
    : public KXBOperatorFunctionalPrototype {
 public:
  static constexpr int kNamespace = 308;
  static constexpr int kIdElement = 1010;
  static constexpr int kFileShareElement = 2251;
  static constexpr int kDiskImageElement = 2259;
  static constexpr int kImageInfoElement = 2272;
  static constexpr int kSyncElement = 1495;
  static constexpr int kAccessibleElement = 1799;
  static constexpr int kStatusElement = 1192;
  static constexpr int kPathElement = 1156;
  static constexpr int kEnableElement = 1190;
  static constexpr int kUserElement = 2247;
  static constexpr int kPasswordElement = 1032;

  KXBDiskImageLibraryOperatorPrototype();
  ~KXBDiskImageLibraryOperatorPrototype() override;

  // Reads the plug-in's settings (KXBDiskImageSettings): the sync timeout and the share
  // client's port, both given to the library object of every request from then on.
  int reconfigure() override;
  int syncTimeout() const noexcept { return m_syncTimeout.load(); }
  KXBShareClientSettings shareClientSettings() const noexcept { return KXBShareClientSettings{m_smbPort.load()}; }

  // Answers code: 0 the ok element (true); otherwise the error with text, when given, or
  // the last-error text (false).
  bool addReply(KXBMessageIterator* reply, int code, const char* text = nullptr);

  void addFileShare(KXBMessageIterator* request, KXBMessageIterator* reply);
  void delFileShares(KXBMessageIterator* request, KXBMessageIterator* reply);
  void setFileShare(KXBMessageIterator* request, KXBMessageIterator* reply);
  void getFileShare(KXBMessageIterator* request, KXBMessageIterator* reply);
  void listFileShares(KXBMessageIterator* request, KXBMessageIterator* reply);
  void isFileShareAccessible(KXBMessageIterator* request, KXBMessageIterator* reply);
  void syncFileShares(KXBMessageIterator* request, KXBMessageIterator* reply);
  void updateFileShareStatus(KXBMessageIterator* request, KXBMessageIterator* reply);
  void setDiskImage(KXBMessageIterator* request, KXBMessageIterator* reply);
  void getDiskImage(KXBMessageIterator* request, KXBMessageIterator* reply);
  void getDiskImageFullPath(KXBMessageIterator* request, KXBMessageIterator* reply);
  void listDiskImages(KXBMessageIterator* request, KXBMessageIterator* reply);
  void findDiskImages(KXBMessageIterator* request, KXBMessageIterator* reply);
  void enableDiskImages(KXBMessageIterator* request, KXBMessageIterator* reply);
  void identifyDiskImage(KXBMessageIterator* request, KXBMessageIterator* reply);

 private:
  std::atomic<int> m_syncTimeout{KXBDiskImageSettings::kDefaultSyncTimeout};  // seconds
  std::atomic<int> m_smbPort{0};                                              // KXBShareClientSettings::port
};

// Registers "disk_image_library" with the host from the plug-in's load to its unload.
extern __attribute__((visibility("default"))) KXBOpFactoryHandle factoryKXBDiskImageLibraryOperatorPrototype;

}  // namespace KXB
