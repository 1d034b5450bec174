/*
 * Tests writing, reading, appending and removing whole files, including how failures are reported.
 */
#include "kxb/FileUtils.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "kxb/ErrorMessage.h"

namespace {

TEST(FileUtilsTest, WriteReadRemove) {
  std::string path = ::testing::TempDir() + "kxb-file-utils-test";
  // The length is given because the text holds a NUL, where the plain constructor would stop: 6 +
  // 1 + 4 + 1 + 8 = 20 bytes.
  std::string content("binary\0data\nand more", 20);
  ASSERT_EQ(KXB::str2file(path, content), 0);
  std::string read = "old";
  ASSERT_EQ(KXB::file2str(path, read, false), 0);
  EXPECT_EQ(read, content);
  std::string appended = "head:";
  ASSERT_EQ(KXB::file2str(path, appended, true), 0);
  EXPECT_EQ(appended, "head:" + content);
  ASSERT_EQ(KXB::str2file(path, "short"), 0);  // truncates
  ASSERT_EQ(KXB::file2str(path, read), 0);
  EXPECT_EQ(read, "short");
  EXPECT_EQ(KXB::removeFile(path), 0);
  EXPECT_EQ(KXB::removeFile(path), -1);
  EXPECT_EQ(errno, ENOENT);
  // A failed read must leave the caller's string as it was.
  read = "kept";
  EXPECT_EQ(KXB::file2str(path, read), -1);
  EXPECT_EQ(read, "kept");
  EXPECT_NE(std::string(KXB::getErrorMessage()).find(path), std::string::npos);
  EXPECT_EQ(KXB::str2file("/nonexistent-dir/file", "x"), -1);
}

}  // namespace
