// Test support: a whole file read into memory.
#include "files.h"

#include <gtest/gtest.h>
#include <stdio.h>

// Reads the file in blocks of up to 64 KB until fread gives nothing; an empty file therefore also
// yields no bytes, but without failing the test.
std::vector<unsigned char> readFileBytes(const std::string &path)
{
    std::vector<unsigned char> bytes;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) {
        ADD_FAILURE() << "cannot read " << path;
        return bytes;
    }
    unsigned char block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    fclose(file);
    return bytes;
}
