// KXBDiskImageLibraryTest: the fixture the disk image library's database tests share: a fresh
// database, one library object, and helpers that add shares and image rows and read them back,
// failing the test when the library refuses.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "schema/diskimages/DiskImage.h"
#include "schema/diskimages/FileShare.h"

namespace KXB {

class KXBDiskImageLibraryTest : public ::testing::Test {
 protected:
  // A share record named after its path, with the credentials when a user is given.
  static KXBFileShare shareRecord(const std::string& path, int flags = 0x4, const std::string& user = "",
                                  const std::string& password = "") {
    KXBFileShare s;
    s.name = path;
    s.path = path;
    s.flags = flags;
    if (!user.empty()) {
      s.user = user;
      s.password = password;
    }
    return s;
  }
  KXBGUID addShare(const KXBFileShare& s) {
    KXBGUID id;
    EXPECT_EQ(library.addFileShare(&id, s, false), 0) << getErrorMessage();
    return id;
  }
  KXBGUID addShare(const std::string& path, int flags = 0x4, const std::string& user = "",
                   const std::string& password = "") {
    return addShare(shareRecord(path, flags, user, password));
  }
  KXBFileShare storedShare(const KXBGUID& id) {
    KXBFileShare s;
    EXPECT_EQ(library.getFileShare(&s, id), 0) << getErrorMessage();
    return s;
  }
  KXBDiskImage storedImage(const KXBGUID& id) {
    KXBDiskImage i;
    EXPECT_EQ(library.getDiskImage(&i, id), 0) << getErrorMessage();
    return i;
  }
  // An image row as a scan would have written it, with the full path given.
  static KXBGUID insertImage(const KXBGUID& share, const std::string& relative, const std::string& fullPath,
                             bool enabled = true, const std::string& text = "") {
    KXBGUID id;
    id.generate();
    KXBRdbmsTran tran;
    DiskImage row;
    row.id = guidToRDBMSGuid(id);
    row.fileShareId = guidToRDBMSGuid(share);
    row.relativePath = relative;
    row.fullPath = fullPath;
    row.name = relative.substr(relative.find_last_of('\\') + 1);
    if (!text.empty()) row.text = text;
    row.enabled = enabled ? 1 : 0;
    row.size = 10;
    tran->Insert(row);
    tran.commit();
    return id;
  }

  // Puts a share into a synchronisation that began at since (the library refuses status 2
  // from clients, so the row is written directly).
  static void holdLease(const KXBGUID& id, std::time_t since) {
    KXBRdbmsTran tran;
    FileShare row;
    row.id = guidToRDBMSGuid(id);
    row.status = 2;
    row.time = since;
    tran->Update(row);
    tran.commit();
  }

  KXBTestDatabase db;
  KXBDiskImageLibraryLocal library{KXBAccessProviderSP()};
};

}  // namespace KXB
