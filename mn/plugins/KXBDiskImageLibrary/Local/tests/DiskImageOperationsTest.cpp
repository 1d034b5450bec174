// The disk image rows on a real database: reading and changing them, their current full
// path, listing, enabling, finding them by share URL and identifying them by UNC path.
#include <gtest/gtest.h>

#include <string>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBDiskImageLibraryTest.h"
#include "kxb/RdbmsGuid.h"
#include "schema/diskimages/DiskImage.h"

namespace KXB {
namespace {

class ImagesTest : public KXBDiskImageLibraryTest {
 protected:
  // An image row as a scan of the share at sharePath writes it.
  static KXBGUID addImage(const KXBGUID& share, const std::string& sharePath, const std::string& relative) {
    return insertImage(share, relative, sharePath + "\\" + relative);
  }
  KXBDiskImage image(const KXBGUID& id) { return storedImage(id); }
};

TEST_F(ImagesTest, TheFullPathFollowsAChangedSharePathWhileTheStoredOneStays) {
  const KXBGUID share = addShare("\\\\srv\\isos");
  const KXBGUID id = addImage(share, "\\\\srv\\isos", "linux\\debian.iso");
  KXBFileShare moved;
  moved.id = share;
  moved.path = "//srv2/isos/";
  ASSERT_EQ(library.setFileShare(moved, false), 0);
  std::string path;
  ASSERT_EQ(library.getDiskImageFullPath(&path, id), 0);
  EXPECT_EQ(path, "\\\\srv2\\isos\\linux\\debian.iso");
  EXPECT_EQ(image(id).fullPath.get(), "\\\\srv\\isos\\linux\\debian.iso");
  EXPECT_EQ(library.getDiskImageFullPath(&path, KXBGUID(3, 3)), 10506);
  EXPECT_STREQ(getErrorMessage(), "Can't find disk image with specified ID");
}

TEST_F(ImagesTest, SetWritesSpecifiedFieldsAndNormalisesTheRelativePath) {
  const KXBGUID share = addShare("\\\\srv\\isos");
  const KXBGUID id = addImage(share, "\\\\srv\\isos", "a.iso");
  KXBDiskImage change;
  change.id = id;
  change.relativePath = "dir//b.iso/";
  change.text = "my image";
  ASSERT_EQ(library.setDiskImage(change), 0) << getErrorMessage();
  const KXBDiskImage stored = image(id);
  EXPECT_EQ(stored.relativePath.get(), "dir\\b.iso");
  EXPECT_EQ(stored.text.get(), "my image");
  EXPECT_EQ(stored.fullPath.get(), "\\\\srv\\isos\\a.iso");
  EXPECT_EQ(stored.name.get(), "a.iso");

  KXBDiskImage noId;
  noId.text = "x";
  EXPECT_EQ(library.setDiskImage(noId), 10507);
  KXBDiskImage unknown;
  unknown.id = KXBGUID(4, 4);
  unknown.text = "x";
  EXPECT_EQ(library.setDiskImage(unknown), 10506);
  EXPECT_STREQ(getErrorMessage(), "Can't set disk image with specified ID");
}

TEST_F(ImagesTest, ListingByShareAndEnablingAllOrNone) {
  const KXBGUID a = addShare("\\\\srv\\a");
  const KXBGUID empty = addShare("\\\\srv\\empty");
  const KXBGUID one = addImage(a, "\\\\srv\\a", "1.iso");
  const KXBGUID two = addImage(a, "\\\\srv\\a", "2.iso");

  KXBDiskImageIDList ids{KXBGUID(8, 8)};
  ASSERT_EQ(library.listDiskImages(&ids, {}), 0);
  EXPECT_EQ(ids, (KXBDiskImageIDList{one, two}));
  ASSERT_EQ(library.listDiskImages(&ids, {empty}), 0) << "a share without images lists none";
  EXPECT_TRUE(ids.empty());
  ASSERT_EQ(library.listDiskImages(&ids, {a, empty}), 0);
  EXPECT_EQ(ids, (KXBDiskImageIDList{one, two}));
  EXPECT_EQ(library.listDiskImages(&ids, {KXBGUID(9, 9)}), 10502) << "a share that is not registered";

  EXPECT_EQ(library.enableDiskImages({one, KXBGUID(5, 5), two}, false), 10506);
  EXPECT_TRUE(image(one).enabled.get());
  EXPECT_TRUE(image(two).enabled.get());
  ASSERT_EQ(library.enableDiskImages({one, two}, false), 0);
  EXPECT_FALSE(image(one).enabled.get());
  EXPECT_FALSE(image(two).enabled.get());
  EXPECT_EQ(library.enableDiskImages({}, true), 0);
}

TEST_F(ImagesTest, ShareURLsFindImagesOnlyWithinTheShareThatOwnsThePath) {
  const KXBGUID s = addShare("\\\\srv\\s");
  const KXBGUID s2 = addShare("\\\\srv\\s2");
  const KXBGUID inS = addImage(s, "\\\\srv\\s", "x.iso");
  const KXBGUID inS2 = addImage(s2, "\\\\srv\\s2", "x.iso");
  const KXBGUID deep = addImage(s, "\\\\srv\\s", "2\\x.iso");

  struct Case {
    std::string url;
    int result;
    std::vector<KXBGUID> found;
  };
  const std::string anyUser = "whoever", anyPassword = "whatever";
  const Case cases[] = {
      {KXBShareConnection::getSambaPath("\\\\srv\\s2\\x.iso", anyUser, anyPassword), 0, {inS2}},
      {KXBShareConnection::getSambaPath("\\\\srv\\s\\x.iso", "", ""), 0, {inS}},
      {KXBShareConnection::getSambaPath("\\\\srv\\s\\2\\x.iso", "", ""), 0, {deep}},
      {"smb://:@srv//s2/x.iso/", 0, {inS2}},
      {KXBShareConnection::getSambaPath("\\\\srv\\other\\x.iso", "", ""), 10506, {}},
      {KXBShareConnection::getSambaPath("\\\\srv\\s", "", ""), 10506, {}},
  };
  for (const Case& c : cases) {
    KXBDiskImageList images{KXBDiskImage()};
    EXPECT_EQ(library.findDiskImages(&images, {c.url}), c.result) << c.url;
    std::vector<KXBGUID> ids;
    for (const KXBDiskImage& i : images) ids.push_back(i.id.get());
    EXPECT_EQ(ids, c.found) << c.url;
  }
  KXBDiskImageList images;
  EXPECT_EQ(library.findDiskImages(&images, {"smb://!!:c2VjcmV0@srv/s/x.iso"}), 10506);
  EXPECT_STREQ(getErrorMessage(), "Can't parse samba path: 'smb://!!:***@srv/s/x.iso'") << "the password is masked";
  EXPECT_EQ(library.findDiskImages(&images, {KXBShareConnection::getSambaPath("\\\\srv\\s\\none.iso", "", "")}),
            10506);
  EXPECT_STREQ(getErrorMessage(), "can't find disk image with specified path");
}

TEST_F(ImagesTest, IdentificationNeedsAUNCPathAndTheSharesOwnCredentials) {
  const KXBGUID secured = addShare("\\\\srv\\secured", 0x4, "alice", "pw");
  const KXBGUID open = addShare("\\\\srv\\open");
  const KXBGUID securedImage = addImage(secured, "\\\\srv\\secured", "a.iso");
  const KXBGUID openImage = addImage(open, "\\\\srv\\open", "b.iso");
  struct Case {
    std::string path, user, password;
    int status;
    KXBGUID image;
  };
  const Case cases[] = {
      {"\\\\srv\\secured\\a.iso", "alice", "pw", 0, securedImage},
      {"\\\\srv\\\\secured\\a.iso\\", "alice", "pw", 0, securedImage},
      {"\\\\srv\\secured\\a.iso", "alice", "wrong", 2, {}},
      {"\\\\srv\\secured\\a.iso", "", "", 2, {}},
      {"\\\\srv\\open\\b.iso", "", "", 0, openImage},
      {"\\\\srv\\open\\b.iso", "guest", "", 2, {}},
      {"\\\\srv\\open\\c.iso", "", "", 2, {}},
      {"//srv/open/b.iso", "", "", 1, {}},
      {"\\\\", "", "", 1, {}},
  };
  for (const Case& c : cases) {
    KXBImageInfo info;
    info.image = KXBDiskImage();
    ASSERT_EQ(library.identifyDiskImage(&info, c.path, c.user, c.password), 0) << c.path;
    EXPECT_EQ(info.status.get(), c.status) << c.path << " as " << c.user;
    EXPECT_EQ(info.image.isSpecified(), c.status == 0) << c.path;
    if (c.status == 0) {
      EXPECT_EQ(info.image.get().id.get(), c.image) << c.path;
    }
  }
}

}  // namespace
}  // namespace KXB
