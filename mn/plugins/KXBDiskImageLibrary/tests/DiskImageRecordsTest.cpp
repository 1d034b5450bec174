// The share, image and identification records in messages: every field and the specified
// flags survive a write, the text form and a read, the marks of the element, and a field
// that is there but not of its form fails the read without touching the record.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kxb/KXBDiskImage.h"
#include "kxb/KXBFileShare.h"
#include "kxb/KXBImageInfo.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBRecordTrip.h"

namespace KXB {
namespace {

KXBGUID guid(unsigned long long low) { return KXBGUID(0x1122334455667788ULL, low); }

KXBFileShare fullShare() {
  KXBFileShare s;
  s.id = guid(1);
  s.name = "isos & more";
  s.path = "\\\\nas\\isos";
  s.text = "  blanks kept  ";
  s.user = "backup";
  s.password = " p@ss<word> ";
  s.status = 3;
  s.time = 1800000000L;
  s.flags = 0x6;
  s.size = 5'000'000'000'000LL;
  return s;
}

KXBDiskImage fullImage() {
  KXBDiskImage i;
  i.id = guid(2);
  i.fileShareId = guid(1);
  i.name = "a.iso";
  i.text = "";
  i.relativePath = "dir\\a.iso";
  i.fullPath = "\\\\nas\\isos\\dir\\a.iso";
  i.enabled = false;
  i.size = 4'700'000'000LL;
  return i;
}

TEST(DiskImageRecords, FileShareRoundTrips) {
  KXBFileShare partial;
  partial.id = guid(9);
  partial.flags = 0;  // specified zero differs from unspecified
  for (const KXBFileShare& share : {fullShare(), KXBFileShare(), partial}) {
    // Read back into a record preset to something else.
    KXBFileShare preset = fullShare();
    preset.name = "other";
    std::string text;
    EXPECT_TRUE(recordRoundTrip(2251, share, &text, preset) == share) << text;
  }
}

TEST(DiskImageRecords, DiskImageAndImageInfoRoundTrip) {
  for (const KXBDiskImage& image : {fullImage(), KXBDiskImage()}) {
    KXBDiskImage preset = fullImage();
    preset.enabled = true;
    std::string text;
    EXPECT_TRUE(recordRoundTrip(2259, image, &text, preset) == image) << text;
  }
  KXBImageInfo found;
  found.status = 0;
  found.image = fullImage();
  KXBImageInfo notFound;
  notFound.status = 2;
  for (const KXBImageInfo& info : {found, notFound, KXBImageInfo()}) {
    KXBImageInfo preset = found;
    preset.status = 1;
    std::string text;
    EXPECT_TRUE(recordRoundTrip(2272, info, &text, preset) == info) << text;
  }
}

TEST(DiskImageRecords, ElementsCarryNamespaceAndTypeAndOnlySpecifiedFields) {
  KXBFileShare share;
  share.name = "n";
  KXBImageInfo info;
  info.image = fullImage();
  KXBMessage message("m");
  std::unique_ptr<KXBMessageIterator> it(message.getIterator());
  ASSERT_EQ(it->putObj(share, 2251), 0);
  ASSERT_EQ(it->putObj(info, 2272), 0);
  EXPECT_EQ(message.toText(),
            "<m><_2251 ns=\"308\" type=\"374\" type-ns=\"308\"><_1011>n</_1011></_2251>"
            "<_2272 ns=\"308\" type=\"376\" type-ns=\"308\"><_2259 ns=\"308\" type=\"375\" type-ns=\"308\">"
            "<_1010>11223344-5566-7788-0000-000000000002</_1010><_2260>11223344-5566-7788-0000-000000000001</_2260>"
            "<_1011>a.iso</_1011><_1012></_1012><_2261>dir\\a.iso</_2261><_2262>\\\\nas\\isos\\dir\\a.iso</_2262>"
            "<_1190>false</_1190><_2263>4700000000</_2263></_2259></_2272></m>");
}

TEST(DiskImageRecords, AFieldNotOfItsFormFailsTheReadAndLeavesTheRecord) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"share id", "<m><_2251><_1010>not-a-guid</_1010></_2251></m>"},
      {"share status", "<m><_2251><_1011>n</_1011><_2255>x</_2255></_2251></m>"},
      {"share size", "<m><_2251><_2258>1.5</_2258></_2251></m>"},
      {"share time", "<m><_2251><_2256>soon</_2256></_2251></m>"},
      {"image enabled", "<m><_2259><_1190>maybe</_1190></_2259></m>"},
      {"image share id", "<m><_2259><_2260>1</_2260></_2259></m>"},
      {"info inner image", "<m><_2272><_2273>0</_2273><_2259><_2263>big</_2263></_2259></_2272></m>"},
      {"missing record", "<m><_2250/></m>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KXBMessage message;
    ASSERT_EQ(message.fromText(c.message), 0);
    std::unique_ptr<KXBMessageIterator> it(message.getIterator());
    KXBFileShare share = fullShare();
    KXBDiskImage image = fullImage();
    KXBImageInfo info;
    info.status = 1;
    const bool failed = it->getObj(share, 2251) != 0 && it->getObj(image, 2259) != 0 && it->getObj(info, 2272) != 0;
    EXPECT_TRUE(failed);
    EXPECT_TRUE(share == fullShare());
    EXPECT_TRUE(image == fullImage());
    EXPECT_TRUE(info.status.isSpecified() && info.status.get() == 1 && !info.image.isSpecified());
  }
}

}  // namespace
}  // namespace KXB
