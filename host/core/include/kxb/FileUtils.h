// Whole-file helpers. Each returns 0 on success and -1 on failure, with errno kept and
// this thread's last-error text set.
#pragma once

#include <string>

namespace KXB {

// Reads the whole file into content; append keeps what content held before.
int file2str(const std::string& path, std::string& content, bool append = false);

// Writes content as the file's whole content (created or truncated).
int str2file(const std::string& path, const std::string& content);

// Deletes one file (not a folder).
int removeFile(const std::string& path);

}  // namespace KXB
