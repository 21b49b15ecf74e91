// Test support: a whole file read into memory.
#pragma once

#include <string>
#include <vector>

// The bytes of the file at path. A file that cannot be opened fails the calling test and gives no bytes,
// so that two missing files never compare equal unnoticed.
std::vector<unsigned char> readFileBytes(const std::string &path);
