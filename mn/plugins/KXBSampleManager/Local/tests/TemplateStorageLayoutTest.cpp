// The storage's naming rules: which template names may become share folders, where a
// template's files lie, which paths may be reached with the storage's credentials, and
// unique names that ignore letter case as the share does.
#include <gtest/gtest.h>

#include "TemplateStorageLayout.h"

namespace KXB::TemplateStorageLayout {
namespace {

TEST(TemplateStorageLayout, NamesThatCanBeShareFolders) {
  struct Case {
    std::string name;
    bool valid;
  };
  // A name is refused for a separator, a wildcard or other reserved character, a control byte, or
  // a trailing dot or space; bytes outside ASCII pass. The NUL case gives its length, since the
  // bare literal would end at the NUL and become "a", a valid name.
  const Case cases[] = {
      {"Windows 10 base", true}, {"web-01_(x64)", true}, {"a.b", true}, {"Größe", true},
      {"", false},               {".", false},          {"..", false}, {"a\\b", false},
      {"a/b", false},            {"..\\x", false},      {"*", false},  {"a?", false},
      {"c:", false},             {"a\"b", false},       {"a<b", false}, {"a>b", false},
      {"a|b", false},            {"a;rm x", false},     {"a\nb", false}, {std::string("a\0b", 3), false},
      {"trailing.", false},      {"trailing ", false},  {"\x7f", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidTemplateName(c.name), c.valid) << '"' << c.name << '"';
}

TEST(TemplateStorageLayout, FilesOfATemplate) {
  // The two 64-bit halves print as one GUID in groups of 8-4-4-4-12 digits, first argument first.
  KXBGUID id(0x0123456789abcdefULL, 0x0011223344556677ULL);
  EXPECT_EQ(configFilePath("Base", id), "Base\\01234567-89ab-cdef-0011-223344556677.kem-conf");
  EXPECT_EQ(templateFolder("\\\\srv\\lib", "Base"), "\\\\srv\\lib\\Base");

  struct Case {
    std::string path, folder, last;
  };
  const Case cases[] = {
      {"\\\\srv\\lib\\Base\\disk.hdd", "\\\\srv\\lib\\Base", "disk.hdd"},
      {"\\\\srv\\lib/Base/disk.hdd", "\\\\srv\\lib/Base", "disk.hdd"},
      {"disk.hdd", "", "disk.hdd"},
      {"\\\\srv\\lib\\Base\\", "\\\\srv\\lib\\Base", ""},
  };
  for (const Case& c : cases) {
    // Neither starts empty, so an expected "" shows that splitPath wrote it.
    std::string folder = "x", last = "x";
    splitPath(c.path, folder, last);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(last, c.last) << c.path;
  }
}

TEST(TemplateStorageLayout, OnlyPathsBelowTheStorageGetItsCredentials) {
  const std::string storage = "\\\\srv\\lib";
  struct Case {
    std::string path;
    bool inside;
  };
  // The storage path must be followed by a separator: "\\srv\library" begins with the same text
  // but is another share. Paths with a "..", "." or empty component are refused, even where they
  // would resolve to a place inside.
  const Case cases[] = {
      {"\\\\srv\\lib\\Base\\disk.hdd", true},
      {"\\\\SRV\\Lib\\Base\\disk.hdd", true},
      {"\\\\srv\\lib/Base/disk.hdd", true},
      {"\\\\srv\\lib", false},
      {"\\\\srv\\lib\\", false},
      {"\\\\srv\\library\\Base\\disk.hdd", false},
      {"\\\\evil\\lib\\Base\\disk.hdd", false},
      {"\\\\srv\\lib\\..\\other\\disk.hdd", false},
      {"\\\\srv\\lib\\Base\\.\\disk.hdd", false},
      {"\\\\srv\\lib\\\\disk.hdd", false},
      {"C:\\images\\disk.hdd", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(liesInStorage(c.path, storage), c.inside) << c.path;
  // A trailing separator on the storage path makes no difference.
  EXPECT_TRUE(liesInStorage("\\\\srv\\lib\\a", storage + "\\"));
}

TEST(TemplateStorageLayout, UniqueNamesIgnoreLetterCase) {
  const std::set<std::string> names = {"Base", "base_2", "Other"};
  struct Case {
    std::string name, unique;
  };
  // "Base" gives "Base_3" because "base_2" takes the suffix 2 when case is ignored. The result
  // keeps the spelling asked for, as "BASE_3" shows, and a free name comes back unchanged, the
  // empty one too.
  const Case cases[] = {
      {"Fresh", "Fresh"}, {"Base", "Base_3"}, {"BASE", "BASE_3"}, {"other", "other_2"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(makeUniqueTemplateName(names, c.name), c.unique) << c.name;
  // An empty name that is taken gets a suffix like any other.
  EXPECT_EQ(makeUniqueTemplateName({""}, ""), "_2");
}

}  // namespace
}  // namespace KXB::TemplateStorageLayout
